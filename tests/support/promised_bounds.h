// The time bounds the library promises, as a test asserts them. A call ends within its item's
// budget and a second; a test asserts that bound and never a tighter one. The second is work the
// library does after the budget is spent, so it takes longer where the test gets less of a core:
// the sanitizer trees run the engine and the driver several times slower (the tree's factor), and
// a busy machine keeps the process's threads waiting for a core. So every timed bound is read over
// the interval it bounds, with how long the process's threads waited for a core in that very
// interval (EndedWithin), and its verdict is the same at any load. The budget itself is the wall
// clock's, so what the machine takes counts against an item as its own time: a verdict that work
// within a budget ended is taken only from a try that left the work its room (WithRoomLeft).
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
#include <sstream>
#include <source_location>
#include <string>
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

// How long each thread of this process (or of `process`), and of a `helper` process besides, has
// waited, ready to run, for a core since it began: what the machine took from it. The scheduler
// keeps it for each thread (the second number of /proc/<process>/task/<id>/schedstat).
class ThreadWaits {
 public:
  static ThreadWaits Now(pid_t process = 0, pid_t helper = 0) {
    ThreadWaits waits;
    waits.Read(process);
    if (helper > 0 && helper != process) waits.Read(helper);
    return waits;
  }

  // Whether the scheduler's times could be read, of every process asked for.
  bool readable() const { return readable_ && !threads_.empty(); }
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
  // Adds the threads of `process` (0: this one).
  void Read(pid_t process) {
    char folder[32] = "/proc/self/task";
    if (process > 0) std::snprintf(folder, sizeof folder, "/proc/%d/task", int(process));
    DIR* tasks = opendir(folder);
    if (!tasks) {
      readable_ = false;
      return;
    }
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
      threads_.push_back({std::atoi(task->d_name), std::chrono::nanoseconds(waited)});
    }
    closedir(tasks);
  }

  struct Thread {
    int id;
    std::chrono::nanoseconds waited;
  };
  std::vector<Thread> threads_;
  bool readable_ = true;
};

// A process of the library's own that its calls wait for (the shader trial process), as a test
// reads its id at each end of an interval: kelo::testing::ShaderTrialPid. Its threads' waits for a
// core stretch the calls as this process's own do.
using HelperProcess = pid_t (*)();

// An interval of the wall clock, and how long this process's threads (and a helper's) waited for
// a core in it.
struct Interval {
  std::chrono::nanoseconds wall{0};
  std::chrono::nanoseconds waited{0};
  bool readable = true;  // whether the waits could be read

  // A part of this interval, `part` long, with the waits of the whole: they hold the part's.
  Interval Part(std::chrono::nanoseconds part) const { return {part, waited, readable}; }
};

// Times from its making: the waits are read before the clock at the start and after it at the
// end, so they cover the whole interval; with a helper, its threads' too. A helper process that
// ended or began in the interval took its waits with it: the interval's are not readable.
class Stopwatch {
 public:
  explicit Stopwatch(HelperProcess helper = nullptr)
      : helper_(helper),
        process_(helper ? helper() : 0),
        waits_(ThreadWaits::Now(0, process_)),
        start_(std::chrono::steady_clock::now()) {}
  Interval Read() const {
    const auto wall = std::chrono::steady_clock::now() - start_;
    const pid_t process = helper_ ? helper_() : 0;
    const ThreadWaits now = ThreadWaits::Now(0, process);
    return {wall, now.Since(waits_), now.readable() && waits_.readable() && process == process_};
  }

 private:
  HelperProcess helper_;
  pid_t process_;
  ThreadWaits waits_;
  std::chrono::steady_clock::time_point start_;
};

template <class Work>
Interval TimeOf(Work&& work, HelperProcess helper = nullptr) {
  const Stopwatch stopwatch(helper);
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

// What a try says of work that must end within the budget it runs under (an item's part of a
// frame beside one that is stopped, another thread's call meanwhile, a build the budget must
// hold): each verdict that it did not end is held until the try is known to have left the work
// its room (WithRoomLeft).
class WorkEnded {
 public:
  void Expect(const char* what, const ::testing::AssertionResult& ended,
              std::source_location at = std::source_location::current()) {
    if (!ended) held_.push_back({std::string(what) + ": " + ended.message(), at.file_name(), int(at.line())});
  }
  bool all() const { return held_.empty(); }
  // Each held verdict as a failure at its place, and what the try left the work.
  void Give(const std::string& try_left) const {
    for (const Held& h : held_) ADD_FAILURE_AT(h.file, h.line) << h.text << "\n" << try_left;
  }

 private:
  struct Held {
    std::string text;
    const char* file;
    int line;
  };
  std::vector<Held> held_;
};

// The same of two values, as a verdict WorkEnded holds.
template <class Got, class Wanted>
::testing::AssertionResult Gave(const Got& got, const Wanted& wanted) {
  if (got == wanted) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "gave " << ::testing::PrintToString(got) << ", not "
                                       << ::testing::PrintToString(wanted);
}

// Runs attempt(budget, ended) until its verdicts on the work that must end (`ended`) are read
// where the machine left that work `room`. A script's budget is the wall clock's, so what the
// machine takes from the process (the time its threads, and the helper's, wait for a core) counts
// against the work as its own time; a try whose work ended says so at any load, but one in which
// it did not is a verdict only where the budget less what the machine took in the try is at least
// `room`. Otherwise the try is made again under a budget that leaves it: twice the last one, or the
// room and twice what the machine took, where that is more; at most kWorkRoom times the room, where
// the try's verdicts stand as they are. Every other assertion of a try is made at once.
template <class Try>
void WithRoomLeft(std::chrono::milliseconds room, Try&& attempt, HelperProcess helper = nullptr) {
  const std::chrono::milliseconds most = kWorkRoom * room;
  const auto ms = [](std::chrono::nanoseconds d) { return std::chrono::ceil<std::chrono::milliseconds>(d); };
  for (std::chrono::milliseconds budget = room;;) {
    WorkEnded ended;
    const Stopwatch stopwatch(helper);
    attempt(budget, ended);
    const Interval took = stopwatch.Read();
    const bool room_left = took.readable && budget - took.waited >= room;
    if (ended.all() || room_left || budget >= most) {
      std::ostringstream left;
      left << "under a budget of " << budget.count() << " ms, of which the process's threads waited "
           << ms(took.waited).count() << " ms for a core in the try";
      if (!took.readable) left << " (not all of the waits could be read)";
      if (!room_left) left << ": not even " << most.count() << " ms, ten times its room, left the work " << room.count() << " ms";
      ended.Give(left.str());
      return;
    }
    budget = std::min(most, std::max(2 * budget, ms(room + 2 * took.waited)));
  }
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
