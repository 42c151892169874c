/*
 * Loads skeletons from JSON text and checks the bones they give, in two layouts: parents by name
 * with local poses, and parents by index with poses in model space. Good texts are compared with a
 * hand-written bind pose, from which the expected local and inverse bind matrices are derived. For
 * bad texts the tree is dumped before and after a merge, to show that it has not changed, and the
 * captured log shows which message came out.
 */
#include <gtest/gtest.h>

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

const char* const kBones[] = {"hips", "spine", "leg_l", "neck", "head", "hair_01", "hair_02", "hair_03"};

// The bind pose of the fixture skeleton in model space.
glm::mat4 ExpectedGlobal(const std::string& bone) {
  const glm::quat z90 = kelo::test::RotationZ(90);
  const glm::quat none(1, 0, 0, 0);
  struct Pose {
    const char* name;
    glm::vec3 t;
    glm::quat r;
    glm::vec3 s;
  };
  // The neck's quarter turn is inherited by the bones after it. The head lies 0.25 along the
  // neck's own y, which the turn points at model -x, hence x = -0.25; each hair bone steps 0.1
  // along the turned x axis, which points at model y.
  const Pose poses[] = {
      {"hips", {0, 1, 0}, none, {1, 1, 1}},           {"spine", {0, 1.5f, 0}, none, {1, 1, 1}},
      {"leg_l", {0, 1, 0}, none, {1, 1, 1}},          {"neck", {0, 2, 0}, z90, {1, 1, 1}},
      {"head", {-0.25f, 2, 0}, z90, {1, 1, 1}},       {"hair_01", {-0.25f, 2.1f, 0}, z90, {1, 1, 1}},
      {"hair_02", {-0.25f, 2.2f, 0}, z90, {1, 1, 1}}, {"hair_03", {-0.25f, 2.3f, 0}, z90, {1, 2, 3}},
  };
  for (const Pose& p : poses)
    if (bone == p.name) return animator::compose(p.t, p.r, p.s);
  ADD_FAILURE() << bone;
  return glm::mat4(1.0f);
}

TEST(AnimatorNodeTreesLoad, BothLayoutsGiveTheBindPose) {
  kelo::test::LogCapture log;
  NodeTrees local(AnimatorFixture("skel_local.json").c_str());
  // The two-element "localpos" of leg_l falls back to the origin, with the reader's message.
  EXPECT_TRUE(log.Has("readvec3 _jsarray size is not 3 but 2")) << log.text();
  NodeTrees index(AnimatorFixture("skel_index.json").c_str());
  ASSERT_EQ(local.nodes.size(), 8u);
  ASSERT_EQ(index.nodes.size(), 8u);

  for (NodeTrees* tree : {&local, &index}) {
    for (const char* name : kBones) {
      SCOPED_TRACE(name);
      const std::shared_ptr<Node> bone = tree->GetNode(name).lock();
      ASSERT_TRUE(bone);
      EXPECT_TRUE(MatNear(bone->GetGlobalMat(), ExpectedGlobal(name)));
      EXPECT_TRUE(MatNear(bone->invBindMat * ExpectedGlobal(name), glm::mat4(1.0f)));
      EXPECT_EQ(bone->invBindMat, bone->invBindMat_origin);
      EXPECT_EQ(bone->deltaMat, glm::mat4(1.0f));
      EXPECT_EQ(bone->referenceCounting, 1);
      // The rest local matrix is the current one, and agrees with its decomposed fields.
      EXPECT_TRUE(MatNear(bone->localMat_origin, bone->GetLocalMat()));
      EXPECT_TRUE(
          MatNear(animator::compose(bone->localTranslate_origin, bone->localRotate_origin, bone->localScale_origin),
                  bone->localMat_origin));
      // local = inverse(parent global) x global
      const glm::mat4 parentGlobal = bone->parent.empty() ? glm::mat4(1.0f) : ExpectedGlobal(bone->parent);
      // The neck, for example: spine at y 1.5 and neck at y 2 leave a local offset of 0.5 and the
      // 90 degree turn.
      EXPECT_TRUE(MatNear(bone->localMat_origin, glm::inverse(parentGlobal) * ExpectedGlobal(name)));
    }
  }
  const std::shared_ptr<Node> hips = local.GetNode("hips").lock();
  EXPECT_EQ(hips->parent, "");
  EXPECT_EQ(local.GetNode("hair_03").lock()->parent, "hair_02");
  EXPECT_EQ(index.GetNode("hair_03").lock()->parent, "hair_02");
  EXPECT_EQ(local.root->children, std::vector<std::string>{"hips"});
  auto children = hips->children;
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"leg_l", "spine"}));
  // The index layout's decomposed rest rotation of the neck is its 90 degrees about Z.
  const glm::quat neck = index.GetNode("neck").lock()->localRotate_origin;
  EXPECT_NEAR(std::abs(glm::dot(neck, kelo::test::RotationZ(90))), 1.0f, 1e-5f);
  EXPECT_NEAR(index.GetNode("hair_03").lock()->localScale_origin.z, 3.0f, 1e-5f);
}

