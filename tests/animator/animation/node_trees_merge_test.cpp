/*
 * Merges skeleton texts into one tree and deletes them again. A bone named by several texts exists
 * once and counts them in referenceCounting; a deletion takes one off and removes the bone when
 * none is left. Where texts disagree about a parent, the tree's own link wins and a message is
 * logged, except that a top bone may take a parent from a later text if that closes no cycle.
 * Other tests force cycles and require that the passes over the tree still end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::Node;
using animator::NodeTrees;
using kelo::test::AnimatorFixture;
using kelo::test::MatNear;
using kelo::test::TreeText;

int Count(NodeTrees& tree, const std::string& bone) {
  const auto node = tree.GetNode(bone).lock();
  return node ? node->referenceCounting : 0;
}

// Every pass and read of the tree, each of which must return.
void RunEveryPass(NodeTrees& tree) {
  tree.ReMapNodeTrees();
  tree.LocalMatToGlobalMat();
  tree.GlobalMatToLocalMat();
  tree.GlobalMatToDeltaMat();
  std::vector<std::string> names;
  for (auto& [name, node] : tree.nodes) {
    names.push_back(name);
    tree.GetGlobalMatFromLocal_ByName(name);
  }
  std::vector<float> out;
  tree.GetResult_Mat12(names, out);
  // Twelve floats for each name, bones on a cycle included, so 11 bones give 132.
  EXPECT_EQ(out.size(), 12 * names.size());
  tree.ToBoneMap();
  TreeText(tree);
  // The replace handler keeps dump from throwing on a bone name that is not valid UTF-8.
  tree.PrintSelf(animator::DetailLevel::None).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(AnimatorNodeTreesMerge, ASkeletonMergedTwiceIsCountedAndDeletedTwice) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const std::string text = AnimatorFixture("skel_local.json");
  tree.GetNode("spine").lock()->deltaMat = kelo::test::Translation(1, 1, 1);  // no re-derivation resets it
  const glm::mat4 neck = tree.GetGlobalMat_ByName("neck");
  {
    kelo::test::LogCapture log;
    tree.MergeNodes(text.c_str());
    for (const char* merge : {"MergeNodes", "existnode", "can not find"}) EXPECT_FALSE(log.Has(merge)) << log.text();
  }
  for (auto& [name, node] : tree.nodes) EXPECT_EQ(node->referenceCounting, 2) << name;
  EXPECT_EQ(tree.GetGlobalMat_ByName("neck"), neck);
  EXPECT_EQ(tree.GetDeltaMat_ByName("spine"), kelo::test::Translation(1, 1, 1));

  // The first deletion takes the counts from 2 to 1 and leaves bones and deltas alone; the second
  // reaches 0 and empties the tree.
  tree.DeleteNodes(text.c_str());
  EXPECT_EQ(tree.nodes.size(), 8u);
  for (auto& [name, node] : tree.nodes) EXPECT_EQ(node->referenceCounting, 1) << name;
  EXPECT_EQ(tree.GetDeltaMat_ByName("spine"), kelo::test::Translation(1, 1, 1));
  tree.DeleteNodes(text.c_str());
  EXPECT_TRUE(tree.nodes.empty());
  EXPECT_TRUE(tree.root->children.empty());
}

TEST(AnimatorNodeTreesMerge, AnExtensionSharesItsChainAndAddsItsBones) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  tree.GlobalMatToDeltaMat();
  // Raises the spine from its rest 0.5 to 0.75. arm_l is then expected at y 2.15, that is 1 for
  // hips, 0.75 and its own 0.4; rest poses would give 1.9.
  tree.SetLocalMat_ByName("spine", kelo::test::Translation(0, 0.75f, 0));  // a pose the merge keeps
  tree.MergeNodes(AnimatorFixture("extend.json").c_str());
  EXPECT_EQ(Count(tree, "hips"), 2);
  EXPECT_EQ(Count(tree, "spine"), 2);
  EXPECT_EQ(Count(tree, "arm_l"), 1);
  EXPECT_EQ(Count(tree, "neck"), 1);
  EXPECT_EQ(tree.GetNode("arm_l").lock()->parent, "spine");
  // The tree changed: children re-linked, globals from the current locals, deltas reset.
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("arm_l"), kelo::test::Translation(0.3f, 2.15f, 0)));
  for (auto& [name, node] : tree.nodes) EXPECT_EQ(node->deltaMat, glm::mat4(1.0f)) << name;
  const auto spineChildren = tree.GetNode("spine").lock()->children;
  EXPECT_NE(std::find(spineChildren.begin(), spineChildren.end(), "arm_l"), spineChildren.end());

  // The extension's text counts down the bones it shares and removes arm_l, which no other text
  // holds.
  tree.DeleteNodes(AnimatorFixture("extend.json").c_str());
  EXPECT_EQ(tree.nodes.size(), 8u);
  EXPECT_FALSE(tree.GetNode("arm_l").lock());
  EXPECT_EQ(Count(tree, "hips"), 1);
}

TEST(AnimatorNodeTreesMerge, MessagesOfTheMergeCases) {
  struct Case {
    const char* fixture;
    const char* message;
  };
  const Case cases[] = {
      {"orphan.json", "can not find parent node for [Name(tail),Parent(hips)]"},
      {"conflict.json", "MergeNodes Faild!!! head has 2 parent:hips and neck"},
  };
  for (const Case& c : cases) {
    NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
    kelo::test::LogCapture log;
    tree.MergeNodes(AnimatorFixture(c.fixture).c_str());
    EXPECT_TRUE(log.Has(c.message)) << log.text();
  }

  // The orphan hangs under the hidden root even though the tree holds a bone of its parent's name.
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  tree.MergeNodes(AnimatorFixture("orphan.json").c_str());
  // The parent name is cleared, and hips' height of 1 is not added: the tail's global is its own
  // local.
  EXPECT_EQ(tree.GetNode("tail").lock()->parent, "");
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("tail"), kelo::test::Translation(0, -1, 0)));

  // Two real parents: the first-loaded one wins, the count grows.
  tree.MergeNodes(AnimatorFixture("conflict.json").c_str());
  EXPECT_EQ(tree.GetNode("head").lock()->parent, "neck");
  // The losing text is counted all the same, so deleting it later takes off what it added.
  EXPECT_EQ(Count(tree, "head"), 2);

  // An incoming top bone against a bone with a real parent keeps the tree's data.
  const glm::mat4 rest = tree.GetNode("neck").lock()->localMat_origin;
  kelo::test::LogCapture log;
  tree.MergeNodes(R"({"neck": {"parentname": "", "localpos": [9, 9, 9]}})");
  EXPECT_TRUE(log.Has("node neck use existnode data")) << log.text();
  EXPECT_EQ(tree.GetNode("neck").lock()->parent, "spine");
  EXPECT_EQ(tree.GetNode("neck").lock()->localMat_origin, rest);
  EXPECT_EQ(Count(tree, "neck"), 2);
}

TEST(AnimatorNodeTreesMerge, ATopBoneAdoptsTheParentOfALaterText) {
  NodeTrees tree(R"({"spine": {"parentname": "", "localpos": [5, 5, 5]}})");
  tree.SetLocalMat_ByName("spine", kelo::test::Translation(0, 0.5f, 0));
  tree.GetNode("spine").lock()->deltaMat = kelo::test::Translation(1, 0, 0);
  tree.MergeNodes(AnimatorFixture("skel_local.json").c_str());
  const auto spine = tree.GetNode("spine").lock();
  EXPECT_EQ(spine->parent, "hips");
  EXPECT_EQ(spine->referenceCounting, 2);
  // Rest data comes from the text; the current local matrix stays and globals follow it.
  EXPECT_TRUE(MatNear(spine->localMat_origin, kelo::test::Translation(0, 0.5f, 0)));
  // Follows the text's rest pose, 1 for hips and 0.5 for spine; the old rest of (5, 5, 5) is gone.
  EXPECT_TRUE(MatNear(spine->invBindMat, kelo::test::Translation(0, -1.5f, 0)));
  EXPECT_TRUE(MatNear(spine->GetGlobalMat(), kelo::test::Translation(0, 1.5f, 0)));
  // Merging the same text again keeps deltas, but here the hierarchy changed, so the value set
  // above is reset.
  EXPECT_EQ(spine->deltaMat, glm::mat4(1.0f));
  EXPECT_EQ(tree.root->children, std::vector<std::string>{"hips"});
}

TEST(AnimatorNodeTreesMerge, AnAdoptionThatWouldCloseACycleIsRefused) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  kelo::test::LogCapture log;
  // The text puts hips under spine while the tree has spine under hips; taking both links would
  // make a loop cut off from the root.
  tree.MergeNodes(AnimatorFixture("invert.json").c_str());
  EXPECT_TRUE(log.Has("MergeNodes Faild!!! hips can not be put under spine: it would be its own ancestor"))
      << log.text();
  EXPECT_TRUE(log.Has("node spine use existnode data")) << log.text();
  EXPECT_EQ(tree.GetNode("hips").lock()->parent, "");
  EXPECT_EQ(tree.GetNode("spine").lock()->parent, "hips");
  EXPECT_EQ(Count(tree, "hips"), 2);
  EXPECT_EQ(tree.root->children, std::vector<std::string>{"hips"});
  RunEveryPass(tree);
  // Works because the refused merge was still counted: hips goes from 2 back to 1 and stays.
  tree.DeleteNodes(AnimatorFixture("invert.json").c_str());
  EXPECT_EQ(tree.nodes.size(), 8u);
  EXPECT_EQ(Count(tree, "hips"), 1);
  EXPECT_EQ(Count(tree, "spine"), 1);
}

TEST(AnimatorNodeTreesMerge, ParentCyclesInsideATextStayUnreachableAndBounded) {
  // Two bones naming each other, and a bone that is its own parent (by index).
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  tree.MergeNodes(R"({"a": {"parentname": "b", "localpos": [1, 0, 0]}, "b": {"parentname": "a"}})");
  tree.MergeNodes(R"({"s": {"index": "5", "parent": 5, "pos": [0, 0, 1]}})");
  ASSERT_EQ(tree.nodes.size(), 11u);
  RunEveryPass(tree);
  // Identity, although a's local offset is (1, 0, 0): a chain that never reaches the root gives no
  // product.
  EXPECT_EQ(tree.GetGlobalMatFromLocal_ByName("a"), glm::mat4(1.0f));
  EXPECT_EQ(tree.GetGlobalMatFromLocal_ByName("s"), glm::mat4(1.0f));
  EXPECT_TRUE(MatNear(tree.GetGlobalMatFromLocal_ByName("hair_03"), tree.GetGlobalMat_ByName("hair_03")));
  // A top bone of the tree cannot be put under a bone of such a cycle either.
  tree.MergeNodes(R"({"c": {"parentname": ""}})");
  kelo::test::LogCapture log;
  // c is not among the ancestors of a, which run a, b, a and so on, so a search for c alone would
  // not end; the adoption is refused instead.
  tree.MergeNodes(R"({"c": {"parentname": "a"}, "a": {"parentname": "b"}, "b": {"parentname": "a"}})");
  EXPECT_EQ(tree.GetNode("c").lock()->parent, "");
  EXPECT_TRUE(log.Has("c can not be put under a")) << log.text();
  RunEveryPass(tree);
  // Two texts have counted a, and each mention takes one off; the third finds no bone and must do
  // nothing.
  tree.DeleteNodes(std::vector<std::string>{"a", "a", "a"});
  EXPECT_FALSE(tree.GetNode("a").lock());
  EXPECT_EQ(tree.GetNode("b").lock()->parent, "");
  RunEveryPass(tree);
}

TEST(AnimatorNodeTreesMerge, APreparedMapIsSharedWithTheTree) {
  animator::NodeMap map;
  auto bone = std::make_shared<Node>();
  bone->name = "only";
  bone->parent = "missing";
  bone->SetLocalMat(kelo::test::Translation(0, 2, 0));
  map.emplace("only", bone);
  kelo::test::LogCapture log;
  NodeTrees tree(map);
  EXPECT_TRUE(log.Has("can not find parent node for [Name(only),Parent(missing)]")) << log.text();
  // The tree holds the caller's own Node, so the cleared parent and the new invBindMat show up
  // through bone.
  EXPECT_EQ(tree.GetNode("only").lock(), bone);
  EXPECT_EQ(bone->parent, "");
  EXPECT_TRUE(MatNear(bone->invBindMat, kelo::test::Translation(0, -2, 0)));
}

}  // namespace
