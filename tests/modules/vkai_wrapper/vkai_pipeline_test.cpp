/*
 * Checks frame processing as a whole: which frame's results a caller sees, in synchronous and
 * asynchronous mode, and what hides or resets them. Every frame carries a number as its tag, and
 * the readers return the tag of the result they got, so a mix-up between frames shows as a wrong
 * number. In synchronous mode Process returns the frame just handed in; in asynchronous mode it
 * returns the previous one, and the first call returns none. Mode switches, camera changes, queued
 * tasks, skin masks, image formats and handle counts are tested on top of this.
 */
#include <stdexcept>
#include <thread>

#include "tests/modules/vkai_wrapper/pipeline_fixture.h"

namespace {

using namespace kelo;
using namespace kelo::test;

TEST_F(PipelineTest, SynchronousResultsBelongToTheFrameJustHandedIn) {
  LoadAll();
  VKAITEST_ClearTrace();
  // Five frames go once past the ring of four, so frame 4 reuses the slot of frame 0.
  for (uint32_t k = 0; k < 5; ++k) {
    VkAIProcessParam out;
    ASSERT_TRUE(Run(k, kFaceHandHuman, &out));
    EXPECT_EQ(out.frame, &frames[k % kRing]);
    EXPECT_EQ(FaceTag(), k);
    EXPECT_EQ(FaceRectTag(), float(k));
    EXPECT_EQ(HandTag(), k);
    EXPECT_EQ(HumanTag(), k);
  }
  for (const Call& c : ReadTrace()) {
    if (c.name.find("Process2Result") == std::string::npos) continue;
    // Synchronous runs use the plain processing calls on the caller's own thread; asynchronous
    // runs use the ThreadSafe variants on the worker.
    EXPECT_EQ(c.name.find("ThreadSafe"), std::string::npos) << c.name;
    EXPECT_EQ(c.thread, VKAITEST_CurrentThread());
  }
}

// The stand-in writes each result's tag, waits, then the data: a reader handed the slot that the
// worker is writing would see a tag and data of different frames (and ThreadSanitizer a race).
TEST_F(PipelineTest, AsynchronousResultsLagOneFrameAndNeverShowTheSlotBeingWritten) {
  Watchdog dog;
  LoadAll();
  pipe.SetUsePipeline(true);
  VKAITEST_SetProcessDelayUs(2000);
  VKAITEST_ClearTrace();
  for (uint32_t k = 0; k < 30; ++k) {
    VkAIProcessParam out;
    bool got = Run(k, kFaceHandHuman, &out);
    if (k == 0) {
      EXPECT_FALSE(got);
      EXPECT_EQ(out.frame, nullptr);
      EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
      continue;
    }
    ASSERT_TRUE(got) << k;
    // At k = 5 the returned frame is slot 0, holding frame 4, while the worker is busy with frame
    // 5 in slot 1.
    EXPECT_EQ(out.frame, &frames[(k - 1) % kRing]);
    EXPECT_EQ(FaceTag(), k - 1);
    // Read from the face's data and not from the tag field, so a half-written result would show as
    // two different numbers.
    EXPECT_EQ(FaceRectTag(), float(k - 1));
    EXPECT_EQ(HandTag(), k - 1);
    EXPECT_EQ(HumanTag(), k - 1);
  }
  int processed = 0;
  for (const Call& c : ReadTrace()) {
    if (c.name.find("Process2Result") == std::string::npos) continue;
    EXPECT_NE(c.name.find("ThreadSafe"), std::string::npos) << c.name;
    EXPECT_NE(c.thread, VKAITEST_CurrentThread());
    ++processed;
  }
  // Thirty frames were handed in, but the last one may still be in progress. At least 29 are
  // complete, with three processors each: 87 calls.
  EXPECT_GE(processed, 3 * 29);
  EXPECT_EQ(VKAITEST_OverlapCount(), 0);
}

TEST_F(PipelineTest, ModeSwitchesWithAJobInFlightNeverHang) {
  Watchdog dog;
  LoadAll();
  // A delay of 20 ms makes sure that the mode switch below meets a run in progress.
  VKAITEST_SetProcessDelayUs(20000);
  pipe.SetUsePipeline(true);
  EXPECT_FALSE(Run(0, kFaceHandHuman));
  pipe.SetUsePipeline(false);  // the run in progress completes; its job is discarded
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  pipe.SetUsePipeline(true);
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  // The restarted pipeline begins with no previous frame, so it returns false again instead of
  // handing out the discarded frame 0.
  EXPECT_FALSE(Run(1, kFaceHandHuman));
  EXPECT_TRUE(Run(2, kFaceHandHuman));
  EXPECT_EQ(FaceTag(), 1);
  pipe.SetUsePipeline(false);
  EXPECT_TRUE(Run(3, kFaceHandHuman));
  // The result of frame 2 was dropped by the switch, and synchronous mode delivers frame 3
  // directly.
  EXPECT_EQ(FaceTag(), 3);
}

TEST_F(PipelineTest, TypeZeroRunsNothingAndHandNeedsOnlyItsBit) {
  LoadAll();
  ASSERT_TRUE(Run(0, 0));
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  EXPECT_EQ(pipe.GetHandProcessResult(), nullptr);
  EXPECT_EQ(pipe.GetHumanProcessResult(), nullptr);

  ASSERT_TRUE(Run(1, uint64_t(VKAITYPE_HANDGESTURE)));
  EXPECT_EQ(HandTag(), 1);
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);

