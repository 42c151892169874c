/*
 * Runs a clip mixer over a single blendshape weight and reads the weight back after each update,
 * so playback, cross-fades and externally set progress all show up as plain numbers. The host
 * passes absolute times, and the mixer works from the difference between two updates. Units are
 * built directly on the mixer object, while playing, updating and deleting them go through the
 * handle functions. The last test needs no mixer, as it checks what each function returns and logs
 * for handle 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animator/animation_math/animation_clip.h"
#include "animator/api/animator_registries.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "core/api/kelo_animator_api.h"
#include "tests/animator/api/api_dump_json.h"
#include "tests/core/log_capture.h"

namespace {

// A mixer over one blendshape weight, its units keyframing that weight at 4 frames a second.
class ClipMixerApiTest : public ::testing::Test {
 protected:
  // The pair ties the mixer to the weight, so both must exist first.
  void SetUp() override {
    mixer = CreateClipMixer();
    weights = CreateBlendShape(1);
    pair = CreateBlendShapeAnimPairClipMixer(mixer, weights);
    ASSERT_NE(pair, 0u);
  }
  void TearDown() override {
    DeleteClipMixer(mixer);
    DeleteBlendShape(weights);
  }
  animator::ClipMixer& Mixer() { return *animator::clipMixers().at(mixer); }
  // Keys are a quarter second apart, so four of them make a one-second clip and progress 0.25
  // lands on the second key. A failed ASSERT here leaves only this helper, not the calling test.
  void Unit(std::string const& name, std::vector<float> const& keys, bool loop) {
    auto target = Mixer().GetPairByUID(pair).lock();
    const int frames = static_cast<int>(keys.size());
    auto clip = std::make_shared<animator::AnimationClip>(frames, 4.0f, loop, name + "_clip");
    auto track = std::make_shared<animator::FramesData<float>>(keys, frames, 0, 0, name + "_expression", true);
    ASSERT_TRUE(clip->AddFramesData(target.get(), {track}));
    ASSERT_NE(Mixer().AddClipMixUnit(std::make_shared<animator::ClipMixUnit>(name, clip, animator::BlendingType::Override)),
              0u);
  }
  // Starts at -1 so that a copy that wrote nothing cannot pass for a weight of 0.
  float Weight() {
    float w = -1.0f;
    EXPECT_EQ(CopyBlendShapeToMemory(weights, &w, 1), 1);
    return w;
  }

  unsigned int mixer = 0;
  unsigned int weights = 0;
  unsigned int pair = 0;
};

TEST_F(ClipMixerApiTest, FirstUpdateMovesNothingThenFadeReadsQuarters) {
  Unit("a", {0, 10, 20, 30}, true);
  Unit("b", {8}, true);
  EXPECT_EQ(PlayClipMixUnitClipMixer(mixer, "a"), 1);
  // The first time only sets the starting point: 50.0 is not taken as 50 seconds of playback.
  EXPECT_EQ(UpdateClipMixer(mixer, 50.0, 0, false, 0, false), 1);
  EXPECT_EQ(GetClipMixUnitProgress(mixer, "a"), 0.0f);
  EXPECT_EQ(Weight(), 0.0f);
  EXPECT_EQ(UpdateClipMixer(mixer, 50.25, 0, false, 0, false), 1);
  EXPECT_FLOAT_EQ(GetClipMixUnitProgress(mixer, "a"), 0.25f);
  EXPECT_FLOAT_EQ(Weight(), 10.0f);

  EXPECT_EQ(SetMixUnitLoop(mixer, "b", 1), 1);
  EXPECT_EQ(PlayClipMixUnitClipMixer(mixer, "b"), 1);
  EXPECT_EQ(PlayClipMixUnitClipMixer(mixer, "none"), 1);
  // The fade takes one second here, so each quarter-second update adds 0.25; at the fourth it is
  // over and -1 stands for no fade. Asking for the unknown unit just before did not disturb it.
  const float expected[] = {0.25f, 0.5f, 0.75f, -1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(UpdateClipMixer(mixer, 50.25 + 0.25 * (i + 1), 0, false, 0, false), 1);
    EXPECT_FLOAT_EQ(GetLerpProgressClipMixer(mixer), expected[i]) << i;
  }
  EXPECT_FLOAT_EQ(Weight(), 8.0f);
  EXPECT_EQ(UpdateClipMixer(mixer, std::nan(""), 0, false, 0, false), 0);

  // A duration of 0 switches at once.
  EXPECT_EQ(SetLerpDurationClipMixer(mixer, -2.0f), 1);
  EXPECT_EQ(Mixer().lerp_duration_fixed, 0.0);
  EXPECT_EQ(PlayClipMixUnitClipMixer(mixer, "a"), 1);
  EXPECT_EQ(GetLerpProgressClipMixer(mixer), -1.0f);
  // The last accepted time was 51.25, so 0.75 seconds pass: the NaN update did not move the clock,
  // and "a" began again from 0. Progress 0.75 is the fourth key, 30.
  EXPECT_EQ(UpdateClipMixer(mixer, 52.0, 0, false, 0, false), 1);
  EXPECT_FLOAT_EQ(GetClipMixUnitProgress(mixer, "a"), 0.75f);
  EXPECT_FLOAT_EQ(Weight(), 30.0f);
}

TEST_F(ClipMixerApiTest, ExternalProgressPastTheEndShowsTheEndPose) {
  Unit("once", {0, 10, 20, 30}, false);
  // The position comes from the caller, and no play call was needed. Progress keeps the raw 1.5
  // while the sampled pose stops at the last key.
  EXPECT_EQ(UpdateClipMixer(mixer, 1.0, 1.5, true, 0, false), 1);
  EXPECT_FLOAT_EQ(GetClipMixUnitProgress(mixer, "once"), 1.5f);
  EXPECT_TRUE(Mixer().clipMixUnits.begin()->second->progressend);
  EXPECT_NEAR(Weight(), 30.0f, 0.01f);
  // A negative external position is not sampled outside the clip.
  EXPECT_EQ(UpdateClipMixer(mixer, 1.1, -0.5, true, 0, false), 1);
  EXPECT_FLOAT_EQ(Weight(), 0.0f);
  EXPECT_EQ(PauseClipMixer(mixer), 1);
  EXPECT_EQ(ResetClipMixer(mixer), 1);
  // Resetting does not lift the pause.
  EXPECT_TRUE(Mixer().pausemark);

  // An unknown unit reads like one at its start, so the value alone cannot tell them apart.
  EXPECT_EQ(GetClipMixUnitProgress(mixer, "none"), 0.0f);
  EXPECT_EQ(SetMixUnitLoop(mixer, "none", 1), 0);
  EXPECT_FALSE(DeleteClipMixUnit(mixer, "none"));
  EXPECT_TRUE(DeleteClipMixUnit(mixer, "once"));
  EXPECT_FALSE(DeleteClipMixUnit(mixer, "once"));
}

TEST_F(ClipMixerApiTest, PrintListsTheMixerThenEachPairTarget) {
  kelo::test::LogCapture log;
  const float eye[] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 60};
  const unsigned int cam = CreateCamera(eye, 10);
  ASSERT_NE(CreateCameraAnimPairClipMixer(mixer, cam), 0u);
  EXPECT_EQ(PrintClipMixer(mixer, 1), 1);
  const auto dump = kelo::test::DumpJson(log.text(), "PrintClipMixer");
  ASSERT_TRUE(dump.is_object()) << log.text();
  ASSERT_EQ(dump.size(), 3u);
  EXPECT_EQ(dump.begin().key(), "ClipMixer");
  EXPECT_EQ(dump["ClipMixer"]["Base"]["uid"].get<std::string>(), std::to_string(mixer));
  EXPECT_EQ(dump["blendShape"]["bsCount"], 1);
  // The tenth float of the camera array comes back here.
  EXPECT_EQ(dump["camera"]["camera_fov_orthsize"], 60.0);
  DeleteCamera(cam);
}

TEST(ClipMixerApi, UnknownHandlesLogTheirLine) {
  kelo::test::LogCapture log;
  // Results are held as double so that int, bool and float returns share one column. The fade
  // query fails with -1, the same value it gives when no fade runs, so there only the log line
  // shows the failure.
  const struct {
    const char* name;
    double result;
    double failure;
  } calls[] = {
      {"DeleteClipMixer", double(DeleteClipMixer(0)), 0},
      {"PrintClipMixer", double(PrintClipMixer(0, 1)), 0},
      {"UpdateClipMixer", double(UpdateClipMixer(0, 1, 0, false, 0, false)), 0},
      {"PauseClipMixer", double(PauseClipMixer(0)), 0},
      {"ResetClipMixer", double(ResetClipMixer(0)), 0},
      {"PlayClipMixUnitClipMixer", double(PlayClipMixUnitClipMixer(0, "a")), 0},
      {"SetLerpDurationClipMixer", double(SetLerpDurationClipMixer(0, 1)), 0},
      {"GetLerpProgressClipMixer", double(GetLerpProgressClipMixer(0)), -1},
      {"DeleteClipMixUnit", double(DeleteClipMixUnit(0, "a")), 0},
      {"GetClipMixUnitProgress", double(GetClipMixUnitProgress(0, "a")), 0},
      {"SetMixUnitLoop", double(SetMixUnitLoop(0, "a", 1)), 0},
  };
  for (auto const& call : calls) {
    EXPECT_EQ(call.result, call.failure) << call.name;
    EXPECT_TRUE(log.Has("(" + std::string(call.name) + ") can not find clipMixers UID=0")) << call.name;
  }
}

}  // namespace
