// One shader trial process (tools/kelo_shader_trial/): started without a shell, with a clean
// environment but for what the driver reads, no descriptor of the host's but its socket, in a
// process group of its own, ending with the thread that started it; then each build it is sent,
// timed against a deadline and watched for its memory, and the process killed past either.
#pragma once

#include <spawn.h>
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

namespace kelo::trial {

struct Stage {
  uint32_t type = 0;
  std::string_view text;
};

// How a build in the process ended: within the bounds as the driver saw it, or past one, or with
// the process (kGone: it had ended before it was sent the build, which says nothing of the program).
enum class Ending : uint8_t { kBuilt, kNotCompiled, kNotLinked, kPastTime, kPastMemory, kEnded, kGone };

struct BuildEnd {
  Ending ending = Ending::kEnded;
  std::chrono::milliseconds took{0};
};

class TrialProcess;

// Everything a start needs, made on the thread that asks for it: the start itself, on a thread of
// the library's own, then allocates nothing while a host's frames, which allocate nothing, may run.
struct StartPlan {
  StartPlan(std::string executable, const ContextKind& kind);
  ~StartPlan();
  StartPlan(const StartPlan&) = delete;
  StartPlan& operator=(const StartPlan&) = delete;

  std::string path;
  std::string host_identity;  // what the process's driver must be
  std::vector<std::string> arguments, environment;
  std::vector<char*> argv, env;
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  int sockets[2] = {-1, -1};
  std::string ready_text;  // room for the first message's text
  std::unique_ptr<TrialProcess> process;
  std::string why;  // when the plan could not be made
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
  bool serves() const { return fd_ >= 0; }
  pid_t pid() const { return pid_; }

 private:
  friend struct StartPlan;
  TrialProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  enum class Wait : uint8_t { kDone, kPastTime, kPastMemory, kEnded };
  // Sends all of message, or reads all of size bytes into data, by deadline, watching memory.
  Wait Send(std::string_view message, Clock::time_point deadline, uint64_t memory_limit);
  Wait Receive(void* data, size_t size, Clock::time_point deadline, uint64_t memory_limit);
  Wait Await(short events, Clock::time_point deadline, uint64_t memory_limit);
  uint64_t ResidentBytes() const;
  void End();

  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace kelo::trial
