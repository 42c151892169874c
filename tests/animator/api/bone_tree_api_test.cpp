/*
 * Drives the bone-tree functions through integer handles and checks three things after each group
 * of calls: the return code, the line written to the log, and the tree's state read back. A return
 * of 0 goes with a handle that names no tree or with a null argument, while unusable skeleton text
 * still returns 1 and leaves the tree as it was. The plain tests make and delete their own trees.
 * The last test takes its tree from the fixture and runs a whole frame, where local matrices must
 * be turned into globals before deltas are computed from them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::BoneTreeTest;
using kelo::test::Mat16;
using kelo::test::ToMat16;

// Reads the same by rows or by columns, so a comparison with it says nothing about matrix layout.
constexpr Mat16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Asks for the local matrix only for its return code; the sixteen floats are thrown away.
bool HasBone(unsigned int tree, const char* name) {
  Mat16 m{};
  return GetBoneLocalMatByName(tree, name, m.data()) == 1;
}

TEST(BoneTreeApi, MissingTreesAreLoggedAndRefused) {
  kelo::test::LogCapture log;
  Mat16 m = kIdentity;
  char* text = reinterpret_cast<char*>(&m);  // any address: it must stay as it is
  char* const before = text;
  // The calls run in order while this table is being initialised, so every log line already exists
  // when the loop below starts checking.
  const struct {
    const char* name;
    int result;
  } calls[] = {
      {"DeleteBone", DeleteBone(0)},
      {"MergeBone", MergeBone(0, kelo::test::kChain)},
      {"SeparateBone", SeparateBone(0, kelo::test::kChain)},
      {"ReMapBone", ReMapBone(0)},
      {"CreateBoneMap", CreateBoneMap(0, &text)},
      {"BoneResetToLocalOrigin", BoneResetToLocalOrigin(0)},
      {"BoneLocalToGlobal", BoneLocalToGlobal(0)},
      {"BoneGlobalToDelta", BoneGlobalToDelta(0)},
      {"GetRootBoneMat", GetRootBoneMat(0, m.data())},
      {"SetRootBoneMat", SetRootBoneMat(0, m.data())},
  };
  for (auto const& call : calls) {
    EXPECT_EQ(call.result, 0) << call.name;
    EXPECT_TRUE(log.Has("(" + std::string(call.name) + ") can not find bone uid=0")) << call.name;
  }
  // CreateBoneMap was given the address of this pointer and GetRootBoneMat was given m; a refused
  // call must write to neither.
  EXPECT_EQ(text, before);
  EXPECT_EQ(m, kIdentity);

  // Kept out of the table because its log line is worded differently.
  EXPECT_EQ(PrintBone(0, 1), 0);
  EXPECT_TRUE(log.Has("(PrintBone) can not find NodeTrees UID=0"));

  // A handle of another kind names no tree; a deleted tree's handle names nothing.
  const unsigned int controller = CreateAnimatorController();
  EXPECT_EQ(BoneLocalToGlobal(controller), 0);
  EXPECT_TRUE(log.Has("(BoneLocalToGlobal) can not find bone uid=" + std::to_string(controller)));
  DeleteAnimatorController(controller);
  const unsigned int tree = CreateBone("");
  EXPECT_EQ(DeleteBone(tree), 1);
  EXPECT_EQ(BoneLocalToGlobal(tree), 0);
  EXPECT_TRUE(log.Has("(BoneLocalToGlobal) can not find bone uid=" + std::to_string(tree)));
  EXPECT_EQ(DeleteBone(tree), 0);
  EXPECT_TRUE(log.Has("(DeleteBone) can not find bone uid=" + std::to_string(tree)));
}

TEST(BoneTreeApi, NullTextsAreRefused) {
  kelo::test::LogCapture log;
  EXPECT_EQ(CreateBone(nullptr), 0u);
  const unsigned int tree = CreateBone("");
  EXPECT_EQ(MergeBone(tree, nullptr), 0);
  EXPECT_EQ(SeparateBone(tree, nullptr), 0);
  EXPECT_EQ(GetRootBoneMat(tree, nullptr), 0);
  EXPECT_EQ(SetRootBoneMat(tree, nullptr), 0);
  EXPECT_EQ(CreateBoneMap(tree, nullptr), 0);
  EXPECT_TRUE(log.Has("(SetRootBoneMat) null argument"));
  DeleteBone(tree);
}

TEST(BoneTreeApi, EmptyTreeAndItsRoot) {
  kelo::test::LogCapture log;
  const unsigned int tree = CreateBone("");
  // Text that does not parse still yields a usable handle, to a tree without nodes.
  const unsigned int other = CreateBone("not json");
  ASSERT_NE(tree, 0u);
  ASSERT_NE(other, 0u);
  EXPECT_NE(tree, other);
  EXPECT_EQ(animator::NodeTreesGroup().at(other)->nodes.size(), 0u);

  EXPECT_EQ(PrintBone(tree, 1), 1);
  const std::string text = log.text();
  const size_t start = text.find("------------- PrintBone Start(R) -------------\n\n");
  ASSERT_NE(start, std::string::npos);
  const size_t body = text.find('{', start);
  // The dump sits on one line, so the JSON runs from the first brace after the header to the next
  // newline.
  const nlohmann::json dump = nlohmann::json::parse(text.substr(body, text.find('\n', body) - body));
  ASSERT_TRUE(dump.contains("NodeTrees"));
  EXPECT_EQ(dump["NodeTrees"].size(), 2u) << dump.dump();  // "Base" and the root, no bone
  EXPECT_TRUE(log.Has("------------- PrintBone End -------------"));

  Mat16 root{};
  EXPECT_EQ(GetRootBoneMat(tree, root.data()), 1);
  EXPECT_EQ(root, kIdentity);
  // A turn combined with a move is not symmetric, so a transposed copy would fail the exact
  // comparison below.
  const Mat16 placed = ToMat16(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 5.0f, 6.0f)), 0.3f,
                                           glm::vec3(0.0f, 1.0f, 0.0f)));
  EXPECT_EQ(SetRootBoneMat(tree, placed.data()), 1);
  EXPECT_EQ(GetRootBoneMat(tree, root.data()), 1);
  EXPECT_EQ(root, placed);
  DeleteBone(tree);
  DeleteBone(other);
}

TEST(BoneTreeApi, SharedSkeletonLeavesAtItsLastSeparation) {
  const unsigned int tree = CreateBone("");
  EXPECT_EQ(MergeBone(tree, kelo::test::kChain), 1);
  // The second merge of the same skeleton adds a second claim on each bone: two merges, one
  // separation leaves them, the second removes them.
  EXPECT_EQ(MergeBone(tree, kelo::test::kChain), 1);
  EXPECT_EQ(ReMapBone(tree), 1);
  EXPECT_EQ(SeparateBone(tree, kelo::test::kChain), 1);
  for (const char* bone : {"hip", "spine", "head"}) EXPECT_TRUE(HasBone(tree, bone)) << bone;
  EXPECT_EQ(SeparateBone(tree, kelo::test::kChain), 1);
  for (const char* bone : {"hip", "spine", "head"}) EXPECT_FALSE(HasBone(tree, bone)) << bone;
  DeleteBone(tree);
}

TEST(BoneTreeApi, MalformedSkeletonsChangeNothing) {
  kelo::test::LogCapture log;
  const unsigned int tree = CreateBone(kelo::test::kChain);
  // In turn: nothing, a cut-off object, an array, a position given as a string, and a bone that is
  // not an object. The 1 returned only tells that the tree was found.
  for (const char* text : {"", "{", "[1,2]", R"({"x":{"parentname":"","localpos":"up"}})", R"({"nobone":1})"}) {
    EXPECT_EQ(MergeBone(tree, text), 1) << text;
    EXPECT_EQ(SeparateBone(tree, text), 1) << text;
  }
  EXPECT_EQ(animator::NodeTreesGroup().at(tree)->nodes.size(), 3u);
  EXPECT_FALSE(HasBone(tree, "x"));
  DeleteBone(tree);
}

TEST(BoneTreeApi, BoneMapTextIsHandedOutAndReleased) {
  const unsigned int tree = CreateBone(kelo::test::kChain);
  char* text = nullptr;
  ASSERT_EQ(CreateBoneMap(tree, &text), 1);
  ASSERT_NE(text, nullptr);
  const nlohmann::json map = nlohmann::json::parse(text);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map["spine"]["parentname"], "hip");
  EXPECT_EQ(map["head"]["parentname"], "spine");
  std::set<int> indices;
  // Three entries giving the set 0, 1, 2 means no index is repeated or skipped; which bone gets
  // which is left open.
  for (auto const& [name, entry] : map.items()) indices.insert(entry["index"].get<int>());
  EXPECT_EQ(indices, (std::set<int>{0, 1, 2}));

  EXPECT_EQ(DeleteBoneMap(&text), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(DeleteBoneMap(&text), 1);  // releases nothing the second time
  EXPECT_EQ(DeleteBoneMap(nullptr), 0);

  const unsigned int empty = CreateBone("");
  ASSERT_EQ(CreateBoneMap(empty, &text), 1);
  // This text also came from CreateBoneMap, so it is released like any other.
  EXPECT_STREQ(text, "null");
  EXPECT_EQ(DeleteBoneMap(&text), 1);
  DeleteBone(empty);
  DeleteBone(tree);
}

// The frame's order: rest pose, an edit, the root placed, globals from the root down, deltas.
TEST_F(BoneTreeTest, FramePassesFollowTheParentChain) {
  // Read before the edit, as it is what the reset at the end must bring back.
  const glm::mat4 rest = kelo::test::ToMat4(Local("spine"));
  const Mat16 bent = ToMat16(glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(1.0f, 0.0f, 0.0f)));
  ASSERT_EQ(SetBoneLocalMatByName(tree, "spine", bent.data()), 1);
  const glm::mat4 root = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f));
  ASSERT_EQ(SetRootBoneMat(tree, ToMat16(root).data()), 1);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  const glm::mat4 hip = kelo::test::ToMat4(Local("hip"));
  const glm::mat4 head = kelo::test::ToMat4(Local("head"));
  // Parents stand on the left. The bent matrix replaces the spine's whole local matrix, offset
  // included, so the head turns by 0.5 radians about x before the hip and root apply.
  const glm::mat4 expected = root * hip * kelo::test::ToMat4(bent) * head;
  EXPECT_TRUE(kelo::test::Near(Global("head"), ToMat16(expected)));

  ASSERT_EQ(BoneGlobalToDelta(tree), 1);
  Mat16 delta{}, inverseBind{};
  ASSERT_EQ(GetBoneDeltaMatByName(tree, "head", delta.data()), 1);
  ASSERT_EQ(GetBoneInvBindMatByName(tree, "head", inverseBind.data()), 1);
  // The delta is the global matrix times the inverse bind matrix, in that order.
  EXPECT_TRUE(kelo::test::Near(delta, ToMat16(expected * kelo::test::ToMat4(inverseBind))));

  ASSERT_EQ(BoneResetToLocalOrigin(tree), 1);
  EXPECT_TRUE(kelo::test::Near(Local("spine"), ToMat16(rest)));
}

}  // namespace