  // The human bit alone turns no human mode on.
  ASSERT_TRUE(Run(2, uint64_t(VKAITYPE_HUMAN_PROCESSOR)));
  EXPECT_EQ(pipe.GetHumanProcessResult(), nullptr);
  // Hand results of a frame without bit 3 are gone, although the slot once held them.
  EXPECT_EQ(pipe.GetHandProcessResult(), nullptr);
}

TEST_F(PipelineTest, ProcessorCreatedUnderAnUnchangedTypeWaitsForTheNextChange) {
  const uint64_t ai = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_HANDGESTURE);
  // Runs with nothing loaded, yet succeeds and records the mask as configured. Loading the face
  // afterwards does not change the mask, so its modules are not switched on and it does not run.
  ASSERT_TRUE(Run(0, ai));
  ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_FACEPROCESSOR), Bytes(TaggedBundle("face", 8))));
  ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_HANDGESTURE), Bytes(TaggedBundle("hand", 8))));
  ASSERT_TRUE(Run(1, ai));
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  EXPECT_EQ(HandTag(), 1);  // the hand processor needs no configuration
  // Makes the next run configure afresh although the mask is unchanged.
  pipe.OnCameraChange();
  ASSERT_TRUE(Run(2, ai));
  EXPECT_EQ(FaceTag(), 2);
}

TEST_F(PipelineTest, CameraChangeHidesResultsAndResetsBeforeReconfiguring) {
  LoadAll();
  ASSERT_TRUE(Run(0, kFaceHandHuman));
  pipe.OnCameraChange();
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  EXPECT_EQ(pipe.GetHandProcessResult(), nullptr);
  EXPECT_EQ(pipe.GetHumanProcessResult(), nullptr);
  VKAITEST_ClearTrace();
  ASSERT_TRUE(Run(1, kFaceHandHuman));
  // As prefixes, the first two filters also catch both ResetModules calls. Of the face switches
  // only the landmark one is kept, to mark the clear and the setup.
  auto calls = CallsLike({"VKAI_FaceProcessorReset", "VKAI_HumanProcessorReset", "VKAI_FaceProcessorSetUseFaceLandmark"});
  std::vector<std::string> expected = {
      "VKAI_FaceProcessorReset()",       "VKAI_HumanProcessorReset()",  // the queued camera-change task
      "VKAI_HumanProcessorResetModules()", "VKAI_HumanProcessorReset()",  // the configuration afresh
      "VKAI_FaceProcessorSetUseFaceLandmark(0)", "VKAI_FaceProcessorResetModules()",
      "VKAI_FaceProcessorSetUseFaceLandmark(1)"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(FaceTag(), 1);
}

TEST_F(PipelineTest, QueuedTasksRunInOrderOnTheProcessingThreadBeforeConfiguration) {
  Watchdog dog;
  LoadAll();
  pipe.SetUsePipeline(true);
  std::vector<int> order;
  std::thread::id ran_on;
  std::thread host([&] {
    // The lambdas hold references to order and ran_on. The worker writes them during the run of
    // frame 0, and the test reads them only after the second Run has waited for that run.
    pipe.AddAsyncTask([&] { order.push_back(1); });
    pipe.AddAsyncTask([&] {
      order.push_back(2);
      ran_on = std::this_thread::get_id();
      // The marker puts the task itself into the library trace, where its place can be compared
      // with the configuration calls.
      VKAI_StackTimeProfileStart("marker");
      VKAI_StackTimeProfileStop("marker");
    });
  });
  host.join();
  VKAITEST_ClearTrace();
  EXPECT_FALSE(Run(0, kFaceHandHuman));
  EXPECT_TRUE(Run(1, kFaceHandHuman));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  auto calls = CallsLike({"VKAI_StackTimeProfileStart", "VKAI_HumanProcessorResetModules"});
  ASSERT_GE(calls.size(), 3u);
  // The timer of the preparation starts first, then the queued tasks run, and the configuration
  // follows.
  EXPECT_EQ(calls[0], "VKAI_StackTimeProfileStart(\"timer_ai_prepare\")");
  EXPECT_EQ(calls[1], "VKAI_StackTimeProfileStart(\"marker\")");
  EXPECT_EQ(calls[2], "VKAI_HumanProcessorResetModules()");
}

// A failing task neither hangs the render thread nor loses the frame.
TEST_F(PipelineTest, FailingTaskOnTheWorkerStillReturnsTheFrame) {
  Watchdog dog;
  LoadAll();
  pipe.SetUsePipeline(true);
  pipe.AddAsyncTask([] { throw std::runtime_error("task failed"); });
  EXPECT_FALSE(Run(0, kFaceHandHuman));
  EXPECT_TRUE(Run(1, kFaceHandHuman));
  // Frame 0 was processed although the task before it threw on the worker.
  EXPECT_EQ(FaceTag(), 0);
}

// Each slot keeps the skin mask of its own frame, so the readers see the mask of the frame whose
// other results they see; a run without skin segmentation keeps the last mask.
TEST_F(PipelineTest, SkinMaskBelongsToTheFrameTheReadersSee) {
  Watchdog dog;
  LoadAll(16, true);
  const uint64_t skin = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_FACEPROCESSOR_SKINSEGMENT);
  for (bool async : {false, true}) {
    SCOPED_TRACE(async);
    pipe.SetUsePipeline(async);
    uint32_t base = async ? 8 : 0;
    VkAISkinMaskResult mask;
    // Also holds for the second pass: switching the mode drops the mask left by the synchronous
    // frames.
    EXPECT_FALSE(pipe.GetSkinMaskResult(mask));
    for (uint32_t k = base; k < base + 4; ++k) {
      // In asynchronous mode the first frame, 8, returns nothing to compare; frame 9 then shows
      // mask 8.
      if (!Run(k, skin)) continue;
      ASSERT_TRUE(pipe.GetSkinMaskResult(mask));
      ASSERT_EQ(mask.mask.size(), 1u);
      EXPECT_EQ(mask.mask[0], float(async ? k - 1 : k));
      EXPECT_EQ(mask.matrix.size(), 6u);
    }
    Run(base + 4, uint64_t(VKAITYPE_FACEPROCESSOR));
    // Two frames without the skin bit are needed because of the lag: Run(12) still shows frame 11,
    // and Run(13) shows frame 12, which made no mask. The mask stays at 11, which is base + 3; in
    // synchronous mode it stays at 3.
    Run(base + 5, uint64_t(VKAITYPE_FACEPROCESSOR));
    ASSERT_TRUE(pipe.GetSkinMaskResult(mask));
    EXPECT_EQ(mask.mask[0], float(base + 3));
  }
}

