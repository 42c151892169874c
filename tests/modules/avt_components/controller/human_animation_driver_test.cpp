#include <gtest/gtest.h>

#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

// The length of `gestures` is the part the tests vary: two entries make a usable record, one makes
// the driver reject it.
nlohmann::json TrackedHuman(std::vector<int> gestures) {
  return {{"rect", {1, 1, 3, 2}}, {"track_id", 0},  {"human_state", 1}, {"scene_state", 1},
          {"global_rts", std::vector<float>(8, 0.5f)}, {"gesture_types", gestures},
          {"pof_contacts", {0, 1, 0, 1}}};
}

class BodyDriverTest : public TrackingTest {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    ASSERT_TRUE(State().retargeter.Ready());
    State().enable_human_anim_driver = true;
  }
  // What the driver asked of the stand-in during one frame.
  int Frame(const std::string& call) {
    // The trace is cleared before the driver runs, not after, so a test can still count other
    // calls of the same frame once this returns.
    VKAITEST_ClearTrace();
    Manager().ProcessHumanAnimationDriver();
    return CountCalls(call);
  }
  void ExpectReset() {
    EXPECT_EQ(State().body_tracked, 0);
    EXPECT_TRUE(State().body_pose_data.empty());
    EXPECT_EQ(State().gesture_types, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(State().human_matrix, glm::mat4(1.0f));
  }
};

TEST_F(BodyDriverTest, TheFieldOfViewIsSentOncePerEnabling) {
  Humans({TrackedHuman({3, 4})});
  {
    LogCapture log;
    EXPECT_EQ(Frame("VKAI_HumanProcessorSetFov"), 0);
    EXPECT_TRUE(log.Has("HumanProcessor is not enabled under human_processor_type(HumanProcessor)! Do nothing!"));
    ExpectReset();
  }
  ASSERT_TRUE(SetParam("enable_human_processor", "1"));
  EXPECT_EQ(Frame("VKAI_HumanProcessorSetFov"), 1);
  EXPECT_EQ(Frame("VKAI_HumanProcessorSetFov"), 0);
  // No driver frame runs between switching off and on, so the resend has to come from the
  // parameter change itself, not from a frame that saw the processor disabled.
  ASSERT_TRUE(SetParam("enable_human_processor", "0"));
  ASSERT_TRUE(SetParam("enable_human_processor", "1"));
  EXPECT_EQ(Frame("VKAI_HumanProcessorSetFov"), 1);
}

TEST_F(BodyDriverTest, ATrackedBodyIsRetargetedAndABadOneResetsTheOutputs) {
  ASSERT_TRUE(SetParam("enable_human_processor", "1"));
  Humans({TrackedHuman({3, 4})});
  EXPECT_EQ(Frame("VKAI_HumanRetargeterProcess2Result"), 1);
  EXPECT_EQ(State().body_tracked, 1);
  EXPECT_EQ(State().gesture_types, (std::vector<int32_t>{3, 4}));

  // The frame before left a tracked body with gestures 3 and 4, so the reset checked below has
  // real values to clear.
  Humans({TrackedHuman({3})});
  LogCapture log;
  EXPECT_EQ(Frame("VKAI_HumanRetargeterProcess2Result"), 0);
  EXPECT_TRUE(log.Has("VKAI HumanProcessorGet3DResult: gesture_type size = 1 is invalid")) << log.text();
  ExpectReset();
  // The track ids in use are reported every frame, also when none is.
  EXPECT_EQ(CountCalls("VKAI_HumanRetargeterCheckValidTrackIds"), 1);
}

TEST_F(BodyDriverTest, WithoutARetargeterTheBodyStaysUntracked) {
  State().retargeter.Release();
  // Set by hand so that the first pass shows the driver clearing the flag; the second pass shows
  // that the warning is repeated each frame.
  State().body_tracked = 1;
  for (int frame = 0; frame < 2; ++frame) {
    LogCapture log;
    Manager().ProcessHumanAnimationDriver();
    EXPECT_TRUE(log.Has("The rigging retargeter is not inited! Disable the human anim driver ability!"));
    ExpectReset();
  }
}

TEST_F(BodyDriverTest, AnUnreadyBVHInputLeavesTheBodyUntracked) {
  State().human_processor_type = 1;
  struct Case {
    bool enabled;
    const char* warning;
  };
  // The cases build on each other: the first stops at the enabled check, the second passes it and
  // stops for want of a skeleton and mapping.
  const Case cases[] = {{false, "RiggingBVHInputProcessor hasn't been enabled! Do nothing!"},
                        {true, "RiggingBVHInputProcessor hasn't been configed(Set bvh header and retarget mapping)! "
                               "Do nothing!"}};
  for (const Case& c : cases) {
    Scene()->bvh_input_processor.enabled = c.enabled;
    LogCapture log;
    EXPECT_EQ(Frame("VKAI_HumanRetargeterProcess2Result"), 0);
    EXPECT_TRUE(log.Has(c.warning)) << log.text();
    ExpectReset();
  }
}

TEST_F(BodyDriverTest, BVHInputDrivesTheBodyOnceAFrameWasFed) {
  State().human_processor_type = 1;
  Controller::Rigging::BVHInputProcessor& bvh = Scene()->bvh_input_processor;
  bvh.enabled = true;
  ASSERT_TRUE(bvh.SetSourceSkeleton(FixtureBytes("bvh/body.bvh")));
  ASSERT_TRUE(bvh.SetSourceRetargetMapping(FixtureBytes("bvh/body_mapping.json")));
  // Configured, nothing fed yet: untracked, and no warning.
  {
    LogCapture log;
    EXPECT_EQ(Frame("VKAI_HumanRetargeterProcess2Result"), 0);
    EXPECT_FALSE(log.Has("RiggingBVHInputProcessor"));
    ExpectReset();
  }
  // The frame's length is read from frame_size after the skeleton is set; an all-zero pose is
  // enough to count as tracked.
  bvh.FeedMotionFrame(std::vector<float>(size_t(bvh.frame_size), 0.0f));
  EXPECT_EQ(Frame("VKAI_HumanRetargeterProcess2Result"), 1);
  EXPECT_EQ(State().body_tracked, 1);
  EXPECT_EQ(State().gesture_types, (std::vector<int32_t>{0, 0}));
}

}  // namespace
}  // namespace kelo::test
