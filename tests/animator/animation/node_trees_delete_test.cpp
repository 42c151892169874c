/*
 * Removes bones from a tree and checks what becomes of the bones below them, of texts that cannot
 * be used and of merge counts. A child left without its parent moves to the top level, with its
 * local and rest matrices recomputed so that it stays where it was. A bone merged more than once
 * must be deleted as many times before it goes.
 */
#include <gtest/gtest.h>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::NodeTrees;
using kelo::test::AnimatorFixture;
using kelo::test::MatNear;
using kelo::test::Translation;

TEST(AnimatorNodeTreesDelete, ChildrenOfADeletedBoneKeepTheirPlacement) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  // A root away from the origin makes the local and global matrices of a top bone differ, so
  // mixing them up would fail below.
  const glm::mat4 rootMat = Translation(0, 0, 4);
  tree.SetRootMat(rootMat);
  tree.SetLocalMat_ByName("neck", animator::compose({0, 0.5f, 0}, kelo::test::RotationZ(45), {1, 1, 1}));
  tree.LocalMatToGlobalMat();
  tree.GlobalMatToDeltaMat();
  const glm::mat4 headGlobal = tree.GetGlobalMat_ByName("head");
  const glm::mat4 hairGlobal = tree.GetGlobalMat_ByName("hair_02");
  const glm::mat4 headInvBind = tree.GetInvBindMat_ByName("head");

  kelo::test::LogCapture log;
  tree.DeleteNodes(R"({"neck": {"parentname": "spine"}})");
  EXPECT_TRUE(log.Has("can not find parent node for [Name(head),Parent(neck)]")) << log.text();
  EXPECT_FALSE(tree.GetNode("neck").lock());
  const auto head = tree.GetNode("head").lock();
  EXPECT_EQ(head->parent, "");
  EXPECT_TRUE(MatNear(head->GetGlobalMat(), headGlobal));
  // With the root as its new parent, the head's local matrix has to cancel the root: inverse(root)
  // * global.
  EXPECT_TRUE(MatNear(head->GetLocalMat(), glm::inverse(rootMat) * headGlobal));
  // The rest local of a bone without a parent equals its rest global, which is the inverse of its
  // inverse bind matrix.
  EXPECT_TRUE(MatNear(head->localMat_origin, glm::inverse(headInvBind)));
  EXPECT_TRUE(MatNear(animator::compose(head->localTranslate_origin, head->localRotate_origin, head->localScale_origin),
                      head->localMat_origin));
  EXPECT_EQ(head->invBindMat, headInvBind);
  EXPECT_TRUE(MatNear(tree.GetRootMat(), rootMat));
  // The placement survives the next global pass, deeper bones included.
  tree.LocalMatToGlobalMat();
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("hair_02"), hairGlobal));
  // Deltas filled before the deletion do not survive it; no new delta pass has run here.
  for (auto& [name, node] : tree.nodes) EXPECT_EQ(node->deltaMat, glm::mat4(1.0f)) << name;
  EXPECT_EQ(log.text().find("Name(spine)"), std::string::npos);
}

TEST(AnimatorNodeTreesDelete, TextsThatAreNoObjectDeleteNothing) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  tree.GlobalMatToDeltaMat();
  const std::string before = kelo::test::TreeText(tree);
  kelo::test::LogCapture log;
  // Two of these texts name hips but break off or have a trailing comma: a failed parse must not
  // delete what was read before the error.
  for (const char* text :
       {"", "[\"hips\"]", "3", "\"hips\"", "null", "{}", "{\"hips\": ", "{\"hips\": 1,}", "{\"nobody\": {}}"}) {
    tree.DeleteNodes(text);
    EXPECT_EQ(kelo::test::TreeText(tree), before) << text;
  }
  tree.DeleteNodes(nullptr);
  tree.DeleteNodes(std::vector<std::string>{});
  EXPECT_EQ(kelo::test::TreeText(tree), before);
  EXPECT_EQ(log.text(), "");
}

TEST(AnimatorNodeTreesDelete, ANameListedTwiceCountsTwice) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  tree.MergeNodes(AnimatorFixture("skel_local.json").c_str());
  // The second merge of the same skeleton counts the bones again, so hair_03 needs both entries to
  // go. That leaves 7 of 8 bones, and its parent's child list loses the name.
  tree.DeleteNodes(std::vector<std::string>{"hair_03", "hair_03", "nobody"});
  EXPECT_FALSE(tree.GetNode("hair_03").lock());
  EXPECT_EQ(tree.nodes.size(), 7u);
  EXPECT_EQ(tree.GetNode("hair_02").lock()->children, std::vector<std::string>{});
  // Values below 1 (no merge counted them) also leave with the next deletion.
  tree.GetNode("hair_02").lock()->referenceCounting = -3;
  tree.DeleteNodes(std::vector<std::string>{"hair_02"});
  EXPECT_FALSE(tree.GetNode("hair_02").lock());
}

}  // namespace