TEST_F(PipelineTest, ImageViewFormatsRotationsAndMirror) {
  LoadAll();
  const struct {
    int pixel_format, rotation, format, vkai_rotation;
  } cases[] = {{1, 0, 7, 0}, {2, 1, 4, 1}, {3, 2, 9, 2}, {4, 3, 8, 3}, {5, 4, 10, 0}, {0, -1, 3, 0}, {9, 0, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixel_format);
    VKAITEST_ClearTrace();
    VkAIProcessParam in{Frame(1, kFaceHandHuman, c.pixel_format, c.rotation)}, out;
    pipe.Process(in, out);
    auto init = CallsLike({"VKAI_ImageViewInit"});
    ASSERT_EQ(init.size(), 1u);
    // A prefix comparison. The second case expects "VKAI_ImageViewInit(4,8,4,1,p,32,0,0,0,0)":
    // format 4, an image of 8 by 4, rotation 1 and a stride of 32.
    EXPECT_EQ(init[0].rfind("VKAI_ImageViewInit(" + std::to_string(c.format) + ",8,4," +
                                std::to_string(c.vkai_rotation) + ",p,32,0,0,0,0)",
                            0),
              0u)
        << init[0];
  }
  pipe.SetResultTransformMatrix(true, false, 2);
  VKAITEST_ClearTrace();
  Run(2, kFaceHandHuman);
  Run(3, kFaceHandHuman);
  // Two frames were run but one call is expected: the mirror setting is passed on when it changes,
  // not per frame.
  EXPECT_EQ(CallsLike({"VKAI_FaceProcessorSetFaceDdeUseMirrorExpression"}),
            (std::vector<std::string>{"VKAI_FaceProcessorSetFaceDdeUseMirrorExpression(1)"}));
  int32_t rotation = 0;
  // Start values opposite to the expected ones show that the getter really writes both flags.
  bool fx = false, fy = true;
  pipe.HumanProcessorGetRotationAndMirrorType(rotation, fx, fy);
  EXPECT_EQ(rotation, 2);
  EXPECT_TRUE(fx);
  EXPECT_FALSE(fy);
}

TEST_F(PipelineTest, ResultHandlesAreMadeOncePerModeSwitch) {
  int live = VKAITEST_LiveHandleCount();
  {
    VkAIPipeline other;
    // A pipeline makes nine result handles when constructed. The baseline already includes those
    // of the fixture's own pipe.
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 9);
    other.SetUsePipeline(true);
    other.SetUsePipeline(false);
    // Two mode switches leave the count at nine, so the old handles are deleted when new ones are
    // made. The destructor gives back the rest.
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 9);
  }
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
}

}  // namespace
