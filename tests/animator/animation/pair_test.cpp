/*
 * Drives three kinds of pair, for bones, blend shape weights and camera, each of which applies the
 * current frame of an AnimationClip to its target. AddFramesData gives the clip the pair's tracks,
 * the test writes values into the frames, and CopyFrom, Lerp or Additive carries them over,
 * filtered by masks looked up by track index. A bone pair gets its names from MakeIndexNameMap
 * before AddFramesData, and the position in that list ties a value to a bone.
 */
#include "animator/animation/pair.h"

#include <gtest/gtest.h>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::AnimationClip;
using animator::Mask;
using animator::MaskMap;

const MaskMap kNoMasks;

// Five bones, each a child of the one before and turned 90 degrees about z, resting at (0, 1, 0).
std::shared_ptr<animator::NodeTrees> FiveBones() {
  // 0.70710678 is both sin 45 and cos 45, the half angle of the 90 degree turn; b0 has no parent
  // and the others hang in a chain.
  std::string text = "{";
  for (int i = 0; i < 5; ++i)
    text += (i ? "," : "") + std::string("\"b") + std::to_string(i) + "\": {\"parentname\": \"" +
            (i ? "b" + std::to_string(i - 1) : "") + "\", \"localpos\": [0, 1, 0], \"localrot\": [0, 0, 0.70710678, 0.70710678], \"localscale\": [1, 1, 1]}";
  return std::make_shared<animator::NodeTrees>((text + "}").c_str());
}

struct BoneFixture {
  BoneFixture() : tree(FiveBones()), pair(std::make_shared<animator::PairNodeTrees>(tree)), clip("c") {
    pair->MakeIndexNameMap(std::vector<std::string>{"b0", "b1", "b2", "b3", "b4"});
    clip.AddFramesData(pair.get());
    for (int i = 0; i < 5; ++i) Translations()[size_t(i)] = glm::vec3(float(10 + i), 0, 0);
  }
  std::vector<glm::vec3>& Translations() {
    return animator::AsFrame<glm::vec3>(clip.frameunits.at(pair->index_translate)->currentFrame.get())->values;
  }
  glm::vec3 Local(int i) { return glm::vec3(tree->GetLocalMat_ByName("b" + std::to_string(i))[3]); }
  // Members are initialised in the order declared here: pair is built from tree, so tree has to
  // stay first.
  std::shared_ptr<animator::NodeTrees> tree;
  std::shared_ptr<animator::PairNodeTrees> pair;
  AnimationClip clip;
};

TEST(AnimatorPair, BoneMaskSelectsByPosition) {
  BoneFixture f;
  MaskMap masks;
  // With the value 0, flag 1 holds b0 back, flag 0 lets b1 through, and b2 to b4 lie past the
  // flags and are taken.
  masks[f.pair->index_translate] = Mask{{1, 0}, 1};
  f.pair->CopyFrom(&f.clip, masks, 0);
  EXPECT_EQ(f.Local(0), glm::vec3(0, 1, 0));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(f.Local(i), glm::vec3(float(10 + i), 0, 0)) << i;

  // No entry and the mask value 1: nothing; maskor 0 behaves as no mask.
  BoneFixture g;
  g.pair->CopyFrom(&g.clip, kNoMasks, 1);
  EXPECT_EQ(g.Local(2), glm::vec3(0, 1, 0));
  masks[g.pair->index_translate] = Mask{{1, 1, 1}, 0};
  g.pair->CopyFrom(&g.clip, masks, 0);
  EXPECT_EQ(g.Local(0), glm::vec3(10, 0, 0));
}

