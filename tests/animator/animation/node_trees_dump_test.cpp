/*
 * Dumps a tree as a rapidjson value and as an nlohmann value and checks that both hold the root
 * and the bones with the same fields. The two forms differ in details that readers of the output
 * depend on, such as the root's key and the type of the uid. Bone names with broken UTF-8, quotes
 * or control characters must still give text that parses.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "animator/animation/node_trees.h"
#include "animation_test_support.h"

namespace {

using animator::Node;
using animator::NodeTrees;

// Collects the keys in stored order, so a comparison with a list checks the order of the fields as
// well as their presence.
std::vector<std::string> MemberNames(const rapidjson::Value& object) {
  std::vector<std::string> names;
  for (const auto& member : object.GetObject()) names.emplace_back(member.name.GetString());
  return names;
}

TEST(AnimatorNodeTreesDump, BothFormsHoldTheRootAndEveryBone) {
  NodeTrees tree(R"({"a": {"parentname": "", "localpos": [1, 2, 3]}, "b": {"parentname": "a"}})");
  tree.SetRootMat(kelo::test::Translation(0, 0, 7));
  rapidjson::Document document;
  const rapidjson::Value dump = tree.PrintSelf(document, animator::DetailLevel::High);

  std::vector<std::string> top = MemberNames(dump);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0], "Base");
  EXPECT_EQ(top[1], "nodes[]");
  EXPECT_EQ(std::string(dump["Base"]["uid"].GetString()), std::to_string(tree.uid));
  // "Base" and the root come first; the order of the bones after them is left open, hence the sort
  // from the third entry on.
  std::sort(top.begin() + 2, top.end());
  EXPECT_EQ(top[2], "nodes[a]");
  EXPECT_EQ(top[3], "nodes[b]");

  const std::vector<std::string> keys = {"referenceCounting",
                                         "name",
                                         "parent",
                                         "children",
                                         "is_scale_compensate",
                                         "localTranslate_origin",
                                         "localRotate_origin",
                                         "localScale_origin",
                                         "localMat_origin",
                                         "invBindMat",
                                         "localMat",
                                         "globalMat",
                                         "deltaMat"};
  EXPECT_EQ(MemberNames(dump["nodes[a]"]), keys);
  EXPECT_EQ(MemberNames(dump["nodes[]"]), keys);
  // In this form the root's flag is a number and a bone's is a boolean; the nlohmann form below
  // has a boolean for the root too.
  EXPECT_TRUE(dump["nodes[]"]["is_scale_compensate"].IsUint());
  EXPECT_TRUE(dump["nodes[a]"]["is_scale_compensate"].IsBool());
  // Matrices print column by column, so index 14 is the z translation, 7 for this root.
  EXPECT_EQ(dump["nodes[]"]["localMat"][14].GetDouble(), 7.0);
  EXPECT_EQ(dump["nodes[a]"]["children"][0].GetString(), std::string("b"));
  EXPECT_EQ(dump["nodes[b]"]["parent"].GetString(), std::string("a"));
  EXPECT_EQ(dump["nodes[a]"]["localTranslate_origin"][2].GetDouble(), 3.0);

  const nlohmann::json json = tree.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(json["Base"]["uid"], tree.uid);
  // The root's key is "nodes[root]" here but "nodes[]" in the rapidjson form.
  ASSERT_TRUE(json.contains("nodes[root]"));
  EXPECT_EQ(json["nodes[root]"]["is_scale_compensate"], false);
  // Index 13 is the y translation: b has no offset of its own and takes the 2 from its parent's
  // (1, 2, 3).
  EXPECT_EQ(json["nodes[b]"]["globalMat"][13], 2.0);
  EXPECT_EQ(json["nodes[a]"].size(), keys.size());
}

TEST(AnimatorNodeTreesDump, AnyBoneNameGivesValidJson) {
  // Names are taken as the bytes of the skeleton text or of a prepared map, UTF-8 or not.
  animator::NodeMap map;
  for (const char* name : {"bad\xff\xfe", "quote\"back\\slash", "nul\x01"}) {
    auto node = std::make_shared<Node>();
    node->name = name;
    map.emplace(name, node);
  }
  NodeTrees tree(map);
  // Adds a fourth bone through the text path, whose own name and parent name both hold bytes that
  // are not valid UTF-8.
  tree.MergeNodes("{\"text\xe7\": {\"parentname\": \"bad\xff\xfe\"}}");
  ASSERT_EQ(tree.nodes.size(), 4u);
  const std::string boneMap = tree.ToBoneMap();
  // With the last argument false, a parse error gives a discarded value and no exception.
  EXPECT_FALSE(nlohmann::json::parse(boneMap, nullptr, false).is_discarded()) << boneMap;
  const std::string dump = kelo::test::TreeText(tree);
  EXPECT_FALSE(nlohmann::json::parse(dump, nullptr, false).is_discarded()) << dump;
  const std::string json = tree.PrintSelf(animator::DetailLevel::None).dump();  // throws on invalid UTF-8
  // The bytes EF BF BD are U+FFFD, the replacement character, put in place of an invalid byte.
  EXPECT_NE(json.find("bad\xef\xbf\xbd"), std::string::npos);
}

}  // namespace
