// The avatar's scene and transition clocks follow the host's frame clock, so a host that times
// its frames (as kelo-render does) gets the same avatar frames on any machine; a test's own
// source still wins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/api/kelo_render_api.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/scene/scene_clock.h"

namespace {

uint64_t HostFrames() { return 4'200'000; }
uint64_t TestSource() { return 7; }

uint64_t SteadyMicros() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

TEST(AvatarClocks, FollowTheHostsFrameClockUnlessATestSetsASource) {
  for (kelo::MicrosecondClock* clock : {&Controller::SceneClock(), &Controller::TransitionClock()}) {
    vkSetFrameClock(HostFrames);
    EXPECT_EQ(clock->Now(), 4'200'000u);
    clock->SetSource(TestSource);
    EXPECT_EQ(clock->Now(), 7u);
    clock->SetSource(nullptr);
    vkSetFrameClock(nullptr);
    const uint64_t before = SteadyMicros();
    const uint64_t now = clock->Now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, SteadyMicros());
  }
}

}  // namespace
