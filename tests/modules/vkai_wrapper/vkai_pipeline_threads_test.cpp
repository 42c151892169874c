#include <atomic>
#include <thread>

#include "tests/modules/vkai_wrapper/pipeline_fixture.h"

namespace {

using namespace kelo;
using namespace kelo::test;

// 200 frames on the worker while a host thread changes settings of every kind; run under
// ThreadSanitizer this shows the slots, flags, tasks and handles are shared soundly.
TEST_F(PipelineTest, TwoHundredAsyncFramesWhileAnotherThreadChangesSettings) {
  Watchdog dog(std::chrono::seconds(60));
  LoadAll(256, true);
  pipe.SetUsePipeline(true);
  VKAITEST_SetProcessDelayUs(100);
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread host([&] {
    for (int i = 0; !stop; ++i) {
      pipe.FaceProcessorSetDetectEveryNFramesWhenFace(i % 5 + 1);
      pipe.FaceProcessorSetMaxFaces(i % 3 + 1);
      pipe.FaceProcessorSetFov(30.0f + float(i % 10));
      pipe.HumanProcessorSetMaxHumans(i % 2 + 1);
      pipe.FaceProcessorSetDetectSmallFace(i % 2);
      pipe.HandProcessorSetDetectEveryNFramesWhenNoHand(i % 4);
      pipe.HumanProcesssorSetHumanSegScene(i % 2);
      pipe.SetResultTransformMatrix(i % 2 == 0, false, i % 4);
      pipe.SetModelToCPU();
      if (i % 16 == 0) pipe.HumanProcessorReset();
      (void)pipe.IsFaceProcessCreate();
      ++rounds;
    }
  });
  const uint64_t ai = kFaceHandHuman | uint64_t(VKAITYPE_FACEPROCESSOR_SKINSEGMENT);
  int checked = 0;
  for (uint32_t k = 0; k < 200; ++k) {
    VkAIProcessParam out;
    // Frames 25, 75, 125 and 175 ask for the face processor alone, and the next frame goes back to
    // the full set.
    uint64_t mask = k % 50 == 25 ? uint64_t(VKAITYPE_FACEPROCESSOR) : ai;  // a few configuration changes
    if (!Run(k, mask, &out)) continue;
    // Results lag one frame behind: the call for k = 7 hands out frame 6, and its tags read 6.
    ASSERT_EQ(out.frame, &frames[(k - 1) % kRing]);
    if (int64_t t = HandTag(); t >= 0) {
      EXPECT_EQ(t, k - 1);
    }
    if (int64_t t = FaceTag(); t >= 0) {
      EXPECT_EQ(t, k - 1);
      EXPECT_EQ(FaceRectTag(), float(k - 1));
      ++checked;
    }
    VkAISkinMaskResult skin;
    if (pipe.GetSkinMaskResult(skin)) {
      // The skin mask may come from an older run, so its tag is only bounded from above.
      EXPECT_LE(skin.mask[0], float(k - 1));
    }
  }
  stop = true;
  host.join();
  EXPECT_GT(checked, 100);
  EXPECT_GT(rounds.load(), 0);
  EXPECT_EQ(VKAITEST_OverlapCount(), 0);
}

}  // namespace
