// A name list bound to a tree's bones is kept only while the calls bring the same names: a list
// edited in place, a long name changed inside its text, another list with other names, and a tree
// that changed each find the bones again; another list with the same names gets the same bones.
#include "animator/animation/named_bone_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animator/animation/node_trees.h"

namespace {

using animator::NamedBoneBinding;
using animator::Node;
using animator::NodeTrees;

// Two names too long to be held inside their strings, one letter apart.
const std::string kLongA = "a_bone_whose_name_is_too_long_to_be_held_inside_A";
const std::string kLongB = "a_bone_whose_name_is_too_long_to_be_held_inside_B";

std::string Skeleton() {
  return R"({"a": {"parentname": ""}, "b": {"parentname": "a"}, "c": {"parentname": "a"}, ")" + kLongA +
         R"(": {"parentname": "a"}, ")" + kLongB + R"(": {"parentname": "a"}})";
}

Node* Bone(NodeTrees& tree, const std::string& name) { return tree.GetNode(name).lock().get(); }

TEST(AnimatorNamedBoneBinding, KeepsTheBonesOnlyWhileTheNamesStay) {
  NodeTrees tree(Skeleton().c_str());
  NamedBoneBinding binding;
  std::vector<std::string> names = {"a", "b", kLongA, "missing"};
  auto bones = binding.Resolve(tree, names);
  ASSERT_EQ(bones.size(), 4u);
  EXPECT_EQ(bones[0], Bone(tree, "a"));
  EXPECT_EQ(bones[2], Bone(tree, kLongA));
  EXPECT_EQ(bones[3], nullptr);
  EXPECT_EQ(binding.Resolve(tree, names)[1], Bone(tree, "b"));

  names[1] = "c";  // same length, same place
  EXPECT_EQ(binding.Resolve(tree, names)[1], Bone(tree, "c"));
  names[2].back() = 'B';  // a long name changed inside its own text
  EXPECT_EQ(binding.Resolve(tree, names)[2], Bone(tree, kLongB));

  const std::vector<std::string> same = names;  // equal names elsewhere
  bones = binding.Resolve(tree, same);
  EXPECT_EQ(bones[1], Bone(tree, "c"));
  EXPECT_EQ(bones[2], Bone(tree, kLongB));
  EXPECT_EQ(binding.Resolve(tree, {"b"})[0], Bone(tree, "b"));
  EXPECT_EQ(binding.Resolve(tree, {"c"})[0], Bone(tree, "c"));
  EXPECT_TRUE(binding.Resolve(tree, {}).empty());

  tree.MergeNodes(R"({"missing": {"parentname": "a"}})");
  EXPECT_EQ(binding.Resolve(tree, names)[3], Bone(tree, "missing"));
  NodeTrees other(Skeleton().c_str());
  EXPECT_EQ(binding.Resolve(other, names)[0], Bone(other, "a"));
}

}  // namespace