TEST(AnimatorPair, BoneLerpThresholdsAndAdditive) {
  BoneFixture f;
  // A weight this small counts as 0; if it were applied, x would become 0.00055 and the exact
  // comparison would fail.
  f.pair->Lerp(&f.clip, 0.00005f, kNoMasks, 0);
  EXPECT_EQ(f.Local(1), glm::vec3(0, 1, 0));
  f.pair->Lerp(&f.clip, 0.5f, kNoMasks, 0);
  EXPECT_NEAR(glm::length(f.Local(1) - glm::vec3(5.5f, 0.5f, 0)), 0.0f, 1e-5f);
  f.pair->Lerp(&f.clip, 0.99995f, kNoMasks, 0);
  EXPECT_EQ(f.Local(1), glm::vec3(11, 0, 0));

  // A change of (1, 0, 0) moves along the parent's x, whatever the bone's own turn.
  BoneFixture g;
  for (auto& t : g.Translations()) t = glm::vec3(1, 0, 0);
  for (auto& r : animator::AsFrame<glm::quat>(g.clip.frameunits.at(g.pair->index_rotate)->currentFrame.get())->values)
    r = glm::quat(1, 0, 0, 0);
  g.pair->Additive(&g.clip, 1.0f, kNoMasks, 0);
  // (1, 0, 0) is added to the rest (0, 1, 0). Applied in the bone's own turned axes, the step
  // would point along y and give (0, 2, 0).
  EXPECT_NEAR(glm::length(g.Local(3) - glm::vec3(1, 1, 0)), 0.0f, 1e-5f);
  g.pair->Additive(&g.clip, 0.00005f, kNoMasks, 0);
  EXPECT_NEAR(glm::length(g.Local(3) - glm::vec3(1, 1, 0)), 0.0f, 1e-5f);
}

TEST(AnimatorPair, BonesFollowTheTreeAndTheNames) {
  BoneFixture f;
  // No bone is called late yet; the name still takes position 5 and a value in the clip, and the
  // copy passes over it.
  f.pair->MakeIndexNameMap(std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "late"});
  AnimationClip clip("six");
  ASSERT_TRUE(clip.AddFramesData(f.pair.get()));
  auto& t = animator::AsFrame<glm::vec3>(clip.frameunits.at(f.pair->index_translate)->currentFrame.get())->values;
  for (size_t i = 0; i < t.size(); ++i) t[i] = glm::vec3(float(20 + i), 0, 0);
  f.pair->CopyFrom(&clip, kNoMasks, 0);
  EXPECT_EQ(f.Local(4), glm::vec3(24, 0, 0));

  // A bone that joins later is animated from then on; one that leaves is no longer touched.
  f.tree->MergeNodes(R"({"b4": {"parentname": "b3"}, "late": {"parentname": "b4"}})");
  // Removing b2 must not shift the others: b3 keeps position 3 and so the value 23.
  f.tree->DeleteNodes(std::vector<std::string>{"b2"});
  f.pair->CopyFrom(&clip, kNoMasks, 0);
  EXPECT_EQ(glm::vec3(f.tree->GetLocalMat_ByName("late")[3]), glm::vec3(25, 0, 0));
  EXPECT_FALSE(f.tree->GetNode("b2").lock());
  EXPECT_EQ(f.Local(3), glm::vec3(23, 0, 0));

  // New names take their places at once.
  f.pair->MakeIndexNameMap(std::vector<std::string>{"b4", "b3"});
  // The clip still holds six values, but b4 now stands first and gets 20, b3 second and gets 21.
  f.pair->CopyFrom(&clip, kNoMasks, 0);
  EXPECT_EQ(f.Local(4), glm::vec3(20, 0, 0));
  EXPECT_EQ(f.Local(3), glm::vec3(21, 0, 0));
}

