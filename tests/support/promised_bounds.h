// The time bounds the library promises, as a test asserts them. A call ends within its item's
// budget and a second; a test asserts that bound and never a tighter one. The second is work the
// library does after the budget is spent, so it takes longer where the test gets less of a core:
// the sanitizer trees run the engine and the driver several times slower (the tree's factor), and
// a busy machine keeps the process's threads waiting for a core. So every timed bound is read over
// the interval it bounds, with how long the process's threads waited for a core in that very
// interval (EndedWithin), and its verdict is the same at any load.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>
#include <vector>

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

// How long each thread of this process (or of `process`) has waited, ready to run, for a core
// since it began: what the machine took from it. The scheduler keeps it for each thread (the
// second number of /proc/<process>/task/<id>/schedstat).
class ThreadWaits {
 public:
  static ThreadWaits Now(pid_t process = 0) {
    ThreadWaits waits;
    char folder[32] = "/proc/self/task";
    if (process > 0) std::snprintf(folder, sizeof folder, "/proc/%d/task", int(process));
    DIR* tasks = opendir(folder);
    if (!tasks) return waits;
    while (const dirent* task = readdir(tasks)) {
      if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
      char path[sizeof task->d_name + sizeof "/schedstat"], text[96];
      std::snprintf(path, sizeof path, "%s/schedstat", task->d_name);
      const int fd = openat(dirfd(tasks), path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;  // ended meanwhile
      const ssize_t n = read(fd, text, sizeof text - 1);
      close(fd);
      if (n <= 0) continue;
      text[n] = '\0';
      unsigned long long ran = 0, waited = 0;
      if (std::sscanf(text, "%llu %llu", &ran, &waited) != 2) continue;
      waits.threads_.push_back({std::atoi(task->d_name), std::chrono::nanoseconds(waited)});
    }
    closedir(tasks);
    return waits;
  }

  // Whether the scheduler's times could be read.
  bool readable() const { return !threads_.empty(); }
  // What the threads waited since each began.
  std::chrono::nanoseconds Total() const { return Since(ThreadWaits()); }
  // What one of them waited since it began (0 where it is not one of them).
  std::chrono::nanoseconds Of(pid_t thread) const {
    for (const Thread& t : threads_)
      if (t.id == thread) return t.waited;
    return std::chrono::nanoseconds(0);
  }

  // What the threads waited since `before`: each one's wait past its wait then, all of it for one
  // begun since. A thread that ended meanwhile is not counted.
  std::chrono::nanoseconds Since(const ThreadWaits& before) const {
    std::chrono::nanoseconds sum{0};
    for (const Thread& t : threads_) {
      const auto then = std::find_if(before.threads_.begin(), before.threads_.end(),
                                     [&](const Thread& b) { return b.id == t.id; });
      sum += then == before.threads_.end() ? t.waited : std::max(t.waited - then->waited, std::chrono::nanoseconds(0));
    }
    return sum;
  }

 private:
  struct Thread {
    int id;
    std::chrono::nanoseconds waited;
  };
  std::vector<Thread> threads_;
};

// An interval of the wall clock, and how long this process's threads waited for a core in it.
struct Interval {
  std::chrono::nanoseconds wall{0};
  std::chrono::nanoseconds waited{0};
  bool readable = true;  // whether the waits could be read

  // A part of this interval, `part` long, with the waits of the whole: they hold the part's.
  Interval Part(std::chrono::nanoseconds part) const { return {part, waited, readable}; }
};

// Times from its making: the waits are read before the clock at the start and after it at the
// end, so they cover the whole interval.
class Stopwatch {
 public:
  Stopwatch() : waits_(ThreadWaits::Now()), start_(std::chrono::steady_clock::now()) {}
  Interval Read() const {
    const auto wall = std::chrono::steady_clock::now() - start_;
    const ThreadWaits now = ThreadWaits::Now();
    return {wall, now.Since(waits_), now.readable() && waits_.readable()};
  }

