/*
 * Loads fixture text, compares matrices and builds small transforms for the animator tests. Tree
 * dumps go through the same compact writer as single values, so a test can compare two states of a
 * tree as plain strings.
 */
#include "animation_test_support.h"

#include <fstream>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelo::test {

std::string AnimatorFixture(const std::string& name) {
  // A name that can't be opened raises nothing here: no text is streamed and the result is an
  // empty string.
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/animator/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

::testing::AssertionResult MatNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // Negated so that a NaN element, for which the comparison is false, fails the match.
      if (!(std::abs(actual[c][r] - expected[c][r]) <= tolerance)) {
        return ::testing::AssertionFailure()
               << "element [" << c << "][" << r << "] is " << actual[c][r] << ", expected " << expected[c][r];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::string JsonText(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

std::string TreeText(animator::NodeTrees& tree) {
  rapidjson::Document document;
  return JsonText(tree.PrintSelf(document, animator::DetailLevel::None));
}

glm::mat4 Translation(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

glm::quat RotationZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

}  // namespace kelo::test
