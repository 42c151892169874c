/*
 * Tests the bone tree's change counter, its matrix passes and the binding that turns a list of
 * bone names into node pointers. The trees start from one four-bone skeleton; merges, deletions
 * and hand-edited links then change them, and the results are compared with lookups or walks by
 * name. The counter moves when bones or links change and stays put for matrix work, while the
 * binding has to follow such changes and give null for a name the tree lacks.
 */
#include "animator/animation/bone_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"

namespace {

using animator::Node;
using animator::NodeTrees;
using kelo::test::MatNear;
using kelo::test::RotationZ;

// "a" at the top, "b" and "c" under it, "d" under "c"; each one unit above its parent and turned.
constexpr const char* kFour =
    R"({"a": {"parentname": "", "localpos": [1, 0, 0], "localrot": [0, 0, 0.2588190, 0.9659258]},)"
    R"("b": {"parentname": "a", "localpos": [0, 1, 0], "localrot": [0, 0, 0.5, 0.8660254]},)"
    R"("c": {"parentname": "a", "localpos": [0, 1, 0], "localscale": [1, 2, 1]},)"
    R"("d": {"parentname": "c", "localpos": [0, 1, 0], "localrot": [0.5, 0, 0, 0.8660254]}})";

// The global pass gives every bone the product of the locals from its top bone down, as the
// by-name walk up the parents computes it.
void ExpectGlobalsFromLocals(NodeTrees& tree) {
  // Runs the pass itself, so a caller changes locals, links or the root matrix first and then
  // calls this; the stored global matrices are overwritten.
  tree.LocalMatToGlobalMat();
  for (auto& [name, node] : tree.nodes)
    EXPECT_TRUE(MatNear(node->GetGlobalMat(), tree.GetGlobalMatFromLocal_ByName(name))) << name;
}

TEST(AnimatorBoneTreeGeneration, MovesOnWithEveryChangeOfBonesOrLinksOnly) {
  NodeTrees tree(kFour);
  NodeTrees other(kFour);
  // Two trees built from the same text still differ in generation, so the number tells these trees
  // apart as well as the states of one tree.
  EXPECT_NE(tree.generation(), other.generation());

  uint64_t seen = tree.generation();
  // Reading the answer also moves the mark, so a call reports just what happened since the call
  // before it. Calling it twice for one step would give false the second time.
  auto changed = [&] {
    const bool moved = tree.generation() != seen;
    seen = tree.generation();
    return moved;
  };
  tree.LocalMatToGlobalMat();
  tree.GlobalMatToDeltaMat();
  tree.SetLocalMat_ByName("b", kelo::test::Translation(0, 3, 0));
  EXPECT_FALSE(changed()) << "passes and matrix writes";
  tree.MergeNodes(kFour);
  EXPECT_FALSE(changed()) << "a skeleton of bones the tree holds only counts them";
  tree.MergeNodes(R"({"d": {"parentname": "c"}, "e": {"parentname": "d"}})");
  EXPECT_TRUE(changed()) << "a bone joined";
  // "a" is held twice by now, from the constructor and from the first merge, so this deletion
  // takes one holder away and the bone stays. "e" came with the second merge alone, so deleting it
  // below removes it.
  tree.DeleteNodes(std::vector<std::string>{"a"});
  EXPECT_FALSE(changed()) << "a bone another skeleton still holds";
  tree.DeleteNodes(std::vector<std::string>{"e"});
  EXPECT_TRUE(changed()) << "a bone left";
  // No bone joins or leaves here; rebuilding the links is enough to move the generation.
  tree.ReMapNodeTrees();
  EXPECT_TRUE(changed()) << "links rebuilt";
  tree.Clear();
  EXPECT_TRUE(changed()) << "cleared";
}

TEST(AnimatorBoneTreePasses, FollowTheBonesAsSkeletonsJoinAndLeave) {
  NodeTrees tree(kFour);
  tree.SetRootMat(kelo::test::Translation(0, 0, 5));
  ExpectGlobalsFromLocals(tree);

  // A second skeleton hangs under "d"; the next passes reach its bones.
  tree.MergeNodes(
      R"({"d": {"parentname": "c"}, "e": {"parentname": "d", "localpos": [0, 2, 0]}, "f": {"parentname": "e", "localpos": [3, 0, 0]}})");
  // Checked before the pass, since the global matrices of "e" and "f" depend on this link.
  ASSERT_EQ(tree.GetNode("e").lock()->parent, "d");
  ExpectGlobalsFromLocals(tree);
  tree.GlobalMatToDeltaMat();
  for (auto& [name, node] : tree.nodes)
    EXPECT_TRUE(MatNear(node->deltaMat, node->GetGlobalMat() * node->invBindMat)) << name;

  // Taking "c" away lifts "d" to the top; the passes no longer walk the bone that left.
  tree.DeleteNodes(std::vector<std::string>{"c"});
  // Six bones, "a" to "f", less "c", which only the first skeleton held.
  ASSERT_EQ(tree.nodes.size(), 5u);
  ExpectGlobalsFromLocals(tree);
  tree.GlobalMatToDeltaMat();
  EXPECT_TRUE(MatNear(tree.GetDeltaMat_ByName("f"), tree.GetGlobalMat_ByName("f") * tree.GetInvBindMat_ByName("f")));
}

TEST(AnimatorBoneTreePasses, ABoneOnAParentCycleIsLeftAlone) {
  NodeTrees tree(kFour);
  // Links edited by hand into a cycle, then rebuilt: "b" and "x" hang under each other.
  auto x = std::make_shared<Node>();
  x->name = "x";
  x->parent = "b";
  tree.nodes.emplace("x", x);
  // Editing the parent name alone doesn't relink the nodes; the remap below does. Afterwards
  // neither "b" nor "x" can be reached from the top bone "a".
  tree.GetNode("b").lock()->parent = "x";
  tree.ReMapNodeTrees();
  const glm::mat4 marker = kelo::test::Translation(7, 7, 7);
  // Set before the pass, so finding the marker again afterwards shows that the pass didn't write
  // to "x". "d" hangs under "c" and "a", off the cycle, and must still be computed.
  tree.SetGlobalMat_ByName("x", marker);
  tree.LocalMatToGlobalMat();
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("x"), marker));
  EXPECT_TRUE(MatNear(tree.GetGlobalMat_ByName("d"), tree.GetGlobalMatFromLocal_ByName("d")));
}