TEST(AnimatorNodeTreesLoad, IndicesAreReadAsDecimalText) {
  // " 1x" reads as 1, "+0" as 0: the child hangs under the bone of index 1.
  NodeTrees tree(R"({"a": {"index": "+0", "parent": -1, "pos": [1, 0, 0]},
                     "b": {"index": " 1x", "parent": 0, "pos": [1, 2, 0]},
                     "c": {"index": "2", "parent": 1, "pos": [1, 2, 3]}})");
  ASSERT_EQ(tree.nodes.size(), 3u);
  EXPECT_EQ(tree.GetNode("b").lock()->parent, "a");
  EXPECT_EQ(tree.GetNode("c").lock()->parent, "b");
  // pos is in model space: (1, 2, 3) less the parent's (1, 2, 0) leaves (0, 0, 3) as the local
  // offset.
  EXPECT_TRUE(MatNear(tree.GetLocalMat_ByName("c"), kelo::test::Translation(0, 0, 3)));
}

TEST(AnimatorNodeTreesLoad, TextsWithoutBonesChangeNothing) {
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const std::string before = TreeText(tree);
  kelo::test::LogCapture log;
  // The first two hold no bones at all; the others are not strict JSON: an unclosed brace, a
  // trailing comma, a comment, and a string cut off after a stray byte.
  for (const char* text : {"", "{}", "{\"a\": {\"parentname\": \"\"}", "{\"a\": {\"parentname\": \"\"},}",
                           "// comment\n{}", "{\"a\": {\"parentname\": \"\xe7"}) {
    tree.MergeNodes(text);
    EXPECT_EQ(TreeText(tree), before) << text;
  }
  tree.MergeNodes(nullptr);
  EXPECT_EQ(TreeText(tree), before);
  // Unlike a malformed bone or a text that is not an object, these are passed over without a
  // message.
  EXPECT_EQ(log.text(), "");
  NodeTrees empty("{}");
  EXPECT_TRUE(empty.nodes.empty());
}

TEST(AnimatorNodeTreesLoad, MalformedBonesRejectTheWholeText) {
  struct Case {
    const char* text;
    const char* bone;
  };
  // Each text pairs a sound bone x with a bad one, and x must not get in either. The first four
  // break the name layout or the bone itself, the rest the index layout: index has to be decimal
  // text that fits an int, parent a whole number. 4294967296 is 2^32, which cut to 32 bits would
  // be 0 and pass for the index of x.
  const Case cases[] = {
      {R"({"x": {"parentname": ""}, "bad": {"localpos": [1, 2, 3]}})", "bad"},
      {R"({"x": {"parentname": ""}, "bad": {"parentname": 3}})", "bad"},
      {R"({"x": {"parentname": ""}, "bad": [1]})", "bad"},
      {R"({"bad": 7, "x": {"parentname": ""}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"parent": 0}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": 1, "parent": 0}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": "one", "parent": 0}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": "99999999999", "parent": 0}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": "1", "parent": 0.5}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": "1", "parent": "0"}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": "1"}})", "bad"},
      {R"({"x": {"index": "0", "parent": -1}, "bad": {"index": "1", "parent": 4294967296}})", "bad"},
  };
  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const std::string before = TreeText(tree);
  for (const Case& c : cases) {
    kelo::test::LogCapture log;
    tree.MergeNodes(c.text);
    EXPECT_EQ(TreeText(tree), before) << c.text;
    EXPECT_TRUE(log.Has(std::string("MergeNodes bone ") + c.bone)) << c.text << "\n" << log.text();
    const std::string lines = log.text();
    // One message for the whole text, so the log names the bone that caused the refusal and
    // nothing else.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    NodeTrees fresh(c.text);
    EXPECT_TRUE(fresh.nodes.empty()) << c.text;
  }
  // These parse as JSON but are not objects, which is reported, whereas text that does not parse
  // is not.
  for (const char* text : {"[1, 2]", "3", "null", "\"bone\""}) {
    kelo::test::LogCapture log;
    tree.MergeNodes(text);
    EXPECT_EQ(TreeText(tree), before) << text;
    EXPECT_TRUE(log.Has("skeleton is not a JSON object")) << log.text();
  }
}

TEST(AnimatorNodeTreesLoad, WrongArraysTakeTheirDefaults) {
  kelo::test::LogCapture log;
  // A text in place of an array counts as size 0. A single wrong element spoils the whole array:
  // localscale falls back to (1, 1, 1), not to (2, 2, 1).
  NodeTrees tree(R"({"a": {"parentname": "", "localpos": "far", "localrot": [0, 0, 0], "localscale": [2, 2, "x"]},
                     "a": {"parentname": "", "localpos": [5, 5, 5]}})");
  ASSERT_EQ(tree.nodes.size(), 1u);
  // The first bone of a repeated name is kept, with every default.
  EXPECT_EQ(tree.GetLocalMat_ByName("a"), glm::mat4(1.0f));
  EXPECT_TRUE(log.Has("readquat _jsarray size is not 4 but 3")) << log.text();
  EXPECT_TRUE(log.Has("readvec3 _jsarray size is not 3 but 0")) << log.text();
}

}  // namespace
