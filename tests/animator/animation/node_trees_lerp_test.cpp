/*
 * Blends bones' local poses toward a target and reads back what moved: one bone at a time, by
 * matrix or by translation, rotation and scale, with the rotation alone, and as lists filtered by
 * a mask. Trees are built from short JSON texts, and the result is read from the local matrix or
 * from the node's decomposed fields. A blend starts from the bone's present local pose, so the
 * list test builds a fresh tree for each case.
 */
#include <gtest/gtest.h>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"

namespace {

using animator::Mask;
using animator::NodeTrees;
using kelo::test::MatNear;
using kelo::test::RotationZ;

// Five top bones b0..b4, each at (i, 0, 0) with the identity rotation.
std::string FiveBones() {
  std::string text = "{";
  for (int i = 0; i < 5; ++i)
    text += (i ? "," : "") + std::string("\"b") + std::to_string(i) + "\": {\"parentname\": \"\", \"localpos\": [" +
            std::to_string(i) + ", 0, 0]}";
  return text + "}";
}

TEST(AnimatorNodeTreesLerp, OneBoneTowardATarget) {
  const glm::mat4 target = animator::compose({2, 4, 6}, RotationZ(90), {3, 3, 3});
  NodeTrees tree(FiveBones().c_str());
  const auto b1 = tree.GetNode("b1").lock();

  // t = 0: the values stay, but the copy is now what the matrix is composed from.
  tree.LerpLocalMat("b1", target, 0.0f);
  EXPECT_EQ(b1->localSync, -1);
  EXPECT_EQ(b1->localTranslate, glm::vec3(1, 0, 0));
  EXPECT_TRUE(MatNear(tree.GetLocalMat_ByName("b1"), kelo::test::Translation(1, 0, 0)));

  tree.LerpLocalMat("b1", target, 1.0f);
  EXPECT_TRUE(MatNear(tree.GetLocalMat_ByName("b1"), target));

  // Halfway from rest: x goes from 2 to 4 and gives 3, scale x from 1 to 3 gives 2, and the turn
  // from 0 to 90 degrees gives 45.
  tree.LerpLocalMat("b2", glm::vec3(4, 0, 0), RotationZ(90), glm::vec3(3, 1, 1), 0.5f);
  const auto b2 = tree.GetNode("b2").lock();
  EXPECT_NEAR(b2->localTranslate.x, 3.0f, 1e-6f);
  EXPECT_NEAR(b2->localScale.x, 2.0f, 1e-6f);
  // q and -q are one orientation, so the absolute dot product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(b2->localRotate, RotationZ(45))), 1.0f, 1e-6f);

  // The rotation alone: translation and scale stay.
  tree.LerpLocalMatRotateOnly("b3", target, 1.0f);
  const auto b3 = tree.GetNode("b3").lock();
  EXPECT_EQ(b3->localTranslate, glm::vec3(3, 0, 0));
  EXPECT_EQ(b3->localScale, glm::vec3(1));
  EXPECT_NEAR(std::abs(glm::dot(b3->localRotate, RotationZ(90))), 1.0f, 1e-6f);

  // No global matrix moves, and a missing name changes nothing.
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("b1"), kelo::test::Translation(1, 0, 0)));
  const std::string before = kelo::test::TreeText(tree);
  tree.LerpLocalMat("nobody", target, 0.5f);
  tree.LerpLocalMatRotateOnly("nobody", target, 0.5f);
  EXPECT_EQ(kelo::test::TreeText(tree), before);
}

TEST(AnimatorNodeTreesLerp, ATargetOnTheFarSideTakesTheShorterArc) {
  NodeTrees tree(R"({"a": {"parentname": "", "localrot": [0, 0, 0.17364818, 0.98480775]}})");  // 20 degrees
  // -q of 60 degrees is the same orientation with a negative dot product.
  const glm::quat far = -RotationZ(60);
  // Guards the premise: the dot product is -cos(20 degrees), about -0.94. Were it positive, the
  // test would pass without any sign handling.
  ASSERT_LT(glm::dot(tree.GetNode("a").lock()->localRotate_origin, far), 0.0f);
  tree.LerpLocalMat("a", glm::vec3(0), far, glm::vec3(1), 0.5f);
  const glm::quat r = tree.GetNode("a").lock()->localRotate;
  // From 20 to 60 degrees the middle is 40; blending without flipping the sign would end at 220.
  EXPECT_NEAR(std::abs(glm::dot(r, RotationZ(40))), 1.0f, 1e-5f);
}

TEST(AnimatorNodeTreesLerp, ListsUnderAMask) {
  const std::vector<std::string> names = {"b0", "b1", "b2", "b3", "b4", "b9"};
  const std::vector<glm::vec3> translations(6, glm::vec3(10, 0, 0));
  const std::vector<glm::quat> rotations(6, glm::quat(1, 0, 0, 0));
  const std::vector<glm::vec3> scales(4, glm::vec3(1));  // cuts the lists to 4 positions
  const std::vector<glm::mat4> targets(5, kelo::test::Translation(10, 0, 0));
  struct Case {
    const char* what;
    Mask mask;
    int value;
    std::vector<int> moved;
  };
  // With maskor 0 the flags are ignored and a position counts as 0; otherwise a bone moves when
  // its flag equals the value, and positions past the flags move with either value. So flags {1,
  // 0, 1} with value 0 move position 1 by its flag and position 3 as tail.
  const Case cases[] = {
      {"maskor 0, value 0", {{}, 0}, 0, {0, 1, 2, 3}},
      {"maskor 0, value 1", {{1, 1, 1, 1, 1}, 0}, 1, {}},
      {"flags then the tail", {{1, 0}, 1}, 1, {0, 2, 3}},
      {"value 0", {{1, 0, 1}, 1}, 0, {1, 3}},
  };
  for (const Case& c : cases) {
    NodeTrees tree(FiveBones().c_str());
    tree.LerpLocalMat(names, translations, rotations, scales, 1.0f, c.mask, c.value);
    for (int i = 0; i < 5; ++i) {
      const bool moved = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
      EXPECT_EQ(tree.GetLocalMat_ByName(names[size_t(i)])[3].x, moved ? 10.0f : float(i)) << c.what << " b" << i;
    }
    NodeTrees matrices(FiveBones().c_str());
    matrices.LerpLocalMat(names, targets, 1.0f, c.mask, c.value);
    // Five targets reach b4, at position 4 past the flags, so it moves in each case but maskor 0
    // with value 1.
    EXPECT_EQ(matrices.GetLocalMat_ByName("b4")[3].x, c.value == 0 || c.mask.maskor ? 10.0f : 4.0f) << c.what;
  }
  NodeTrees tree(FiveBones().c_str());
  // The targets carry a translation too, which the rotation-only blend has to drop.
  const std::vector<glm::mat4> turns(5, glm::mat4_cast(RotationZ(90)) * kelo::test::Translation(7, 7, 7));
  tree.LerpLocalMatRotateOnly(names, turns, 1.0f, {{0, 1}, 1}, 0);
  EXPECT_TRUE(MatNear(tree.GetLocalMat_ByName("b0"), kelo::test::Translation(0, 0, 0) * glm::mat4_cast(RotationZ(90))));
  EXPECT_TRUE(MatNear(tree.GetLocalMat_ByName("b1"), kelo::test::Translation(1, 0, 0)));
  EXPECT_TRUE(MatNear(tree.GetLocalMat_ByName("b4"), kelo::test::Translation(4, 0, 0) * glm::mat4_cast(RotationZ(90))));
}

}  // namespace
