#include "animator/animation/pair.h"

#include <gtest/gtest.h>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animation_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::AnimationClip;
using animator::Mask;
using animator::MaskMap;

const MaskMap kNoMasks;

// Five bones, each a child of the one before and turned 90 degrees about z, resting at (0, 1, 0).
std::shared_ptr<animator::NodeTrees> FiveBones() {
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
  std::shared_ptr<animator::NodeTrees> tree;
  std::shared_ptr<animator::PairNodeTrees> pair;
  AnimationClip clip;
};

TEST(AnimatorPair, BoneMaskSelectsByPosition) {
  BoneFixture f;
  MaskMap masks;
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
  EXPECT_NEAR(glm::length(g.Local(3) - glm::vec3(1, 1, 0)), 0.0f, 1e-5f);
  g.pair->Additive(&g.clip, 0.00005f, kNoMasks, 0);
  EXPECT_NEAR(glm::length(g.Local(3) - glm::vec3(1, 1, 0)), 0.0f, 1e-5f);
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
  masks[pair.index_camera_fov_orthsize] = Mask{{0}, 0};  // first flag 1 would keep it out
  masks[pair.index_camera_position] = Mask{{1}, 1};
  pair.CopyFrom(&clip, masks, 0);
  EXPECT_EQ(camera->camera_position, glm::vec3(0, 0, 5));
  EXPECT_EQ(camera->camera_fov_orthsize, 30.0f);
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
  EXPECT_TRUE(clip.AddFramesData(&bones));
  EXPECT_FALSE(clip.AddFramesData(&weights));
  EXPECT_TRUE(clip.AddFramesData(&camera));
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
  pair.MakeIndexNameMap("{\"x\": {\"index\": 0}}");
  EXPECT_EQ(pair.index_name_map, (std::vector<std::string>{"b0", "b1"}));
  EXPECT_TRUE(pair.CheckIndexNameMap("{\"b1\": {\"index\": 1}}"));
  const nlohmann::json dump = pair.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(dump["Pair"]["type"], "NodeTrees");
  EXPECT_EQ(dump["index_rotate"], pair.index_rotate);
  EXPECT_EQ(dump["index_name_map"], nlohmann::json::array({"b0", "b1"}));
}

}  // namespace
