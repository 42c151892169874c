// The time bounds the library promises, as a test asserts them. A call ends within its item's
// budget and a second; a test asserts that bound and never a tighter one, so its verdict does not
// depend on how fast or how busy the machine is. The second is work the library does after the
// budget is spent, so it takes longer where the machine gives the test less of a core: the
// sanitizer trees run the engine and the driver several times slower, and a busy machine shares
// each core among many. A bound's second is stretched by both when the bound is read.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <ostream>

#include "core/api/kelo_settings_api.h"
#include "script/script_budget.h"

namespace kelo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kTreeFactor = 4;
#else
inline constexpr int kTreeFactor = 1;
#endif

// What the library allows past a spent budget before the call returns, on a free core.
inline constexpr std::chrono::milliseconds kPromisedOverrun{1000};

// The processor time this thread has had: what a piece of work costs, however many others share
// the core it runs on.
inline std::chrono::nanoseconds ThreadTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// How many times longer than on a free core this thread now takes over a piece of work: a short
// spin, its processor time against the wall clock.
inline double LoadSlowdown() {
  constexpr std::chrono::milliseconds kSpin{20};
  const auto wall_start = std::chrono::steady_clock::now();
  const auto cpu_start = ThreadTime();
  auto cpu = cpu_start;
  while (std::chrono::steady_clock::now() - wall_start < kSpin) cpu = ThreadTime();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double spent = std::max(std::chrono::duration<double>(cpu - cpu_start).count(), 1e-4);
  return std::clamp(wall / spent, 1.0, 50.0);
}

// A time bound: a fixed part (the budgets) and the library's overrun, which is stretched by how
// busy the machine is at the moment the bound is compared.
class TimeBound {
 public:
  constexpr TimeBound(std::chrono::milliseconds fixed, std::chrono::milliseconds overrun)
      : fixed_(fixed), overrun_(overrun) {}

  std::chrono::milliseconds Now() const {
    return fixed_ + std::chrono::duration_cast<std::chrono::milliseconds>(overrun_ * LoadSlowdown());
  }

  friend constexpr TimeBound operator+(std::chrono::milliseconds d, TimeBound b) { return {b.fixed_ + d, b.overrun_}; }
  friend constexpr TimeBound operator+(TimeBound b, std::chrono::milliseconds d) { return d + b; }
  friend constexpr TimeBound operator+(TimeBound a, TimeBound b) { return {a.fixed_ + b.fixed_, a.overrun_ + b.overrun_}; }
  friend constexpr TimeBound operator*(int k, TimeBound b) { return {k * b.fixed_, k * b.overrun_}; }
  template <class Rep, class Period>
  friend constexpr TimeBound operator+(std::chrono::duration<Rep, Period> d, TimeBound b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d) + b;
  }
  template <class Rep, class Period>
  friend bool operator<(std::chrono::duration<Rep, Period> d, const TimeBound& b) {
    return d < b.Now();
  }
  friend std::ostream& operator<<(std::ostream& os, const TimeBound& b) {
    return os << b.Now().count() << " ms (" << b.fixed_.count() << " ms and " << b.overrun_.count()
              << " ms stretched by the machine's load)";
  }

 private:
  std::chrono::milliseconds fixed_;
  std::chrono::milliseconds overrun_;
};

// The bound on a call whose items have `budget` each.
constexpr TimeBound PromisedBound(std::chrono::milliseconds budget) {
  return {budget, kPromisedOverrun * kTreeFactor};
}

// The library's overrun alone, and the bound on what it does "at once" (a refusal before any of an
// item's code runs).
inline constexpr TimeBound kOverrun = PromisedBound(std::chrono::milliseconds(0));
inline constexpr TimeBound kAtOnce = kOverrun;

// A budget that a set-up step or a count of what fits never reaches on a slow or busy machine: the
// test is about something other than time.
inline constexpr std::chrono::milliseconds kRoomyBudget{120'000};

// How long a piece of work takes on this machine now: the slowest of three runs, so that a budget
// set from it holds while the machine's load comes and goes.
template <class Work>
std::chrono::nanoseconds SlowestOfThree(Work&& work) {
  std::chrono::nanoseconds slowest{0};
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    slowest = std::max<std::chrono::nanoseconds>(slowest, std::chrono::steady_clock::now() - start);
  }
  return slowest;
}

// How many times its measured time a piece of work that must end gets of a budget.
inline constexpr int kWorkRoom = 10;

// The budget of a call in which a test stops an item beside work it asserts the result of (another
// item's picture or answer, a step the stopped item must finish first): the short budget the stop
// is about, or kWorkRoom times the measured time of that work where this is more, so that the work
// ends on a slow or busy machine as on an idle one. The call's time is then checked against this
// budget's bound, not the short one's.
inline std::chrono::milliseconds BudgetBeside(std::chrono::nanoseconds work, std::chrono::milliseconds short_budget) {
  return std::max(short_budget, std::chrono::ceil<std::chrono::milliseconds>(kWorkRoom * work));
}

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

// The same through the C API, for a host that links only libkelo.so: the default after it.
class ScopedItemBudget {
 public:
  explicit ScopedItemBudget(std::chrono::milliseconds budget) { vkSetItemTimeBudget(int(budget.count())); }
  ~ScopedItemBudget() { vkSetItemTimeBudget(0); }
  ScopedItemBudget(const ScopedItemBudget&) = delete;
  ScopedItemBudget& operator=(const ScopedItemBudget&) = delete;
};

}  // namespace kelo::test
