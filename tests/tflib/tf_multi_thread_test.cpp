#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "tests/support/promised_bounds.h"
#include "tests/support/vkai_test_support.h"
#include "tests/tflib/gesture_model.h"
#include "tflib/tf_multi_thread.h"

namespace {

using namespace kelo::test;
using Clock = std::chrono::steady_clock;
using Result = std::array<float, 70>;

constexpr int kFrame = 12;

std::vector<float> FrameOf(float v) { return std::vector<float>(kFrame, v); }

// Waits (bounded) until the worker has finished its activation.
bool WaitIdle(TFMultiThread* w, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto end = Clock::now() + limit;
  while (tfThreadIsActive(w) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return !tfThreadIsActive(w);
}

float LastInput(VKAI_TfliteModel* m) {
  int n = 0;
  const float* in = VKAITEST_TfliteInput(m, 0, &n);
  return in && n > 0 ? in[0] : -1.0f;
}

class GestureWorkerTest : public ::testing::Test {
 protected:
  void TearDown() override { VKAITEST_SetProcessDelayUs(0); }
  ModelPtr model = NewModel(GestureBundle(2, {540}));
};

TEST_F(GestureWorkerTest, OutputIsZeroBeforeAnyInference) {
  Watchdog dog;
  TFMultiThread* w = tfCreatMultiThread(kFrame, 70, model.get(), 2);
  ASSERT_NE(w, nullptr);
  Result out;
  out.fill(3);
  tfThreadGetOutput(w, out.data());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
  tfDestoryThread(w);
}

TEST_F(GestureWorkerTest, PendingFrameWaitsForActivationAndLaterFramesAreIgnored) {
  Watchdog dog;
  TFMultiThread* w = tfCreatMultiThread(kFrame, 70, model.get(), 2);
  tfThreadSetInput(w, FrameOf(1).data());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(LastInput(model.get()), -1.0f);  // nothing ran
  tfThreadSetInput(w, FrameOf(2).data());     // dropped: one is pending
  tfThreadActive(w);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(LastInput(model.get()), 1.0f);
  Result out;
  tfThreadGetOutput(w, out.data());
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_NEAR(out[3], 0.4f, 1e-5);
  tfDestoryThread(w);
}

TEST_F(GestureWorkerTest, ActivationBeforeAFrameRunsTheNextFrameOnce) {
  Watchdog dog;
  TFMultiThread* w = tfCreatMultiThread(kFrame, 70, model.get(), 2);
  tfThreadActive(w);
  EXPECT_EQ(tfThreadIsActive(w), 1);
  tfThreadSetInput(w, FrameOf(4).data());
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(LastInput(model.get()), 4.0f);
  tfThreadSetInput(w, FrameOf(5).data());  // pending again; no second run without activation
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(LastInput(model.get()), 4.0f);
  tfDestoryThread(w);
}

TEST_F(GestureWorkerTest, DestroyWithAPendingUnactivatedFrameReturnsPromptly) {
  Watchdog dog(std::chrono::seconds(10));
  for (VKAI_TfliteModel* m : {model.get(), static_cast<VKAI_TfliteModel*>(nullptr)}) {
    TFMultiThread* w = tfCreatMultiThread(kFrame, 70, m, 2);
    tfThreadSetInput(w, FrameOf(1).data());
    if (!m) tfThreadActive(w);  // without a model even an activated frame is never consumed
    EXPECT_TRUE(EndedWithin(TimeOf([&] { tfDestoryThread(w); }), std::chrono::milliseconds(500)));
  }
}

TEST_F(GestureWorkerTest, DestroyDuringAnInferenceWaitsForIt) {
  Watchdog dog;
  // An inference long enough that render thread calls waiting for it would take twenty times their
  // bound.
  VKAITEST_SetProcessDelayUs(500000);
  TFMultiThread* w = tfCreatMultiThread(kFrame, 70, model.get(), 2);
  tfThreadActive(w);
  tfThreadSetInput(w, FrameOf(7).data());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The render thread's calls stay quick while the network is slow.
  Result out;
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            tfThreadGetOutput(w, out.data());
                            tfThreadSetInput(w, FrameOf(8).data());
                            tfThreadActive(w);
                          }),
                          std::chrono::milliseconds(20)));
  tfDestoryThread(w);
  EXPECT_EQ(LastInput(model.get()), 7.0f);
}

TEST_F(GestureWorkerTest, FailedRunReportsNoDetectionsRatherThanStaleOnes) {
  Watchdog dog;
  TFMultiThread* w = tfCreatMultiThread(kFrame, 70, model.get(), 2);
  tfThreadActive(w);
  tfThreadSetInput(w, FrameOf(1).data());
  ASSERT_TRUE(WaitIdle(w));
  Result out;
  tfThreadGetOutput(w, out.data());
  ASSERT_EQ(out[1], 1.0f);
  VKAITEST_SetTfliteRunFails(model.get(), 1);
  tfThreadSetInput(w, FrameOf(2).data());
  tfThreadActive(w);
  ASSERT_TRUE(WaitIdle(w));
  tfThreadGetOutput(w, out.data());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
  tfDestoryThread(w);
}

TEST(GestureWorker, RefusedShapesAndNullWorkers) {
  ModelPtr model = NewModel(GestureBundle(2, {540}));
  EXPECT_EQ(tfCreatMultiThread(kFrame, 69, model.get(), 2), nullptr);
  EXPECT_EQ(tfCreatMultiThread(-1, 70, model.get(), 2), nullptr);
  tfDestoryThread(nullptr);
  tfThreadSetInput(nullptr, nullptr);
  tfThreadActive(nullptr);
  EXPECT_EQ(tfThreadIsActive(nullptr), 0);
  Result out{};
  tfThreadGetOutput(nullptr, out.data());
}

TEST(GestureSync, RunsTheNetworkAndRefusesShortTensors) {
  struct Case {
    int short_by;
    bool fails;
    float label;
  } cases[] = {{0, false, 1.0f}, {1, false, 0.0f}, {0, true, 0.0f}};
  for (const Case& c : cases) {
    ModelPtr model = NewModel(GestureBundle(2, {540}, c.short_by));
    VKAITEST_SetTfliteRunFails(model.get(), c.fails);
    Result out;
    out.fill(9);
    std::vector<float> frame = FrameOf(1);
    tfCaffeGestureDetectorInference(model.get(), frame.data(), kFrame, 2, 0, out.data());
    EXPECT_EQ(out[1], c.label) << c.short_by << c.fails;
    EXPECT_EQ(out[8], 0.0f);
  }
  Result out;
  out.fill(9);
  tfCaffeGestureDetectorInference(nullptr, nullptr, 0, 2, 0, out.data());
  EXPECT_EQ(out[0], 0.0f);
}

}  // namespace
