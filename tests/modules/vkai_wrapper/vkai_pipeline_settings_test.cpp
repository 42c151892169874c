/*
 * Checks the three ways a setting can reach the library. Queued settings wait in the pipeline and
 * are applied on the processing thread when the next run starts. Locked settings are called from
 * the caller's thread but wait until a run in progress has ended, and direct ones go through even
 * during a run. The tests read the library's call trace for order and thread, and use a long
 * processing delay to tell locked from direct. The rest covers unloaded processors, which give a
 * log message and default return values, and queries on loaded ones.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/modules/vkai_wrapper/pipeline_fixture.h"
#include "tests/support/promised_bounds.h"

namespace {

using namespace std::chrono_literals;
using namespace kelo;
using namespace kelo::test;

std::string Logged(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  // The logger must write out its lines before the capture is closed, or the searched message may
  // not be in the returned text.
  Log::Instance()->Flush();
  return testing::internal::GetCapturedStdout();
}

// Queued settings reach the library only at the next run, on the processing thread, before
// anything else of that run, in the order given.
TEST_F(PipelineTest, QueuedSettingsReachTheLibraryAtTheNextRunOnItsThread) {
  Watchdog dog;
  LoadAll();
  pipe.SetUsePipeline(true);
  Run(0, kFaceHandHuman);
  // Returns once frame 0 is done. Its first configuration, which itself calls
  // VKAI_HumanProcessorReset, is therefore over before the trace is cleared and cannot mix with
  // the queued reset.
  Run(1, kFaceHandHuman);
  VKAITEST_ClearTrace();
  // A separate thread makes the calls, so that the settings come from neither the rendering nor
  // the processing thread. Joining it fixes the order before the next frame is handed in.
  std::thread host([&] {
    pipe.FaceProcessorSetMaxFaces(3);
    pipe.FaceProcessorSetDetectEveryNFramesWhenFace(2);
    pipe.FaceProcessorSetDetectEveryNFramesWhenFace(5);
    pipe.FaceProcessorSetDetectEveryNFramesWhenNoFace(7);
    pipe.HumanProcessorReset();
  });
  host.join();
  // The run of frame 1 may still be going: only settings queued before a run starts are applied,
  // and none before the next run.
  Run(2, kFaceHandHuman);
  // Waits for the run of frame 2, so the trace read next holds the settings applied at its start.
  Run(3, kFaceHandHuman);
  auto trace = ReadTrace();
  std::vector<std::string> settings = CallsLike(
      {"VKAI_FaceProcessorReset", "VKAI_FaceProcessorSetMaxFaces", "VKAI_FaceProcessorSetDetect",
       "VKAI_HumanProcessorReset"},
      trace);
  // The leading face reset was not asked for by the host: SetMaxFaces brings it along. Both values
  // for WhenFace, 2 and 5, arrive, so a later setting does not replace an earlier one in the
  // queue.
  std::vector<std::string> expected = {
      "VKAI_FaceProcessorReset()",
      "VKAI_FaceProcessorSetMaxFaces(3)",
      "VKAI_FaceProcessorSetDetectEveryNFramesWhenFace(2)",
      "VKAI_FaceProcessorSetDetectEveryNFramesWhenFace(5)",
      "VKAI_FaceProcessorSetDetectEveryNFramesWhenNoFace(7)",
      "VKAI_HumanProcessorReset()"};
  EXPECT_EQ(settings, expected);
  for (const Call& c : trace) {
    if (c.name == "VKAI_FaceProcessorSetMaxFaces") {
      EXPECT_NE(c.thread, VKAITEST_CurrentThread());
    }
  }
}

TEST_F(PipelineTest, ResetHidesOnlyItsKindAtOnce) {
  LoadAll();
  ASSERT_TRUE(Run(0, kFaceHandHuman));
  VKAITEST_ClearTrace();
  pipe.FaceProcessorReset();
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  // The human's result of frame 0 stays readable while the face's is hidden.
  EXPECT_EQ(HumanTag(), 0);
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorReset"), 0);  // not before the next run
  pipe.HumanProcessorReset();
  EXPECT_EQ(pipe.GetHumanProcessResult(), nullptr);
  EXPECT_EQ(HandTag(), 0);
  ASSERT_TRUE(Run(1, kFaceHandHuman));
  EXPECT_EQ(FaceTag(), 1);
  // The mask is the same as before, so the one reset comes from the queue and not from a new
  // configuration.
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorReset"), 1);
}

TEST_F(PipelineTest, QueuedSettingFindsTheProcessorLoadedBeforeTheRun) {
  pipe.FaceProcessorSetDetectEveryNFramesWhenNoFace(4);
  ASSERT_TRUE(Run(0, 0));  // nothing loaded: the setting is dropped silently
  // The processor is looked up when the queued setting runs, not when it is queued: 9 is given
  // before the model exists and still arrives. The 4 was used up by the previous run and does not
  // come back.
  pipe.FaceProcessorSetDetectEveryNFramesWhenNoFace(9);
  ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_FACEPROCESSOR), Bytes(TaggedBundle("face", 2))));
  VKAITEST_ClearTrace();
  ASSERT_TRUE(Run(1, 0));
  EXPECT_EQ(CallsLike({"VKAI_FaceProcessorSetDetectEveryNFramesWhenNoFace"}),
            (std::vector<std::string>{"VKAI_FaceProcessorSetDetectEveryNFramesWhenNoFace(9)"}));
}

// Locked settings wait for a run in progress; direct ones reach the library at once.
TEST_F(PipelineTest, LockedSettingsWaitForTheRunAndDirectOnesDoNot) {
  Watchdog dog;
  LoadAll();
  pipe.SetUsePipeline(true);
  // A run far longer than a direct setting takes on a free core: one that waited for it would take
  // twenty times the bound.
  const std::chrono::milliseconds delay = 1000ms * kelo::test::kTreeFactor;
  // With a factor of 1 the run takes 1000 ms, a direct setting may take 50 ms, and the locked one
  // must take more than 500 ms.
  const std::chrono::milliseconds direct_bound = delay / 20;
  VKAITEST_SetProcessDelayUs(int(std::chrono::microseconds(delay).count()));
  VKAITEST_ClearTrace();
  // Polls the trace until the worker has entered the processing call. Without this wait the locked
  // setting could get in before the run begins and return at once.
  auto in_run = [] {
    while (CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe") == 0) std::this_thread::sleep_for(1ms);
  };
  using kelo::test::EndedWithin;
  using kelo::test::TimeOf;

  Run(0, uint64_t(VKAITYPE_FACEPROCESSOR));
  in_run();
  // Started slightly after the run began, so the locked setting may measure a little less than the
  // whole delay; the check below asks for half of it.
  const kelo::test::Stopwatch since_the_run_began;
  EXPECT_TRUE(EndedWithin(TimeOf([&] { pipe.FaceProcessorSetDetectSmallFace(1); }), direct_bound));
  EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_TRUE(pipe.FaceProcessorSetUseCaptureEyeLookCam(true)); }), direct_bound));
  EXPECT_TRUE(EndedWithin(TimeOf([&] { pipe.SetModelToCPU(); }), direct_bound));
  // The locked one ends with the run, a whole delay after the run began.
  pipe.FaceProcessorSetFov(33.0f);
  EXPECT_GT(since_the_run_began.Read().wall, delay / 2);
  // The locked setting came in after the run's processing call; the direct ones during it.
  auto calls = CallsLike({"VKAI_FaceProcessorProcess2ResultThreadSafe", "VKAI_FaceProcessorSetDetectSmallFace",
                          "VKAI_FaceProcessorSetFov", "VKAI_SetModelToCPU"});
  // SetUseCaptureEyeLookCam is not among the filters, so its call does not count towards the four.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("VKAI_FaceProcessorProcess2ResultThreadSafe", 0), 0u);
  EXPECT_EQ(calls[1], "VKAI_FaceProcessorSetDetectSmallFace(1)");
  EXPECT_EQ(calls[2], "VKAI_SetModelToCPU()");
  EXPECT_EQ(calls[3], "VKAI_FaceProcessorSetFov(33)");
  VKAITEST_SetProcessDelayUs(0);
  EXPECT_FLOAT_EQ(pipe.FaceProcessorGetFov(), 33.0f);
}

// One setting call with the message it must log. The call takes the pipeline as an argument, so
// the table does not depend on the fixture's object.
struct Unloaded {
  const char* name;
  std::function<void(VkAIPipeline&)> call;
  const char* message;
};

// Locked and direct settings are both tried, since each way has to check for the processor itself.
// The logged source file must be the one with the settings.
TEST_F(PipelineTest, SettingsOnAnUnloadedProcessorLogAndCallNothing) {
  const Unloaded cases[] = {
      {"face locked", [](VkAIPipeline& p) { p.FaceProcessorSetFov(1); }, "Face Processor model is unloaded"},
      {"face direct", [](VkAIPipeline& p) { p.FaceProcessorSetDetectSmallFace(1); }, "Face Processor model is unloaded"},
      {"human locked", [](VkAIPipeline& p) { p.HumanProcessorSetSceneState(1); }, "Human Processor model is unloaded"},
      {"human direct", [](VkAIPipeline& p) { p.HumanProcesssorSetHumanSegScene(1); },
       "Human Processor model is unloaded"},
      {"hand direct", [](VkAIPipeline& p) { p.HandProcessorSetDetectEveryNFramesWhenNoHand(3); },
       "Hand Processor model is unloaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VKAITEST_ClearTrace();
    std::string log = Logged([&] { c.call(pipe); });
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("vkai_pipeline_settings.cpp"), std::string::npos) << log;
    // No filter is applied here: not one library call of whatever name may have been traced.
    EXPECT_EQ(VKAITEST_TraceCount(), 0);
  }
  int32_t n = 5;
  // Queries on an unloaded processor return null, false or zero and do not fail.
  EXPECT_EQ(pipe.FaceProcessorGetDdeTriangles(&n), nullptr);
  EXPECT_EQ(pipe.FaceProcessorGetFaceDdeTexCoords(&n), nullptr);
  EXPECT_FALSE(pipe.FaceProcessorSetUseCaptureEyeLookCam(true));
  EXPECT_EQ(pipe.HumanProcessorGetFov(), 0.0f);
  EXPECT_EQ(pipe.FaceProcessorGetDetectMode(), 0);
}

TEST_F(PipelineTest, LockedSettingsAndQueriesReachTheLoadedProcessors) {
  LoadAll();
  VKAITEST_ClearTrace();
  // In synchronous mode with no run in progress, these calls reach the library without waiting for
  // the next frame.
  pipe.HumanProcessorSetSceneState(2);
  pipe.HumanProcessorSetAvatarAnimFilterParams(3, 0.5f, 0.25f);
  pipe.HumanProcessorSetBVHInPlaneMirrorType(1);
  pipe.HumanProcessorSetDetectMode(2);
  pipe.FaceProcessorSetDetectMode(1);
  pipe.ProcesssorSetMachineType(4);
  EXPECT_EQ(CallsLike({"VKAI_HumanProcessorSet", "VKAI_FaceProcessorSet", "VKAI_SetMachineType"}),
            (std::vector<std::string>{"VKAI_HumanProcessorSetSceneState(2)",
                                      "VKAI_HumanProcessorSetAvatarAnimFilterParams(3,0.5,0.25)",
                                      "VKAI_HumanProcessorSetBVHInPlaneMirror(1)",
                                      "VKAI_HumanProcessorSetDetectMode(2)", "VKAI_FaceProcessorSetDetectMode(1)",
                                      "VKAI_SetMachineType(4)"}));
  EXPECT_EQ(pipe.HumanProcessorGetDetectMode(), 2);
  EXPECT_EQ(pipe.FaceProcessorGetDetectMode(), 1);
  int32_t n = 0;
  ASSERT_NE(pipe.FaceProcessorGetDdeTriangles(&n), nullptr);
  // The element count comes back through the pointer, next to the returned array.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pipe.FaceProcessorGetDdeNumVertices(), 4);
  EXPECT_NE(pipe.FaceProcessorGetDdeTexCoords(&n), nullptr);
  EXPECT_EQ(n, 8);

  // The next configuration change sets the scene state of its own mode.
  VKAITEST_ClearTrace();
  // The state 2 set by hand lasts only until a mask is configured: the dance bit sets 1.
  ASSERT_TRUE(Run(0, uint64_t(VKAITYPE_HUMAN_PROCESSOR_2D_DANCE)));
  EXPECT_EQ(CallsLike({"VKAI_HumanProcessorSetSceneState"}),
            (std::vector<std::string>{"VKAI_HumanProcessorSetSceneState(1)"}));
}

}  // namespace
