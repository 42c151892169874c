// Profiling, the commit time, the physics release, the Hexagon delegate and the exports that return
// a constant: results before and after set-up, the calls they make, and the global mutex where a
// frame writes what they touch.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/api/kelo_cxx_api.h"
#include "core/api/kelo_image_beauty_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_profiling_api.h"
#include "core/kelo_context.h"
#include "tests/core/api/global_mutex_wait.h"
#include "tests/support/vkai_test_support.h"
#include "utils/timer_manager.h"

namespace kelo::test {
namespace {

// Nothing is set up in this test, and the arguments are null, negative or out of range on purpose:
// the results must not depend on either. Calls without an expectation pass simply by returning.
TEST(InertExports, ReturnTheirConstantsForAnyArguments) {
  EXPECT_EQ(vkProfileGetNumTimers(), 0);
  for (int i : {-1, 0, 7}) {
    const char* name = vkProfileGetTimerName(i);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    // One sum covers the four getters, each expected to give 0 for the index.
    EXPECT_EQ(vkProfileGetTimerAverage(i) + vkProfileGetTimerCount(i) + vkProfileGetTimerMin(i) +
                  vkProfileGetTimerMax(i),
              0);
  }
  EXPECT_EQ(vkRecordMemoryUsage(nullptr), 0);
  vkSetQualityTradeoff(3);
  EXPECT_EQ(vkSetFaceDetParam(nullptr, 1.f), 1);
  EXPECT_EQ(vkSetFaceTrackParam("x", 2.f), 1);
  vkLoadAnimModelSrc(nullptr, -1);
  EXPECT_EQ(vkLoadAnimModel(nullptr, 5), 1);

  // Each entry is shifted so that the loop can compare with 0. The first three exports return 0
  // and stand as they are; the others return -1, and -1 + 1 = 0. A new entry needs the + 1 only if
  // its export returns -1.
  const std::pair<const char*, std::function<int()>> beauty[] = {
      {"CreateTexture", [] { return vkImageBeautyCreateTexture(nullptr, -1, 0); }},
      {"GetParam", [] { return vkImageBeautyGetParam(nullptr); }},
      {"GetInfo", [] { return vkImageBeautyGetInfo(nullptr, nullptr, 4); }},
      {"PreProcess", [] { return vkImageBeautyPreProcess(1, 2, 3) + 1; }},
      {"Preview", [] { return vkImageBeautyPreview(0, 0, 0) + 1; }},
      {"GetResultImpl", [] { return vkImageBeautyGetResultImpl(nullptr, nullptr, nullptr, 3, true) + 1; }},
      {"GetResult", [] { return vkImageBeautyGetResult(nullptr, nullptr, nullptr, 1) + 1; }},
      {"SaveResultToPath", [] { return vkImageBeautySaveResultToPath(nullptr) + 1; }},
      {"ConvertRGBA2NV21", [] { return vkImageBeautyConvertRGBA2NV21(nullptr, nullptr, 4, 4) + 1; }},
      {"SetParam", [] { return vkImageBeautySetParam(nullptr, 1.0) + 1; }},
      {"SetAttributePath", [] { return vkImageBeautySetAttributePath(nullptr) + 1; }},
      {"SetFaceBeautyPath", [] { return vkImageBeautySetFaceBeautyPath("") + 1; }},
      {"SetCacheDir", [] { return vkImageBeautySetCacheDir(nullptr) + 1; }},
      {"SaveCache", [] { return vkImageBeautySaveCache() + 1; }},
      {"LoadCache", [] { return vkImageBeautyLoadCache() + 1; }},
      {"GetLastResultTexture", [] { return vkImageBeautyGetLastResultTexture() + 1; }},
      {"GetOriginTexture", [] { return vkImageBeautyGetOriginTexture() + 1; }},
      {"SetUndoRedoMode", [] { return vkImageBeautySetUndoRedoMode(2) + 1; }},
      {"CreateTextureCoverPreview", [] { return vkImageBeautyCreateTextureCoverPreview(0, 0, 0) + 1; }},
      {"ClearMemory", [] { return vkImageBeautyClearMemory() + 1; }},
  };
  for (const auto& [name, call] : beauty) {
    EXPECT_EQ(call(), 0) << name;
    // The second call shows that the first left nothing behind that changes the result.
    EXPECT_EQ(call(), 0) << name << " again";
  }
  vkImageBeautyPreProcessForImageInfo(nullptr);
}

TEST(ProfilingExports, ResetZeroesTheStageTimersAndTheAILibrarysPool) {
  static Timer timer("profiling_api_test_stage");  // the registry keeps it for the process
  // The registry is given the timer's address, and the reset below reaches this same object
  // through it, so the timer must outlive the test body.
  TimerManager::Instance()->RigisterTimer(timer.name, &timer, TimerManager::kRoot);
  timer.Start();
  timer.Stop();
  // Without a count of 1 here, the zero expected after the reset would prove nothing.
  ASSERT_EQ(timer.count, 1u);
  // Cleared just before the reset, so the single pool call counted below can only come from it.
  VKAITEST_ClearTrace();
  EXPECT_EQ(vkProfileResetAllTimers(), 1);
  EXPECT_EQ(timer.count, 0u);
  EXPECT_EQ(timer.total, 0u);
  EXPECT_EQ(CountCalls("VKAI_TimerPoolResetAllTimers"), 1);
}

TEST(ProfilingExports, CommitTimeIsTheSameText) {
  // Copied into a string at once, so the comparison is of the text and not of two pointers, and
  // holds even if a later call reuses the buffer.
  const std::string first = vkGetCommitTime();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(std::string(vkGetCommitTime()), first);
}

TEST(ProfilingExports, ClearPhysicsReleasesTheWorldAndIsHarmlessWithout) {
  // No world has been set up in this test yet, and releasing nothing still returns 1, twice in a
  // row.
  EXPECT_EQ(vkClearPhysics(), 1);
  EXPECT_EQ(vkClearPhysics(), 1);
  char rigid[] = R"({"body0": {"name": "b", "box_type": 2, "size": [1, 0, 0], "body_mode": 2, "mass": 1}})";
  char id[] = "1";
  // Output printed during set-up and release is captured and dropped; it is not part of what is
  // checked.
  testing::internal::CaptureStdout();
  ASSERT_EQ(physicsSetup(rigid, nullptr, id, nullptr), 0);
  EXPECT_TRUE(isPhysicsInited());
  EXPECT_EQ(vkClearPhysics(), 1);
  testing::internal::GetCapturedStdout();
  // vkClearPhysics returns 1 with or without a world, so this flag is what shows the release took
  // place.
  EXPECT_FALSE(isPhysicsInited());
}

TEST(ProfilingExports, HexagonCallsGoThroughAndANullPathIsRefused) {
  VKAITEST_ClearTrace();
  vkHexagonInitWithPath("/tmp/hexagon");
  vkHexagonInitWithPath(nullptr);
  vkHexagonTearDown();
  // The whole list is compared, in order: the null path between the two calls must leave no entry,
  // and the tear-down must still go through after it.
  EXPECT_EQ(CallsLike({"VKAI_TfliteHexagon"}),
            (std::vector<std::string>{"VKAI_TfliteHexagonInitWithPath(\"/tmp/hexagon\")",
                                      "VKAI_TfliteHexagonTearDown()"}));
}

// The exports that touch what a frame uses wait for a frame that holds the global mutex.
TEST(ProfilingExports, WorkingExportsWaitForTheFrame) {
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"vkProfileResetAllTimers", [] { vkProfileResetAllTimers(); }},
      {"vkClearPhysics", [] { vkClearPhysics(); }},
      {"vkHexagonTearDown", [] { vkHexagonTearDown(); }},
  };
  // The helper runs each call on a second thread while this one holds the mutex, so an export that
  // skipped the lock would finish during the 30 ms wait and fail. No world is set up here, so
  // vkClearPhysics has to wait even when it has nothing to release.
  for (const auto& [name, call] : calls) ExpectWaitsForTheFrame(name, call);
}

}  // namespace
}  // namespace kelo::test
