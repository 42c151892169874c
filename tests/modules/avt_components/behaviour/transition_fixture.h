// Transition tests run on a clock they step by hand, and describe transitions in JSON.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/transition_system.h"

namespace Controller::test {

// Far from 0, so that a condition never seen (timestamp 0) lies long ago.
inline constexpr uint64_t kClockStart = 1'000'000'000'000;

inline uint64_t g_transition_now = kClockStart;
inline uint64_t TestTransitionNow() { return g_transition_now; }

class TransitionClockTest : public testing::Test {
 protected:
  void SetUp() override {
    g_transition_now = kClockStart;
    TransitionClock().SetSource(TestTransitionNow);
  }
  void TearDown() override { TransitionClock().SetSource(nullptr); }

  static void Advance(int64_t ms) { AdvanceMicroseconds(ms * 1000); }
  static void AdvanceMicroseconds(int64_t us) {
    g_transition_now = static_cast<uint64_t>(static_cast<int64_t>(g_transition_now) + us);
  }

  // Files the descriptions, a JSON array.
  void Describe(const nlohmann::json& descriptions) { system.AddTransition({{"transition", descriptions}}); }

  // The start of one frame of the controller's loop: NewFrame and the condition's timestamp.
  void Frame(uint32_t handle, TransitionCondition condition) {
    system.NewFrame(handle);
    system.UpdateFaceCaptureTimestamp(handle, condition);
  }

  TransitionSystem system;
};

// True when the captured text holds `line` as a whole line.
inline bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace Controller::test
