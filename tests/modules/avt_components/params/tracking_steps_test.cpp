// The face- and body-tracking steps on a resolved instance or scene, called as a host that links
// the C++ symbols calls them: each does its operation's work for a good argument and refuses what
// it cannot apply (no target, an instance whose library retargeter is gone, a BVH header, mapping
// or frame the scene's BVH input cannot take), changing nothing then.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <memory>
#include <vector>

#include "modules/avt_components/params/body_tracking.h"
#include "modules/avt_components/params/face_tracking.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

using InstancePtr = std::shared_ptr<Controller::Instance>;
using ScenePtr = std::shared_ptr<Controller::SceneParams>;

class TrackingSteps : public TrackingTest {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    // A second instance whose library retargeter is gone: every retargeter setting is refused.
    const uint32_t bare = Manager().CreateInstance(Scene()->handle);
    ASSERT_NE(bare, 0u);
    bare_ = Scene()->instances.at(bare);
    bare_->state->retargeter.Release();
    // A second scene, which never had a BVH header.
    other_scene_ = Manager().m_scenes.at(Manager().CreateScene());
    ASSERT_TRUE(other_scene_);
  }
  void TearDown() override {
    bare_.reset();
    other_scene_.reset();
    TrackingTest::TearDown();
  }
  static int Calls(const char* name) { return CountCalls(name); }

  InstancePtr bare_;
  ScenePtr other_scene_;
};

std::vector<float> Zeros(int n) { return std::vector<float>(size_t(n > 0 ? n : 0), 0.0f); }
// Every channel at 20: each joint moved and turned by 20 degrees about each axis.
std::vector<float> Turned(int n) { return std::vector<float>(size_t(n > 0 ? n : 0), 20.0f); }

