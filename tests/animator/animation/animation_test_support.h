// Shared helpers of the bone-tree and target tests: the checked-in skeleton texts, matrix
// comparison and dumps as compact text (of a tree, for "nothing changed" checks).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <rapidjson/document.h>

#include "animator/animation/node_trees.h"

namespace kelo::test {

// The text of tests/fixtures/animator/<name>.
std::string AnimatorFixture(const std::string& name);

::testing::AssertionResult MatNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f);

std::string JsonText(const rapidjson::Value& value);
// The tree's rapidjson dump as compact text.
std::string TreeText(animator::NodeTrees& tree);

glm::mat4 Translation(float x, float y, float z);
glm::quat RotationZ(float degrees);

}  // namespace kelo::test
