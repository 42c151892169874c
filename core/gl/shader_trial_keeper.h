// Keeps the one trial process of the library's process: starts it for the host's context kind,
// lends it to one build at a time, and starts it again once a build ended it, or at the next build
// or set-up once it was ended from outside or by the library's teardown. A start that failed is
// tried again at the next set-up, and one that was slow also at the next build after a pause.
// Every start is made by a thread of the keeper's own, so no host call waits for one longer than
// the grace it gives.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/gl/shader_trial_process.h"

namespace kelo::trial {

// The host's context: its kind, and its driver's GL_VENDOR, GL_RENDERER and GL_VERSION, each
// ended by '\n', which the trial process's must equal.
struct HostContext {
  ContextKind kind;
  std::string identity;

  bool operator==(const HostContext&) const = default;
};

class Keeper {
 public:
  using Clock = TrialProcess::Clock;

  // A start on a machine however busy, or a tree however slow, is far within this; one that is not
  // is taken as failed, and tried again at a build once this long has passed.
  static constexpr std::chrono::milliseconds kStartWait{10000};
  // How long a host call waits for starts in all past its items' budgets: the second a call may run
  // past its budget. A start takes about 40 ms.
  static constexpr std::chrono::milliseconds kStartGrace{1000};

  // This process's keeper (a process forked from the host has one of its own).
  static Keeper& Of();

  // The host's context: a process of another kind, or of another executable, is ended and one for
  // this one started. At set-up, a start that failed is tried again, and a process ended from
  // outside started again.
  enum When : uint8_t { kAtSetup, kAtBuild };
  void Configure(const HostContext& host, When when);
  // The executable to start: empty for the one beside the library.
  void SetExecutable(const std::string& path);
  // Entries of its environment over the host's (tests).
  void SetEnvironment(const std::vector<std::string>& entries);
  // The wait of every start from the next on in place of kStartWait (tests; 0: kStartWait again).
  void SetStartWait(std::chrono::milliseconds wait);
  // What each host call waits for starts from now on in place of kStartGrace (tests; 0: kStartGrace
  // again).
  void SetStartGrace(std::chrono::milliseconds grace);

  struct Answer {
    enum Kind : uint8_t { kBuilt, kUnavailable, kNotStarted, kBusy } kind = kBuilt;
    BuildEnd end;
  };
  // A build by the trial process within `left`, waiting that long for another build to end. A
  // start of the process the build waits for is the library's wait, charged to no item and
  // bounded apart (kStartGrace in all per host call). A build the process did not end itself (it
  // ended before it had it, or was ended from outside) is made once more by a new process.
  Answer Build(Mode mode, std::span<const Stage> stages, const DrawDescription& draw,
               std::chrono::milliseconds left, uint64_t memory);

  // Ends the process and reaps it (after a start or a build under way), and forgets the host's
  // context: the next set-up or build starts one again.
  void End();

  // Why there is no trial process, once per reason; empty when there is one, or the reason was
  // given before.
  std::string TakeUnavailable();
  // The trial process's id, once a start that runs has ended; 0 when there is none.
  pid_t Pid();
  // Whether a build is in the process now: it has the whole request.
  bool Building();

 private:
  enum class State : uint8_t { kUnconfigured, kStarting, kReady, kUnavailable };

  Keeper() = default;
  // Waits, charged to no item, for a start that runs; false when it still runs past what is left
  // of the grace in this host call.
  bool AwaitStart(std::unique_lock<std::mutex>& lock);
  void StartAgain();  // with mutex_ held
  void Run();
  void Failed(std::string why, bool slow);  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<HostContext> host_;
  std::string executable_;  // empty: beside the library
  std::vector<std::string> environment_;
  State state_ = State::kUnconfigured;
  bool start_asked_ = false;
  bool starting_ = false;  // the thread is starting a process
  bool thread_started_ = false;
  // Moves on with every configuration: a start or a build of an earlier one is not kept.
  uint64_t generation_ = 0;
  // The next start's, made where it is asked for.
  std::unique_ptr<StartPlan> plan_;
  // Out while a build has it.
  std::unique_ptr<TrialProcess> process_;
  bool lent_ = false;
  std::atomic<bool> received_{false};  // by the process a build has
  pid_t pid_ = 0;  // of the process, also while a build has it
  std::string unavailable_;
  bool unavailable_given_ = false;
  // A start that did not end within its wait is tried again at a build this long after.
  bool slow_ = false;
  Clock::time_point failed_at_{};
  std::chrono::milliseconds start_wait_ = kStartWait;
  std::chrono::milliseconds start_grace_ = kStartGrace;
};

// The kind and driver of the context current on this thread; none without one.
std::optional<HostContext> ReadHostContext();

// The executable beside the library's own file, found from where the library was loaded.
std::string ExecutableBesideLibrary();

}  // namespace kelo::trial
