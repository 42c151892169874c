// The controller blends every instance's face data every frame: once each kind has been blended
// both ways, losing and finding the face again allocates nothing.
#include <gtest/gtest.h>

#include "support/alloc_counter.h"
#include "tests/modules/avt_components/behaviour/transition_frame.h"

namespace Controller {
namespace {

uint64_t g_now = 1'000'000'000'000;
uint64_t Now() { return g_now; }

TEST(TransitionWarmFrame, LosingAndFindingTheFaceAllocatesNothing) {
  TransitionClock().SetSource(Now);
  TransitionSystem system;
  system.AddTransition(test::BothWaysTransitions(300));
  constexpr uint32_t kHandle = 3;
  system.ResetFaceCaptureData(kHandle);
  test::FaceValues tracked;
  tracked.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
  tracked.translation = {1.0f, 2.0f, 3.0f};
  tracked.expression.assign(52, 0.5f);
  tracked.eye_rotation = {0.1f, 0.0f, 0.0f, 0.995f};
  tracked.tongue.assign(8, 0.25f);
  test::FaceValues applied;
  int in_transit = 0;
  // 10 tracked frames, then 10 lost, 33 ms apart: each blend runs 9 frames and ends.
  auto cycle = [&] {
    for (int frame = 0; frame < 20; ++frame) {
      g_now += 33'000;
      const bool face = frame < 10;
      in_transit +=
          test::MainLoopTransitionFrame(system, kHandle, face ? &tracked : nullptr, 0.9f, {}, applied) && !face;
    }
  };
  cycle();
  in_transit = 0;
  const long before = kelo::bench::CppAllocations();
  for (int i = 0; i < 5; ++i) cycle();
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  EXPECT_EQ(in_transit, 5 * 9) << "the lost frames blended";
  TransitionClock().SetSource(nullptr);
}

}  // namespace
}  // namespace Controller
