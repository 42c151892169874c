// Face count, detection periods and the tongue switch as they reach the AI wrapper and the
// stand-in face processor; the two retired switches change nothing.
#include <gtest/gtest.h>

#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_query_api.h"
#include "tests/core/log_capture.h"
#include "tests/core/settings/settings_support.h"

namespace kelo::test {
namespace {

class TrackingSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTrackingState();
    VKAITEST_ClearTrace();
  }
  void TearDown() override { ResetTrackingState(); }

  // A face processor that has run once, so tasks queued before it (camera-change resets) are done.
  static void LoadFaces() {
    std::vector<uint8_t> bundle = FaceBundleBytes(1);
    ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(256, bundle));
    Track();
    VKAITEST_ClearTrace();
  }
  // One tracking call: the face processor's queued settings run at its start.
  static void Track() {
    TaggedImage image;
    vkTrackFace(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height);
  }
  static std::vector<std::string> MaxFaceCalls() {
    std::vector<std::string> calls = CallsLike({"VKAI_FaceProcessorReset", "VKAI_FaceProcessorSetMaxFaces"});
    std::erase_if(calls, [](const std::string& c) { return c.rfind("VKAI_FaceProcessorResetModules", 0) == 0; });
    return calls;
  }
  static std::vector<std::string> PeriodCalls() { return CallsLike({"VKAI_FaceProcessorSetDetectEvery"}); }
};

TEST_F(TrackingSettingsTest, MaxFacesAcceptsOneToTen) {
  for (int n : {0, -1, 11, 1000}) {
    LogCapture log;
    EXPECT_EQ(vkSetMaxFaces(n), 0) << n;
    EXPECT_TRUE(log.Has("bad parameter for vkSetMaxFaces: " + std::to_string(n))) << n;
    EXPECT_EQ(VkAIWrapper::Instance().GetMaxFace(), 1) << n;
  }
  for (int n : {10, 2, 1}) {
    LogCapture log;
    EXPECT_EQ(vkSetMaxFaces(n), n);
    EXPECT_TRUE(log.Has("vkSetMaxFaces call"));
    EXPECT_EQ(VkAIWrapper::Instance().GetMaxFace(), n);
  }
}

TEST_F(TrackingSettingsTest, AChangedMaxFacesResetsTheFaceProcessorOnce) {
  LoadFaces();
  EXPECT_EQ(vkSetMaxFaces(1), 1);  // unchanged: nothing queued
  Track();
  EXPECT_TRUE(MaxFaceCalls().empty());
  EXPECT_EQ(vkSetMaxFaces(4), 4);
  EXPECT_EQ(vkSetMaxFaces(4), 4);
  Track();
  EXPECT_EQ(MaxFaceCalls(), (std::vector<std::string>{"VKAI_FaceProcessorReset()", "VKAI_FaceProcessorSetMaxFaces(4)"}));
  // The identifier answers with slot bits from now on.
  EXPECT_EQ(vkGetFaceIdentifier(0), 1);
}

TEST_F(TrackingSettingsTest, DetectionPeriodsReachTheFaceProcessorAtTheNextRun) {
  LoadFaces();
  vkSetFaceProcessorDetectEveryNFramesWhenNoFace(5);
  vkSetFaceProcessorDetectEveryNFramesWhenFace(30);
  EXPECT_TRUE(PeriodCalls().empty());  // queued until the face processor next runs
  Track();
  EXPECT_EQ(PeriodCalls(), (std::vector<std::string>{"VKAI_FaceProcessorSetDetectEveryNFramesWhenNoFace(5)",
                                                          "VKAI_FaceProcessorSetDetectEveryNFramesWhenFace(30)"}));
  VKAITEST_ClearTrace();
  // A value set while no face processor exists is dropped.
  VkAIWrapper::Instance().AIOnDemandReleaseModel(256);
  vkSetFaceProcessorDetectEveryNFramesWhenFace(-7);
  Track();
  std::vector<uint8_t> bundle = FaceBundleBytes(1);
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(256, bundle));
  Track();
  EXPECT_TRUE(PeriodCalls().empty());
}

TEST_F(TrackingSettingsTest, TheTongueSwitchIsZeroOrOne) {
  struct Case {
    int enable, expected;
  } cases[] = {{5, 1}, {1, 1}, {0, 0}, {-3, 0}};
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(vkSetTongueTracking(c.enable), c.expected);
    EXPECT_EQ(g_context.m_tongue_tracking, c.expected);
    EXPECT_TRUE(log.Has("vkSetTongueTracking(" + std::to_string(c.enable) + ")"));
  }
}

TEST_F(TrackingSettingsTest, RetiredSwitchesOnlyLog) {
  LogCapture log;
  vkSetStrictTracking();
  EXPECT_TRUE(log.Has("discarded interface vkSetStrictTracking"));
  VkAIWrapper::Instance().SetUseAsyncInference(true);
  for (int enable : {0, 1, 7}) EXPECT_EQ(vkSetASYNCTrackFace(enable), 0);
  EXPECT_TRUE(log.Has("deprecated interface vkSetASYNCTrackFace, use vkSetUseAsyncAIInference instead"));
  EXPECT_TRUE(VkAIWrapper::Instance().Pipeline().GetUsePipeline());
}

}  // namespace
}  // namespace kelo::test