// A change with a uniform scale keeps the bone in translation, rotation and scale, with the pose
// and the rotation's sign the matrix product gives; a bone last written as a matrix is multiplied.
TEST(AnimatorPair, AdditiveGivesTheMatrixProductsPose) {
  BoneFixture f;
  auto frame = [&](uint32_t index) { return f.clip.frameunits.at(index)->currentFrame.get(); };
  auto& t = animator::AsFrame<glm::vec3>(frame(f.pair->index_translate))->values;
  auto& r = animator::AsFrame<glm::quat>(frame(f.pair->index_rotate))->values;
  auto& s = animator::AsFrame<glm::vec3>(frame(f.pair->index_scale))->values;
  for (size_t i = 0; i < 5; ++i) {
    t[i] = glm::vec3(0.5f, float(i), -1.0f);
    r[i] = glm::angleAxis(0.4f + 0.7f * float(i), glm::normalize(glm::vec3(1, 2, float(i))));
    // A uniform scale commutes with rotation, so the product with a translated, rotated and scaled
    // bone has no shear and can be split again.
    s[i] = glm::vec3(1.0f + 0.2f * float(i));
  }
  // Column 1 now leans into x, which translation, rotation and scale cannot express, so b2 has to
  // stay a matrix.
  glm::mat4 sheared = kelo::test::Translation(1, 2, 3);
  sheared[1][0] = 0.4f;
  std::vector<glm::mat4> before;
  for (int i = 0; i < 5; ++i) {
    auto node = f.tree->GetNode("b" + std::to_string(i)).lock();
    if (i == 2) {
      node->SetLocalMat(sheared);
      before.push_back(sheared);
    } else {
      const glm::vec3 translation(0, 1, float(i)), scale(1, 2, 3);
      // Angles up to 10 radians bring in quaternions with a negative w: for b3 the half angle is
      // 3.75 and w about -0.82.
      const glm::quat rotation = glm::angleAxis(2.5f * float(i), glm::vec3(0, 0, 1));
      node->SetLocalTRS(translation, rotation, scale);
      before.push_back(animator::compose(translation, rotation, scale));
    }
  }
  const float weight = 0.6f;
  f.pair->Additive(&f.clip, weight, kNoMasks, 0);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The weight works from no change at all: translation from zero, rotation from identity, scale
    // from 1. For b4 the scale 1.8 becomes 1.8 * 0.6 + 0.4 = 1.48.
    const glm::mat4 change = animator::compose(
        t[i] * weight, animator::slerp_shortest(glm::quat(1, 0, 0, 0), r[i], weight), s[i] * weight + (1.0f - weight));
    const glm::mat4 product = animator::multiply(change, before[i]);
    animator::Node& node = *f.tree->GetNode("b" + std::to_string(i)).lock();
    if (i == 2) {
      EXPECT_EQ(node.localSync, animator::kSyncMatrix);
      EXPECT_EQ(node.localMat, product);
      continue;
    }
    EXPECT_EQ(node.localSync, animator::kSyncCopy);
    EXPECT_TRUE(kelo::test::MatNear(node.GetLocalMat(), product, 2e-5f));
    const animator::TRS split = animator::decompose(product);
    // Compared component by component, not by absolute dot product, because the sign of the
    // quaternion has to match as well.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(node.localRotate[c], split.rotation[c], 2e-5f);
  }
}

TEST(AnimatorPair, ClipWithoutThePairsPackChangesNothing) {
  BoneFixture f;
  AnimationClip other("o");
  f.pair->CopyFrom(&other, kNoMasks, 0);
  f.pair->CopyFrom(nullptr, kNoMasks, 0);
  EXPECT_EQ(f.Local(0), glm::vec3(0, 1, 0));
}

TEST(AnimatorPair, BlendShapeTakesTheClipsWeightCount) {
  auto weights = std::make_shared<animator::BlendShape>(5);
  animator::PairBlendShape pair(weights);
  // More weights than the target's 5, then fewer than the 8 it has by then, to cover growing and
  // shrinking.
  for (int count : {8, 3}) {
    auto source = std::make_shared<animator::BlendShape>(count);
    animator::PairBlendShape sizing(source);
    AnimationClip clip("c");
    ASSERT_TRUE(clip.AddFramesData(&sizing));
    // Re-key the clip's pack to the pair under test.
    clip.framepacks.begin()->second->pairUid = pair.uid;
    auto& values = animator::AsFrame<float>(clip.frameunits.begin()->second->currentFrame.get())->values;
    for (auto& v : values) v = 2.0f;
    pair.Additive(&clip, 0.5f, kNoMasks, 0);
    EXPECT_EQ(weights->bsCount, count);
    EXPECT_EQ(weights->bsdata, std::vector<float>(size_t(count), 1.0f));
    pair.Lerp(&clip, 0.5f, kNoMasks, 1);  // mask value 1 without a mask: nothing
    EXPECT_EQ(weights->bsdata, std::vector<float>(size_t(count), 1.0f));
    pair.CopyFrom(&clip, kNoMasks, 0);
    EXPECT_EQ(weights->bsdata, std::vector<float>(size_t(count), 2.0f));
    // Additive builds on the present weights, so they go back to 0 before the next count.
    for (auto& w : weights->bsdata) w = 0.0f;
  }
}