TEST_F(TrackingSteps, EachDoesItsOperationsWorkAndRefusesWhatItCannotApply) {
  const std::vector<char> header = FixtureBytes("bvh/body.bvh"), mapping = FixtureBytes("bvh/body_mapping.json");
  const std::vector<char> config = Chars("{\"limits\": []}");
  auto& bvh = Scene()->bvh_input_processor;
  auto& state = State();
  const InstancePtr none;
  std::vector<float> rest;
  struct Case {
    const char* step;
    std::function<bool()> refused, good, seen;
  };
  // In this order: the BVH cases build on the ones before them.
  const Case cases[] = {
      {"SetInstanceFaceProcessorType_Impl", [&] { return Controller::SetInstanceFaceProcessorType_Impl(none, 2); },
       [&] { return Controller::SetInstanceFaceProcessorType_Impl(Current(), 2); },
       [&] { return state.face_processor_type == 2; }},
      {"SetInstanceEnableHumanAnimDriver_Impl",
       [&] { return Controller::SetInstanceEnableHumanAnimDriver_Impl(none, true); },
       [&] { return Controller::SetInstanceEnableHumanAnimDriver_Impl(Current(), true); },
       [&] { return state.enable_human_anim_driver; }},
      {"SetInstanceRiggingRetargeterFixModeTransScale_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterFixModeTransScale_Impl(bare_, 1, 2, 3); },
       [&] { return Controller::SetInstanceRiggingRetargeterFixModeTransScale_Impl(Current(), 1, 2, 3); },
       [&] { return Calls("VKAI_HumanRetargeterSetFixModeTransScale") == 1; }},
      {"SetInstanceRiggingRetargeterTwistInfo_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterTwistInfo_Impl(bare_, config); },
       [&] { return Controller::SetInstanceRiggingRetargeterTwistInfo_Impl(Current(), config); },
       [&] { return Calls("VKAI_HumanRetargeterSetTwistInfo") == 1; }},
      {"SetInstanceRiggingRetargeterMapping_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterMapping_Impl(bare_, config); },
       [&] { return Controller::SetInstanceRiggingRetargeterMapping_Impl(Current(), config); },
       [&] { return Calls("VKAI_HumanRetargeterSetRetargetConfig") == 1; }},
      {"SetInstanceRiggingRetargeterUseCollision_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterUseCollision_Impl(bare_, true); },
       [&] { return Controller::SetInstanceRiggingRetargeterUseCollision_Impl(Current(), true); },
       [&] { return Calls("VKAI_HumanRetargeterSetUseCollision") == 1; }},
      // Kept for the next reconfiguration, which then has something to take.
      {"SetInstanceRiggingRetargeterCollisionConfig_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterCollisionConfig_Impl(bare_, config); },
       [&] { return Controller::SetInstanceRiggingRetargeterCollisionConfig_Impl(Current(), config); },
       [&] { return state.retargeter.UpdateConifig(); }},
      {"SetInstanceRiggingRetargeterUseEulerLimits_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterUseEulerLimits_Impl(bare_, true); },
       [&] { return Controller::SetInstanceRiggingRetargeterUseEulerLimits_Impl(Current(), true); },
       [&] { return Calls("VKAI_HumanRetargeterSetUseEulerLimits") == 1; }},
      {"SetInstanceRiggingRetargeterEulerLimitConfig_Impl",
       [&] { return Controller::SetInstanceRiggingRetargeterEulerLimitConfig_Impl(bare_, config); },
       [&] { return Controller::SetInstanceRiggingRetargeterEulerLimitConfig_Impl(Current(), config); },
       [&] { return Calls("VKAI_HumanRetargeterSetEulerLimitConfig") == 1; }},
      {"EnableRiggingBVHInputProcessor_Impl", [&] { return Controller::EnableRiggingBVHInputProcessor_Impl({}, true); },
       [&] { return Controller::EnableRiggingBVHInputProcessor_Impl(Scene(), true); }, [&] { return bvh.enabled; }},
      {"SetRiggingBVHInputProcessorBVHHeader_Impl",
       [&] { return Controller::SetRiggingBVHInputProcessorBVHHeader_Impl(Scene(), Chars("HIERARCHY")); },
       [&] { return Controller::SetRiggingBVHInputProcessorBVHHeader_Impl(Scene(), header); },
       [&] { return bvh.source_skeleton != nullptr && bvh.frame_size > 0; }},
      // A scene without a header has no skeleton to map.
      {"SetRiggingBVHInputProcessorRetargetMapping_Impl",
       [&] { return Controller::SetRiggingBVHInputProcessorRetargetMapping_Impl(other_scene_, mapping); },
       [&] { return Controller::SetRiggingBVHInputProcessorRetargetMapping_Impl(Scene(), mapping); },
       [&] { return bvh.source_mapping_ready; }},
      // A frame of the wrong count leaves the pose at rest; a frame that turns every joint moves it.
      {"FeedRiggingBVHInputProcessorMotionFrame_Impl",
       [&] {
         const bool taken =
             Controller::FeedRiggingBVHInputProcessorMotionFrame_Impl(Scene(), Turned(bvh.frame_size - 1));
         bvh.GetResults(rest);
         return taken;
       },
       [&] { return Controller::FeedRiggingBVHInputProcessorMotionFrame_Impl(Scene(), Turned(bvh.frame_size)); },
       [&] {
         std::vector<float> pose;
         bvh.GetResults(pose);
         return !pose.empty() && pose != rest;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    VKAITEST_ClearTrace();
    EXPECT_FALSE(c.refused());
    EXPECT_FALSE(c.seen());
    EXPECT_TRUE(c.good());
    EXPECT_TRUE(c.seen());
  }
}

// The host's operation by handle applies both parts of a BVH configuration, in order: a header
// the processor refuses leaves the skeleton it had, and the mapping then applies to that one.
TEST_F(TrackingSteps, ARefusedBVHHeaderStillTakesItsMappingForThePreviousSkeleton) {
  const std::string header = ReadFixture("bvh/body.bvh"), mapping = ReadFixture("bvh/body_mapping.json");
  ASSERT_TRUE(SetParam("set_rigging_bvhinput_bvh_header", nlohmann::json(header).dump()));
  auto& bvh = Scene()->bvh_input_processor;
  ASSERT_FALSE(bvh.source_mapping_ready);
  const int scene = static_cast<int>(Scene()->handle);
  EXPECT_EQ(vkRiggingBVHInputProcessorSetConfig(scene, "HIERARCHY", 9, mapping.data(), int(mapping.size())), 0);
  EXPECT_TRUE(bvh.source_mapping_ready);
  ASSERT_EQ(vkEnableRiggingBVHInputProcessor(scene, true), 1);
  const std::vector<float> frame = Zeros(bvh.frame_size);
  EXPECT_EQ(vkRiggingBVHInputProcessorFeedMotionFrame(scene, frame.data(), int(frame.size())), 1);
}

// The retargeter's scale and a BVH motion frame take finite numbers within 1e18 only, through the
// host's operations and the controller keys alike; a good one still applies.
TEST_F(TrackingSteps, TheRetargeterScaleAndAMotionFrameRefuseNumbersThatAreNotUsable) {
  const std::string header = ReadFixture("bvh/body.bvh"), mapping = ReadFixture("bvh/body_mapping.json");
  const int scene = static_cast<int>(Scene()->handle), instance = static_cast<int>(CurrentEntity());
  ASSERT_EQ(vkRiggingBVHInputProcessorSetConfig(scene, header.data(), int(header.size()), mapping.data(),
                                                int(mapping.size())),
            1);
  ASSERT_EQ(vkEnableRiggingBVHInputProcessor(scene, true), 1);
  auto& bvh = Scene()->bvh_input_processor;
  const auto frame = [&](float x) {
    std::vector<float> channels = Zeros(bvh.frame_size);
    channels.back() = x;
    return channels;
  };
  // A number as script text.
  const auto js = [](float v) {
    return std::isnan(v) ? std::string("NaN") : std::isinf(v) ? std::string("Infinity") : std::to_string(v);
  };
  struct Case {
    const char* setter;
    std::function<bool(float)> set;
  };
  const Case cases[] = {
      {"vkSetInstanceRiggingRetargeterAvatarFixModeTransScale",
       [&](float x) { return vkSetInstanceRiggingRetargeterAvatarFixModeTransScale(instance, 1, x, 1) == 1; }},
      {"set_rigging_retargeter_avatar_fix_mode_trans_scale",
       [&](float x) {
         return SetParam("set_rigging_retargeter_avatar_fix_mode_trans_scale", "[1, 1, " + js(x) + "]");
       }},
      {"vkRiggingBVHInputProcessorFeedMotionFrame",
       [&](float x) {
         const std::vector<float> channels = frame(x);
         return vkRiggingBVHInputProcessorFeedMotionFrame(scene, channels.data(), int(channels.size())) == 1;
       }},
      {"feed_rigging_bvhinput_motion_data",
       [&](float x) {
         std::string list = "[";
         for (float v : frame(x)) list += (list.size() > 1 ? ", " : "") + js(v);
         return SetParam("feed_rigging_bvhinput_motion_data", list + "]");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
      VKAITEST_ClearTrace();
      LogCapture log;
      EXPECT_FALSE(c.set(bad)) << bad;
      EXPECT_EQ(log.Count(std::string(c.setter) + ": refused"), 1u) << log.text();
      EXPECT_EQ(Calls("VKAI_HumanRetargeterSetFixModeTransScale"), 0);
    }
    EXPECT_TRUE(c.set(2.0f));
  }
}

}  // namespace
}  // namespace kelo::test
