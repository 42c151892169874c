/*
 * Parses short JSON texts and hands them to readvec3 and readquat, once as rapidjson values and
 * once as nlohmann values. The rapidjson forms refuse any other element count and log why; the
 * nlohmann forms drop extra elements and log nothing. On refusal both return the default the
 * caller passed.
 */
#include "animator/base/json_vector.h"

#include <gtest/gtest.h>

#include "tests/core/log_capture.h"

namespace {

// No array below parses to these numbers, so getting them back proves that the default was
// returned.
const glm::vec3 kDefault(7, 8, 9);
const glm::quat kDefaultRotation(0.5f, 0.5f, 0.5f, 0.5f);

// A rapidjson document can be moved but not copied, so the local is moved out together with the
// memory its values live in.
rapidjson::Document Parse(const char* text) {
  rapidjson::Document document;
  document.Parse(text);
  return document;
}

TEST(AnimatorJsonVector, RapidjsonFormsWantTheExactCount) {
  EXPECT_EQ(animator::readvec3(Parse("[1, 2.5, -3]"), kDefault), glm::vec3(1, 2.5f, -3));
  const glm::quat identity = animator::readquat(Parse("[0, 0, 0, 1]"), kDefaultRotation);
  EXPECT_EQ(identity.w, 1.0f);
  EXPECT_EQ(identity.x, 0.0f);
  const glm::quat q = animator::readquat(Parse("[0.1, 0.2, 0.3, 0.4]"), kDefaultRotation);
  EXPECT_EQ(q.x, 0.1f);  // the scalar part last
  EXPECT_EQ(q.w, 0.4f);

  struct Case {
    const char* text;
    const char* message;
  };
  // An object is reported as size 0, and an element that is a string or a boolean is named by its
  // index, counted from 0.
  const Case vectors[] = {
      {"[1, 2]", "readvec3 _jsarray size is not 3 but 2"},
      {"[1, 2, 3, 4]", "readvec3 _jsarray size is not 3 but 4"},
      {R"({"x": 1})", "readvec3 _jsarray size is not 3 but 0"},
      {R"([1, "2", 3])", "readvec3 _jsarray element 1 is not a number"},
      {"[1, true, 3]", "readvec3 _jsarray element 1 is not a number"},
  };
  for (const Case& c : vectors) {
    // Declared inside the loop, so a message is looked for in this case's own capture.
    kelo::test::LogCapture log;
    EXPECT_EQ(animator::readvec3(Parse(c.text), kDefault), kDefault) << c.text;
    EXPECT_TRUE(log.Has(c.message)) << log.text();
  }
  kelo::test::LogCapture log;
  EXPECT_EQ(animator::readquat(Parse("[0, 0, 1]"), kDefaultRotation), kDefaultRotation);
  EXPECT_TRUE(log.Has("readquat _jsarray size is not 4 but 3")) << log.text();
}

TEST(AnimatorJsonVector, NlohmannFormsTakeLongerArraysSilently) {
  kelo::test::LogCapture log;
  EXPECT_EQ(animator::readvec3(nlohmann::json::parse("[1, 2, 3, 4]"), kDefault), glm::vec3(1, 2, 3));
  EXPECT_EQ(animator::readvec3(nlohmann::json::parse("[1, -2, 3.5]"), kDefault), glm::vec3(1, -2, 3.5f));
  EXPECT_EQ(animator::readvec3(nlohmann::json::parse(R"([1, "2", 3])"), kDefault), kDefault);
  EXPECT_EQ(animator::readvec3(nlohmann::json::parse("[1, true, 3]"), kDefault), kDefault);
  EXPECT_EQ(animator::readvec3(nlohmann::json::parse("[1, 2]"), kDefault), kDefault);
  EXPECT_EQ(animator::readvec3(nlohmann::json::parse(R"({"a": 1})"), kDefault), kDefault);
  EXPECT_EQ(animator::readvec3(nlohmann::json(), kDefault), kDefault);
  const glm::quat q = animator::readquat(nlohmann::json::parse("[0, 0, 0, 1, 5]"), kDefaultRotation);
  // The glm constructor takes w first, so this is the JSON order 0, 0, 0, 1 with the fifth element
  // dropped.
  EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(animator::readquat(nlohmann::json::parse("[0, 0, 1]"), kDefaultRotation), kDefaultRotation);
  EXPECT_EQ(log.text(), "");
}

}  // namespace
