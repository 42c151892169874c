/*
 * Checks how a bone tree stores, reads and resets its matrices. A node keeps its local and its
 * global transform both as a matrix and as translation, rotation and scale, and a sync flag per
 * side tells which of the two was written last. Globals follow from the locals only when
 * LocalMatToGlobalMat runs, so several tests tell the stored global from the one computed on
 * demand. Names that match no bone are ignored on writing and give identity on reading.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::Node;
using animator::NodeTrees;
using kelo::test::AnimatorFixture;
using kelo::test::MatNear;
using kelo::test::Translation;

TEST(AnimatorNodeTreesAccess, SyncRuleOfOneSide) {
  Node node;
  const glm::mat4 m = animator::compose({1, 2, 3}, kelo::test::RotationZ(90), {2, 2, 2});
  node.SetLocalMat(m);
  // The flag is 1 while the matrix is newer than the parts, -1 while the parts are newer, and 0
  // when both agree.
  EXPECT_EQ(node.localSync, 1);
  EXPECT_EQ(node.localTranslate, glm::vec3(0));  // the copy is stale until read
  // Reading the matrix while it is the newer side needs no conversion, so the flag stays at 1.
  EXPECT_EQ(node.GetLocalMat(), m);
  EXPECT_EQ(node.localSync, 1);
  node.SyncLocalCopy();
  EXPECT_EQ(node.localSync, 0);
  EXPECT_NEAR(node.localTranslate.z, 3.0f, 1e-6f);
  EXPECT_NEAR(node.localScale.x, 2.0f, 1e-6f);

  // Writing the rotation alone recomposes with the stored translation and scale.
  node.SetLocalMat(m);
  node.SetLocalRotate(kelo::test::RotationZ(0));
  EXPECT_EQ(node.localSync, -1);
  // This read is what composes the matrix from the newer parts, after which the flag drops to 0.
  EXPECT_TRUE(MatNear(node.GetLocalMat(), animator::compose({1, 2, 3}, glm::quat(1, 0, 0, 0), {2, 2, 2})));
  EXPECT_EQ(node.localSync, 0);

  // The global side follows the same rule on its own.
  node.SetGlobalTranslate({4, 5, 6});
  EXPECT_EQ(node.globalSync, -1);
  EXPECT_EQ(node.localSync, 0);
  EXPECT_EQ(node.GetGlobalMat(), Translation(4, 5, 6));
  node.SetGlobalMat(Translation(7, 0, 0));
  // The parts still hold translation (4, 5, 6) from the earlier setter, so the new matrix has to
  // be split into parts before the scale goes in. Otherwise the result would sit at 4, 5, 6 and
  // not at x = 7.
  node.SetGlobalScale({1, 1, 2});
  EXPECT_TRUE(MatNear(node.GetGlobalMat(), glm::scale(Translation(7, 0, 0), glm::vec3(1, 1, 2))));
}

TEST(AnimatorNodeTreesAccess, RootMatrixPlacesTheTopBones) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const glm::mat4 m = animator::compose({3, 0, -1}, kelo::test::RotationZ(30), {2, 2, 2});
  tree.SetRootMat(m);
  // SetRootMat writes both sides of the root, so the top bones can be placed without a separate
  // step for the root's global matrix.
  EXPECT_EQ(tree.root->localSync, 1);
  EXPECT_EQ(tree.root->globalSync, 1);
  EXPECT_EQ(tree.GetRootMat(), m);
  tree.LocalMatToGlobalMat();
  EXPECT_EQ(tree.GetGlobalMat_ByName("hips"), m * tree.GetLocalMat_ByName("hips"));
  // The empty name stands for the root.
  EXPECT_EQ(tree.GetGlobalMatFromLocal_ByName(""), m);
  for (auto& [name, node] : tree.nodes) {
    EXPECT_TRUE(MatNear(tree.GetGlobalMatFromLocal_ByName(name), node->GetGlobalMat(), 1e-5f)) << name;
  }
  EXPECT_EQ(tree.GetGlobalMatFromLocal_ByName("nobody"), glm::mat4(1.0f));

  // Computed from the locals even when the stored globals are stale.
  tree.SetLocalMat_ByName("spine", Translation(0, 2, 0));
  // The rest heights are 1 for hips and 0.5 for spine. With the spine moved to 2, the on-demand
  // result is 1 + 2 = 3, while the stored global keeps 1 + 0.5 = 1.5 until the next global pass.
  EXPECT_TRUE(MatNear(tree.GetGlobalMatFromLocal_ByName("spine"), m * Translation(0, 3, 0)));
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("spine"), m * Translation(0, 1.5f, 0)));
}

TEST(AnimatorNodeTreesAccess, ByNameAccessorsAndAMissingName) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const glm::mat4 m = Translation(1, 2, 3);
  struct Accessor {
    const char* what;
    void (NodeTrees::*set)(const std::string&, const glm::mat4&);
    glm::mat4 (NodeTrees::*get)(const std::string&);
  };
  // Pairs of setter and getter as member pointers, so that the missing and the present name run
  // through the same checks for the four matrices.
  const Accessor accessors[] = {
      {"local", &NodeTrees::SetLocalMat_ByName, &NodeTrees::GetLocalMat_ByName},
      {"global", &NodeTrees::SetGlobalMat_ByName, &NodeTrees::GetGlobalMat_ByName},
      {"delta", &NodeTrees::SetDeltaMat_ByName, &NodeTrees::GetDeltaMat_ByName},
      {"inverse bind", &NodeTrees::SetInvBindMat_ByName, &NodeTrees::GetInvBindMat_ByName},
  };
  // A text snapshot of the whole tree shows that a write to an unknown name adds no bone and
  // changes none.
  const std::string before = kelo::test::TreeText(tree);
  kelo::test::LogCapture log;
  for (const Accessor& a : accessors) {
    (tree.*a.set)("nobody", m);
    EXPECT_EQ((tree.*a.get)("nobody"), glm::mat4(1.0f)) << a.what;
  }
  EXPECT_EQ(kelo::test::TreeText(tree), before);
  EXPECT_FALSE(tree.GetNode("nobody").lock());
  EXPECT_FALSE(tree.GetNode("Hips").lock());  // names are case-sensitive
  EXPECT_EQ(log.text(), "");
  for (const Accessor& a : accessors) {
    (tree.*a.set)("head", m);
    EXPECT_EQ((tree.*a.get)("head"), m) << a.what;
  }
  const auto head = tree.GetNode("head").lock();
  EXPECT_EQ(head->localSync, 1);
  EXPECT_EQ(head->globalSync, 1);
  // The rest data is not what the setters write.
  EXPECT_NE(head->invBindMat_origin, m);
}

TEST(AnimatorNodeTreesAccess, RestPoseResetsAndOrigins) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  tree.SetRootMat(Translation(5, 0, 0));
  tree.SetLocalMat_ByName("spine", Translation(9, 9, 9));
  tree.SetInvBindMat_ByName("spine", Translation(1, 1, 1));
  tree.ResetLocalMat();
  // The reset covers the root too: the translation by 5 is gone along with the spine's.
  EXPECT_EQ(tree.GetRootMat(), glm::mat4(1.0f));
  EXPECT_EQ(tree.GetLocalMat_ByName("spine"), Translation(0, 0.5f, 0));
  EXPECT_EQ(tree.GetNode("spine").lock()->localSync, 1);
  tree.ResetInvBindMat();
  EXPECT_EQ(tree.GetInvBindMat_ByName("spine"), tree.GetNode("spine").lock()->invBindMat_origin);
  tree.ResetLocalMatIdentity();
  for (auto& [name, node] : tree.nodes) EXPECT_EQ(node->GetLocalMat(), glm::mat4(1.0f)) << name;

  // Replaces the rest pose and the current local matrix together; the unknown name in the next
  // call is skipped.
  tree.UpdateNodesOriginData("spine", {0, 4, 0}, kelo::test::RotationZ(90), {1, 1, 1});
  tree.UpdateNodesOriginData("nobody", {0, 4, 0}, kelo::test::RotationZ(90), {1, 1, 1});
  const auto spine = tree.GetNode("spine").lock();
  EXPECT_EQ(spine->localMat_origin, animator::compose({0, 4, 0}, kelo::test::RotationZ(90), {1, 1, 1}));
  EXPECT_EQ(spine->GetLocalMat(), spine->localMat_origin);
  EXPECT_EQ(spine->localSync, 1);

  // Positions past a list's end are skipped for that list only; missing names are skipped.
  std::vector<glm::vec3> translations(1, glm::vec3(7));
  // The translation list has one slot and the others three. Spine is at position 1, so its
  // rotation is written but its translation has nowhere to go; position 0 belongs to the unknown
  // name and keeps its filler.
  std::vector<glm::quat> rotations(3, glm::quat(0, 1, 0, 0));
  std::vector<glm::vec3> scales(3, glm::vec3(7));
  tree.GetLocalOrigin({"nobody", "spine", "hair_03"}, translations, rotations, scales);
  ASSERT_EQ(translations.size(), 1u);
  EXPECT_EQ(translations[0], glm::vec3(7));
  EXPECT_EQ(rotations[0], glm::quat(0, 1, 0, 0));
  EXPECT_EQ(rotations[1], kelo::test::RotationZ(90));
  EXPECT_EQ(scales[2], glm::vec3(1, 2, 3));
}

TEST(AnimatorNodeTreesAccess, ClearKeepsTheUidAndDropsTheRoot) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const uint32_t uid = tree.uid;
  tree.SetRootMat(Translation(1, 0, 0));
  // The lock gives shared ownership, which keeps this node alive after the tree lets go of it.
  std::shared_ptr<Node> held = tree.GetNode("hips").lock();
  tree.Clear();
  EXPECT_TRUE(tree.nodes.empty());
  EXPECT_EQ(tree.GetRootMat(), glm::mat4(1.0f));
  EXPECT_EQ(tree.uid, uid);
  EXPECT_FALSE(tree.GetNode("hips").lock());
  EXPECT_EQ(held->name, "hips");  // a node held elsewhere lives on, no longer updated
  // A cleared tree still has a root node, now at identity, so callers can go on using it.
  EXPECT_TRUE(tree.GetRootNode().lock());
  EXPECT_NE(NodeTrees().uid, uid);
}

}  // namespace
