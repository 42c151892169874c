/*
 * Drives a clip mixer with hand-picked clock times and reads the blend back from its targets, a
 * single blendshape weight or one bone's matrix. A clip gets its tracks under a pair, is wrapped
 * in a unit, and the unit joins the mixer that holds that pair. Update takes an absolute time,
 * works out the step itself and writes the mixed value. The first Update sets the clock, so tests
 * of a step or a fade make one such call beforehand.
 */
#include "animator/clip_mixer/clip_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animator/animation_math/frame_kind.h"
#include "tests/core/log_capture.h"

namespace {

using animator::AnimationClip;
using animator::BlendingType;
using animator::ClipMixer;
using animator::ClipMixUnit;

// A blendshape of one weight driven through the mixer; clips hold keyframe arrays of that weight.
struct WeightMixer {
  // Members are initialised in declaration order, so weights exists before pair wraps it.
  WeightMixer() : weights(std::make_shared<animator::BlendShape>(1)), pair(std::make_shared<animator::PairBlendShape>(weights)), mixer("m") {
    mixer.AddPair(pair);
  }
  // A unit over a clip of the keyframes at `fps`.
  std::shared_ptr<ClipMixUnit> Unit(std::string name, std::vector<float> keys, bool loop, float fps = 4.0f,
                                    BlendingType blending = BlendingType::Override) {
    // The key count over fps gives the duration: four keys at the default 4 fps last one second,
    // so progress and seconds read the same.
    auto clip = std::make_shared<AnimationClip>(int(keys.size()), fps, loop, name + "_clip");
    auto track = std::make_shared<animator::FramesData<float>>(keys, int(keys.size()), 0, 0, name + "_expression", true);
    EXPECT_TRUE(clip->AddFramesData(pair.get(), {track}));
    auto unit = std::make_shared<ClipMixUnit>(name, clip, blending);
    // A uid of 0 means that the mixer refused the unit.
    EXPECT_NE(mixer.AddClipMixUnit(unit), 0u);
    return unit;
  }
  float Weight() const { return weights->bsdata.at(0); }
  std::shared_ptr<animator::BlendShape> weights;
  std::shared_ptr<animator::PairBlendShape> pair;
  ClipMixer mixer;
};

TEST(AnimatorClipMixer, FirstUpdateStepsZeroAndShowsTheFirstPlayAtOnce) {
  WeightMixer m;
  auto unit = m.Unit("a", {0, 10, 20, 30}, true);
  m.mixer.PlayClipMixUnit(unit->uid);
  EXPECT_EQ(m.mixer.GetLerpProgress(), -1.0f);
  // There is no earlier time to subtract, so the step is 0 and not 100 seconds.
  m.mixer.Update(100.0, 0, false, 0, false);
  EXPECT_EQ(m.mixer.delta_time, 0.0);
  EXPECT_EQ(unit->progress, 0.0);
  // The step is 100.25 - 100 = 0.25 s, a quarter of the one-second clip, which lands on key 1 with
  // the value 10.
  m.mixer.Update(100.25, 0, false, 0, false);
  EXPECT_DOUBLE_EQ(unit->progress, 0.25);
  EXPECT_FLOAT_EQ(m.Weight(), 10.0f);
  EXPECT_EQ(m.mixer.GetLerpProgress(), -1.0f);
  EXPECT_EQ(m.mixer.current_animation->name, "clipMixer_current_Animation_m");
  EXPECT_EQ(m.mixer.lerp_src_animation->name, "clipMixer_lerp_src_Animation_m");
}

TEST(AnimatorClipMixer, FadeReadsQuartersThenEnds) {
  WeightMixer m;
  // One key makes a constant clip, so the weight shows the fade alone: 0 from a, 8 from b.
  auto a = m.Unit("a", {0}, true);
  auto b = m.Unit("b", {8}, true);
  m.mixer.PlayClipMixUnit(a->uid);
  // Makes a current first; otherwise b would be the first play and appear without a fade.
  m.mixer.Update(0.0, 0, false, 0, false);
  m.mixer.PlayClipMixUnitByName("b");
  // The fade lasts one second: at 0.75 s the weight is 6, and at 1 s the fade is over and the
  // getter gives -1, not 1.
  const float expected[] = {0.25f, 0.5f, 0.75f, -1.0f, -1.0f};
  for (int i = 0; i < 5; ++i) {
    m.mixer.Update(0.25 * (i + 1), 0, false, 0, false);
    EXPECT_FLOAT_EQ(m.mixer.GetLerpProgress(), expected[i]) << i;
    EXPECT_FLOAT_EQ(m.Weight(), 8.0f * std::min(0.25f * float(i + 1), 1.0f)) << i;
  }
  // The fifth update came at 1.25 s, but the fade time stays at the second where the fade ended.
  EXPECT_EQ(m.mixer.lerp_time, 1.0);
  EXPECT_TRUE(m.mixer.lerp_src_animation->isEmpty());

  // An external fade position beyond 1 ends a fade at once; a negative one holds it at its start.
  m.mixer.PlayClipMixUnit(a->uid);
  // The last two arguments are an outside fade position and the switch that turns it on. -3 is
  // held to 0, so the weight is still b's 8.
  m.mixer.Update(2.0, 0, false, -3.0, true);
  EXPECT_EQ(m.mixer.GetLerpProgress(), 0.0f);
  EXPECT_FLOAT_EQ(m.Weight(), 8.0f);
  m.mixer.Update(2.1, 0, false, 1.5, true);
  EXPECT_EQ(m.mixer.GetLerpProgress(), -1.0f);
  // The field keeps the clamped position, 1.5 brought down to 1, while the getter reports that
  // nothing is fading.
  EXPECT_EQ(m.mixer.lerp_progress, 1.0);
  EXPECT_FLOAT_EQ(m.Weight(), 0.0f);
}

TEST(AnimatorClipMixer, RotationFadesHalfWay) {
  auto tree = std::make_shared<animator::NodeTrees>("{\"bone\": {\"parentname\": \"\", \"localpos\": [0, 0, 0], \"localrot\": [0, 0, 0, 1], \"localscale\": [1, 1, 1]}}");
  auto pair = std::make_shared<animator::PairNodeTrees>(tree);
  pair->MakeIndexNameMap(std::vector<std::string>{"bone"});
  ClipMixer mixer("bones");
  mixer.AddPair(pair);
  auto unitTurnedBy = [&](std::string name, float degrees) {
    auto clip = std::make_shared<AnimationClip>(1, 30.0f, true, name);
    const glm::quat r = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
    // Tracks go in as translation, rotation, scale, with one value apiece for the single bone.
    EXPECT_TRUE(clip->AddFramesData(
        pair.get(), {std::make_shared<animator::FramesData<glm::vec3>>(std::vector<glm::vec3>{glm::vec3(0)}, 1, 0, 0, "t", true),
                     std::make_shared<animator::FramesData<glm::quat>>(std::vector<glm::quat>{r}, 1, 0, 0, "r", true),
                     std::make_shared<animator::FramesData<glm::vec3>>(std::vector<glm::vec3>{glm::vec3(1)}, 1, 0, 0, "s", true)}));
    auto unit = std::make_shared<ClipMixUnit>(name, clip, BlendingType::Override);
    mixer.AddClipMixUnit(unit);
    return unit;
  };
  auto still = unitTurnedBy("still", 0);
  auto turned = unitTurnedBy("turned", 90);
  mixer.PlayClipMixUnit(still->uid);
  mixer.Update(0.0, 0, false, 0, false);
  mixer.PlayClipMixUnit(turned->uid);
  mixer.Update(0.5, 0, false, 0, false);
  const glm::mat4 local = tree->GetLocalMat_ByName("bone");
  // Column 0 of the matrix is the turned x axis, so atan2(y, x) is the angle about z. Half of a
  // one-second fade from 0 to 90 degrees gives 45.
  EXPECT_NEAR(std::atan2(local[0][1], local[0][0]), glm::radians(45.0f), 1e-5f);
}

TEST(AnimatorClipMixer, UnitClockAndSpeeds) {
  WeightMixer m;
  auto once = m.Unit("once", {0, 10, 20, 30}, false);
  m.mixer.Update(0.0, 0, false, 0, false);  // falls back to the only unit
  EXPECT_EQ(m.mixer.currentClipMixUnitUID, once->uid);
  // The one-second clip does not loop, so 1.5 s ends it and the weight holds the last key.
  m.mixer.Update(1.5, 0, false, 0, false);
  EXPECT_TRUE(once->progressend);
  EXPECT_FLOAT_EQ(m.Weight(), 30.0f);

  // Steps that go back or are not numbers leave the unit where it is.
  const double before = once->progress;
  m.mixer.Update(0.5, 0, false, 0, false);
  m.mixer.Update(NAN, 0, false, 0, false);
  EXPECT_EQ(once->progress, before);

  auto threeSeconds = std::make_shared<ClipMixUnit>("three", std::make_shared<AnimationClip>(90, 30.0f, true, "c"),
                                                    BlendingType::Override);
  // Outside a mixer the time reads as 1. Once added, it is 90 / 30 = 3 s divided by the product of
  // both speeds, 2 * 0.5 = 1.
  EXPECT_EQ(threeSeconds->GetScaledAnimTime(), 1.0f);
  m.mixer.AddClipMixUnit(threeSeconds);
  m.mixer.SetSpeed(2.0f);
  threeSeconds->SetSpeed(0.5f);
  EXPECT_FLOAT_EQ(threeSeconds->GetScaledAnimTime(), 3.0f);
  m.mixer.SetSpeed(-1.0f);
  m.mixer.SetLerpDuration(-1.0f);
  EXPECT_EQ(m.mixer.GetSpeed(), 0.0f);
  EXPECT_EQ(m.mixer.lerp_duration_fixed, 0.0);

  // A clip of no duration never moves.
  auto empty = std::make_shared<ClipMixUnit>("empty", std::make_shared<AnimationClip>(0, 30.0f, true, "e"),
                                             BlendingType::Override);
  empty->Update(0.5);
  EXPECT_EQ(empty->progress, 0.0);
}

TEST(AnimatorClipMixer, LongLoopsKeepTheirFraction) {
  WeightMixer m;
  std::vector<float> keys;
  for (int k = 0; k < 30; ++k) keys.push_back(float(k));
  auto loop = m.Unit("loop", keys, true, 30.0f);
  // The fraction 0.3 of 30 keys is key 9. A float could not carry it: near 1.2 million its steps
  // are 0.125, so 0.3 would become 0.25 and the value 7.5.
  loop->UpdateByProgress(1234567.3);
  EXPECT_NEAR(animator::AsFrame<float>(loop->animation->frameunits.begin()->second->currentFrame.get())->values[0], 9.0f,
              1e-3f);
  EXPECT_DOUBLE_EQ(loop->progress, 1234567.3);
}

TEST(AnimatorClipMixer, UnitsAndPairsRegistry) {
  WeightMixer m;
  auto a = m.Unit("a", {0}, true);
  {
    kelo::test::LogCapture log;
    auto twin = std::make_shared<ClipMixUnit>("a", a->animation, BlendingType::Override);
    EXPECT_EQ(m.mixer.AddClipMixUnit(twin), 0u);
    EXPECT_TRUE(log.Has("(AddClipMixUnit) DO NOT ADD SAME NAME STATE, NAME = a"));
    EXPECT_EQ(m.mixer.AddPair(m.pair), 0u);
    EXPECT_TRUE(log.Has("is already exist,AddPair failed"));
    ClipMixer other("other");
    // The unit still belongs to m.mixer, and a unit has one mixer at a time.
    EXPECT_EQ(other.AddClipMixUnit(a), 0u);
    EXPECT_TRUE(log.Has("This ClipMixUnit belong to another ClipMixer!!!"));
    EXPECT_FALSE(m.mixer.RemoveClipMixUnit(12345678));
    EXPECT_TRUE(log.Has("(RemoveClipMixUnit) CAN NOT FIND ClipMixUnits UID = 12345678"));
  }
  EXPECT_EQ(m.mixer.GetClipMixUnitByName("a").lock(), a);
  EXPECT_TRUE(m.mixer.RemoveClipMixUnitByName("a"));
  EXPECT_EQ(a->GetClipMixer(), nullptr);

  // A mixer that goes releases its units.
  auto kept = std::make_shared<ClipMixUnit>("kept", a->animation, BlendingType::Override);
  {
    // The unit outlives this block through its shared pointer, so the mixer's destructor has to
    // clear the unit's pointer back to it, or that pointer would dangle.
    ClipMixer gone("gone");
    ASSERT_NE(gone.AddClipMixUnit(kept), 0u);
  }
  EXPECT_EQ(kept->GetClipMixer(), nullptr);
  EXPECT_NE(m.mixer.AddClipMixUnit(kept), 0u);

  // Removing a pair takes its tracks out of the unit clips and the working clips.
  m.mixer.Update(0.0, 0, false, 0, false);
  EXPECT_FALSE(m.mixer.current_animation->isEmpty());
  EXPECT_TRUE(m.mixer.RemovePairByUID(m.pair->uid));
  EXPECT_TRUE(m.mixer.current_animation->isEmpty());
  // The unit's own clip is edited, not a copy, so another unit sharing that clip loses the tracks
  // too.
  EXPECT_TRUE(kept->animation->isEmpty());
  EXPECT_FALSE(m.mixer.RemovePairByUID(m.pair->uid));
}

TEST(AnimatorClipMixer, ResetRebasesTheClock) {
  WeightMixer m;
  auto a = m.Unit("a", {0, 10, 20, 30}, true);
  m.mixer.Update(5.0, 0, false, 0, false);
  m.mixer.Update(5.5, 0, false, 0, false);
  m.mixer.Reset();
  EXPECT_EQ(a->progress, 0.0);
  // Reset also drops the last time seen, so 50.0 starts the clock anew; otherwise this would be a
  // step of 44.5 s.
  m.mixer.Update(50.0, 0, false, 0, false);
  EXPECT_EQ(a->progress, 0.0);
  const nlohmann::json dump = m.mixer.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(dump["name"], "m");
  EXPECT_TRUE(dump.contains("clipMixUnits[" + std::to_string(a->uid) + "]"));
  EXPECT_EQ(dump["clipMixUnits[" + std::to_string(a->uid) + "]"]["clipMixer name"], "m");
  // The document supplies the allocator of the dump, so it must outlive the returned value.
  rapidjson::Document document;
  EXPECT_TRUE(m.mixer.PrintSelf(document, animator::DetailLevel::None).HasMember("current_animation"));
}

}  // namespace