 private:
  ThreadWaits waits_;
  std::chrono::steady_clock::time_point start_;
};

template <class Work>
Interval TimeOf(Work&& work) {
  const Stopwatch stopwatch;
  work();
  return stopwatch.Read();
}

// A time bound: what a call may take on a free core, its budgets (`fixed`) and the work past them
// (`overrun`). Over an interval it is that and what the machine took from the process in the
// interval, the time its threads waited for a core there: never less than the bound on a free
// core, and never more than that bound and all the machine took away.
class TimeBound {
 public:
  constexpr TimeBound(std::chrono::milliseconds fixed, std::chrono::milliseconds overrun)
      : fixed_(fixed), overrun_(overrun) {}
  // A bound of this long on a free core.
  template <class Rep, class Period>
  constexpr TimeBound(std::chrono::duration<Rep, Period> free_core)  // NOLINT: a duration reads as such a bound
      : fixed_(std::chrono::ceil<std::chrono::milliseconds>(free_core)), overrun_(0) {}

  std::chrono::nanoseconds Over(const Interval& interval) const { return fixed_ + overrun_ + interval.waited; }

  friend constexpr TimeBound operator+(std::chrono::milliseconds d, TimeBound b) { return {b.fixed_ + d, b.overrun_}; }
  friend constexpr TimeBound operator+(TimeBound b, std::chrono::milliseconds d) { return d + b; }
  friend constexpr TimeBound operator+(TimeBound a, TimeBound b) { return {a.fixed_ + b.fixed_, a.overrun_ + b.overrun_}; }
  friend constexpr TimeBound operator*(int k, TimeBound b) { return {k * b.fixed_, k * b.overrun_}; }
  template <class Rep, class Period>
  friend constexpr TimeBound operator+(std::chrono::duration<Rep, Period> d, TimeBound b) {
    return std::chrono::ceil<std::chrono::milliseconds>(d) + b;
  }
  friend std::ostream& operator<<(std::ostream& os, const TimeBound& b) {
    os << b.fixed_.count() << " ms";
    if (b.overrun_.count() > 0) os << " and " << b.overrun_.count() << " ms";
    return os;
  }

 private:
  std::chrono::milliseconds fixed_;
  std::chrono::milliseconds overrun_;
};

// Whether `interval` ended within `bound` over it; the failure says how both were made up.
inline ::testing::AssertionResult EndedWithin(const Interval& interval, const TimeBound& bound) {
  const auto over = bound.Over(interval);
  if (interval.wall < over) return ::testing::AssertionSuccess();
  const auto ms = [](std::chrono::nanoseconds d) { return std::chrono::round<std::chrono::milliseconds>(d).count(); };
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "took " << ms(interval.wall) << " ms, past " << ms(over) << " ms: " << bound << " on a free core and "
          << ms(interval.waited) << " ms that the process's threads waited for a core in that time";
  if (!interval.readable) failure << " (the scheduler's times could not be read here)";
  return failure;
}

// Whether `came` holds before `bound` is past over the wait for it, the waits for a core of this
// process's threads and of `process`'s (read while it lives) in that time among what stretches it:
// a wait for what another process does, by the same rule as a call's time.
template <class Came>
::testing::AssertionResult CameWithin(Came&& came, const TimeBound& bound, pid_t process = 0) {
  const Stopwatch stopwatch;
  const ThreadWaits before = process > 0 ? ThreadWaits::Now(process) : ThreadWaits();
  std::chrono::nanoseconds others{0};
  for (;;) {
    if (process > 0)
      if (const ThreadWaits now = ThreadWaits::Now(process); now.readable()) others = now.Since(before);
    if (came()) return ::testing::AssertionSuccess();
    Interval waited = stopwatch.Read();
    waited.waited += others;
    if (::testing::AssertionResult within = EndedWithin(waited, bound); !within) return within << ", and it did not come";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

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