TEST(AnimatorPair, CameraTracksFollowTheirOwnMasks) {
  const float rest[] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 45};
  auto camera = std::make_shared<animator::Camera>(rest, 10);
  animator::PairCamera pair(camera);
  AnimationClip clip("c");
  ASSERT_TRUE(clip.AddFramesData(&pair));
  animator::AsFrame<glm::vec3>(clip.frameunits.at(pair.index_camera_position)->currentFrame.get())->values[0] = {1, 2, 3};
  animator::AsFrame<float>(clip.frameunits.at(pair.index_camera_fov_orthsize)->currentFrame.get())->values[0] = 30;
  MaskMap masks;
  // A camera track goes by its first flag even with maskor 0, unlike the bones, where maskor 0
  // sets the flags aside.
  masks[pair.index_camera_fov_orthsize] = Mask{{0}, 0};  // first flag 1 would keep it out
  masks[pair.index_camera_position] = Mask{{1}, 1};
  pair.CopyFrom(&clip, masks, 0);
  EXPECT_EQ(camera->camera_position, glm::vec3(0, 0, 5));
  EXPECT_EQ(camera->camera_fov_orthsize, 30.0f);
  // For bones the value 1 without an entry means nothing moves; here it makes no difference.
  // Position gains (0.5, 1, 1.5), and 30 + 15 gives 45.
  pair.Additive(&clip, 0.5f, kNoMasks, 1);  // no entries: every track takes part
  EXPECT_EQ(camera->camera_position, glm::vec3(0.5f, 1, 6.5f));
  EXPECT_EQ(camera->camera_fov_orthsize, 45.0f);
}

TEST(AnimatorPair, EmptyTargetIsRefused) {
  kelo::test::LogCapture log;
  animator::PairNodeTrees bones(nullptr);
  animator::PairBlendShape weights(nullptr);
  animator::PairCamera camera(nullptr);
  EXPECT_TRUE(log.Has("(PairNodeTrees) target is NULL"));
  bones.MakeIndexNameMap(std::vector<std::string>{"a"});
  AnimationClip clip("c");
  // Bone frames are sized by the names and camera frames need no count, so both register without a
  // target; the weights have no count to offer and are refused.
  EXPECT_TRUE(clip.AddFramesData(&bones));
  EXPECT_FALSE(clip.AddFramesData(&weights));
  EXPECT_TRUE(clip.AddFramesData(&camera));
  // Nothing to compare afterwards: the check is that each call returns with no target to write to.
  bones.CopyFrom(&clip, kNoMasks, 0);
  weights.Lerp(&clip, 0.5f, kNoMasks, 0);
  camera.Additive(&clip, 0.5f, kNoMasks, 0);
}

TEST(AnimatorPair, IdentifiersAndDumps) {
  auto tree = FiveBones();
  animator::PairNodeTrees pair(tree);
  EXPECT_EQ(pair.index_translate, pair.uid + 1);
  EXPECT_EQ(pair.index_scale, pair.uid + 3);
  EXPECT_FALSE(pair.CheckIndexNameMap("{\"b0\": {\"index\": 0}}"));
  pair.MakeIndexNameMap("{\"b0\": {\"index\": 0}, \"b1\": {\"index\": 1}}");
  // A text is ignored once names are set, while the vector form used above replaces them.
  pair.MakeIndexNameMap("{\"x\": {\"index\": 0}}");
  EXPECT_EQ(pair.index_name_map, (std::vector<std::string>{"b0", "b1"}));
  EXPECT_TRUE(pair.CheckIndexNameMap("{\"b1\": {\"index\": 1}}"));
  const nlohmann::json dump = pair.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(dump["Pair"]["type"], "NodeTrees");
  EXPECT_EQ(dump["index_rotate"], pair.index_rotate);
  EXPECT_EQ(dump["index_name_map"], nlohmann::json::array({"b0", "b1"}));
}

}  // namespace
