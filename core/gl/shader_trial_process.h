// One shader trial process (tools/kelo_shader_trial/): started without a shell, with a clean
// environment but for what the driver reads and no descriptor of the host's but its socket. The
// process the library makes (the starter) is a clone whose exit signal is none and that runs no
// executable, so no `wait`, `waitpid(-1, ...)` or SIGCHLD of the host's ever sees it (only a wait
// with __WALL or __WCLONE would): it forks the trial and ends, and the library reaps it at once,
// through its pidfd. The trial is so no child of the host's, in a session of its own; it ends when
// the host's end of its socket closes, as the host ends or kills it, or the library ends it. Then
// each build it is sent, timed against a deadline and watched for its memory, and the process
// killed past either. Where the system refuses the pidfd calls, the starter is reaped by its id
// (which no one else can reap) and the trial ended by its socket alone; where it refuses waitid,
// by wait4; where it refuses every wait, or a new process, nothing is started. Each start says
// which call was refused. The socket and the pidfd are checked to be the library's own before
// each use (utils/own_descriptor.h): one a host closed and got the number of again is given up,
// never used or closed, and the process ended, with one line.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/gl/shader_trial_protocol.h"
#include "core/gl/shader_trial_state.h"
#include "utils/own_descriptor.h"

namespace kelo::trial {

struct Stage {
  uint32_t type = 0;
  std::string_view text;
};

// How a build in the process ended: within the bounds as the driver saw it, or past one, or with
// the process: its driver failed (kCrashed), it was ended from outside with no word of its own
// (kKilled: the system's memory killer, an operator), or it had ended before it was sent the build
// (kGone). The last two say nothing of the program.
enum class Ending : uint8_t { kBuilt, kNotCompiled, kNotLinked, kPastTime, kPastMemory, kCrashed, kKilled, kGone };

struct BuildEnd {
  Ending ending = Ending::kGone;
  std::chrono::milliseconds took{0};
};

class TrialProcess;

// Everything a start needs, made on the thread that asks for it: the start itself, on a thread of
// the library's own, then allocates nothing while a host's frames, which allocate nothing, may run.
struct StartPlan {
  // `over`: entries ("NAME=value") in place of the host's of that name.
  StartPlan(std::string executable, const ContextKind& kind, const std::vector<std::string>& over = {});
  ~StartPlan();
  StartPlan(const StartPlan&) = delete;
  StartPlan& operator=(const StartPlan&) = delete;

  std::string path;
  std::string host_identity;  // what the process's driver must be
  std::vector<std::string> arguments, environment;
  std::vector<char*> argv, env;
  OwnDescriptor trial_end;  // the trial's end of its socket, until the start
  std::vector<char> stack;  // the starter's
  pid_t trial_pid = -1;     // as the starter tells it
  int exec_error = 0;       // what the starter's fork failed with
  std::string ready_text;   // room for the first message's text
  std::unique_ptr<TrialProcess> process;
  std::string why;  // when the plan could not be made
  // The first call a start found the system refusing, with its error, where it went on without
  // it, and what it does instead.
  const char* refused_call = nullptr;
  int refused_error = 0;
  const char* instead = nullptr;
};

class TrialProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // The process of the plan, once it said it is ready (within `wait`), with its driver's identity;
  // null with why when it is not.
  static std::unique_ptr<TrialProcess> Start(StartPlan& plan, std::chrono::milliseconds wait, std::string& identity,
                                             std::string& why);
  ~TrialProcess();  // kills and reaps it
  TrialProcess(const TrialProcess&) = delete;
  TrialProcess& operator=(const TrialProcess&) = delete;

  // Builds the stages, a program drawn as `draw` describes; past `deadline`, or holding more than
  // `memory` bytes above what it held idle, the process is killed. A process whose build did not
  // end within both, or that ended, serves no more builds.
  // `received` is set once the process has the whole request.
  BuildEnd Build(Mode mode, std::span<const Stage> stages, const DrawDescription& draw, Clock::time_point deadline,
                 uint64_t memory, std::atomic<bool>* received = nullptr);
  bool serves() const { return socket_.held(); }
  // Whether it still runs: its end of the socket is open, and still the library's.
  bool alive() const;
  pid_t pid() const { return pid_; }
  int socket() const { return socket_.get(); }

 private:
  friend struct StartPlan;
  TrialProcess(pid_t pid, int fd);
  enum class Wait : uint8_t { kDone, kPastTime, kPastMemory, kEnded };
  // Sends all of message, or reads all of size bytes into data, by deadline, watching memory.
  Wait Send(std::string_view message, Clock::time_point deadline, uint64_t memory_limit);
  Wait Receive(void* data, size_t size, Clock::time_point deadline, uint64_t memory_limit);
  Wait Await(short events, Clock::time_point deadline, uint64_t memory_limit);
  uint64_t ResidentBytes() const;
  // Whether its descriptors are still the library's: where one is not, it is given up and the
  // process ended.
  bool Checked();
  void End();

  pid_t pid_ = -1;
  OwnDescriptor pidfd_;  // names the process however its id is reused once it ends
  OwnDescriptor socket_;
};


}  // namespace kelo::trial
