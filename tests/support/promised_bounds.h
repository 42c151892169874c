// The time bounds the library promises, as a test asserts them. A call ends within its item's
// budget and a second; a test asserts that bound and never a tighter one, so its verdict does not
// depend on how fast or how busy the machine is. The sanitizer trees run the engine and the driver
// several times slower between two checks of the time, so their bound is that many times looser.
#pragma once

#include <chrono>

#include "script/script_budget.h"

namespace kelo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kTreeFactor = 4;
#else
inline constexpr int kTreeFactor = 1;
#endif

// What the library allows past a spent budget before the call returns.
inline constexpr std::chrono::milliseconds kPromisedOverrun{1000};

// The bound on a call whose items have `budget` each.
constexpr std::chrono::milliseconds PromisedBound(std::chrono::milliseconds budget) {
  return budget + kPromisedOverrun * kTreeFactor;
}

// The bound on what the library does "at once" (a refusal before any of an item's code runs).
inline constexpr std::chrono::milliseconds kAtOnce = kPromisedOverrun * kTreeFactor;

// A budget that a set-up step or a count of what fits never reaches on a slow or busy machine: the
// test is about something other than time.
inline constexpr std::chrono::milliseconds kRoomyBudget{120'000};

// Sets the script budget for its scope and puts the one before back after it.
class ScopedScriptBudget {
 public:
  explicit ScopedScriptBudget(std::chrono::milliseconds budget) : before_(ScriptTimeBudget()) {
    SetScriptTimeBudget(budget);
  }
  ~ScopedScriptBudget() { SetScriptTimeBudget(before_); }
  ScopedScriptBudget(const ScopedScriptBudget&) = delete;
  ScopedScriptBudget& operator=(const ScopedScriptBudget&) = delete;

 private:
  std::chrono::milliseconds before_;
};

}  // namespace kelo::test