TEST(AnimatorBoneBinding, FindsTheBonesOnceAndAgainAfterTheTreeChanged) {
  NodeTrees tree(kFour);
  const std::vector<std::string> names = {"d", "missing", "a"};
  animator::BoneBinding binding;
  // The results follow the order of the names, not of the tree, with null in the place of a name
  // that isn't found.
  auto bones = binding.Resolve(tree, names);
  ASSERT_EQ(bones.size(), 3u);
  EXPECT_EQ(bones[0], tree.GetNode("d").lock().get());
  EXPECT_EQ(bones[1], nullptr);
  EXPECT_EQ(bones[2], tree.GetNode("a").lock().get());

  tree.MergeNodes(R"({"a": {"parentname": ""}, "missing": {"parentname": "a"}})");
  // The same names are resolved again after each change: "missing" goes from null to a node, then
  // "d" from a node to null. Pointers from an earlier call must not be used once a bone may have
  // left.
  bones = binding.Resolve(tree, names);
  EXPECT_EQ(bones[1], tree.GetNode("missing").lock().get());
  tree.DeleteNodes(std::vector<std::string>{"d"});
  bones = binding.Resolve(tree, names);
  EXPECT_EQ(bones[0], nullptr);

  // Another tree, or another list, is looked up anew.
  NodeTrees other(kFour);
  // Both trees hold a "d", so comparing with the other tree's own node shows that the pointer
  // isn't left over from the first tree.
  EXPECT_EQ(binding.Resolve(other, names)[0], other.GetNode("d").lock().get());
  const std::vector<std::string> shorter = {"c"};
  ASSERT_EQ(binding.Resolve(other, shorter).size(), 1u);
  EXPECT_EQ(binding.Resolve(other, shorter)[0], other.GetNode("c").lock().get());
}

TEST(AnimatorBoneBinding, BoundExportsMatchTheExportsByName) {
  NodeTrees tree(kFour);
  tree.SetLocalMat_ByName("d", animator::compose({1, 2, 3}, RotationZ(30), {1, 2, 3}));
  tree.LocalMatToGlobalMat();
  tree.GlobalMatToDeltaMat();
  // Out of tree order and with an unknown name in the middle, so both exports must treat a missing
  // bone alike and keep the bones after it in their places.
  const std::vector<std::string> names = {"d", "missing", "b", "a", "c"};
  animator::BoneBinding binding;
  using Export = void (NodeTrees::*)(std::vector<std::string> const&, std::vector<float>&);
  using BoundExport = void (NodeTrees::*)(std::span<Node* const>, std::vector<float>&);
  // The two exports are overloads of one name; the member pointer types pick which one each field
  // holds.
  struct Case {
    const char* layout;
    Export byName;
    BoundExport bound;
  } cases[] = {{"Mat12", &NodeTrees::GetResult_Mat12, &NodeTrees::GetResult_Mat12},
               {"Mat16", &NodeTrees::GetResult_Mat16, &NodeTrees::GetResult_Mat16}};
  for (Case const& c : cases) {
    // One vector starts empty and the other with three nines, so they match only if the bound
    // export replaces old contents instead of appending to them.
    std::vector<float> expected, out(3, 9.0f);
    (tree.*c.byName)(names, expected);
    (tree.*c.bound)(binding.Resolve(tree, names), out);
    EXPECT_EQ(out, expected) << c.layout;
  }
}

}  // namespace
