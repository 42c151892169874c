#include "core/gl/shader_trial_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace kelo::trial {
namespace {

// How often a build's memory is read while the process works.
constexpr std::chrono::milliseconds kWatchInterval{5};

// What the driver reads of the environment, and what it needs to find the display and its shader
// cache (the host's, so that what the trial built the host's driver finds there); nothing else of
// the host's environment reaches the process.
constexpr std::string_view kKeptPrefixes[] = {"MESA_", "LIBGL_", "GALLIUM_", "GALLIVM_", "LP_", "NIR_",
                                              "EGL_",  "__EGL_", "__GLX_",   "DRI_",     "XDG_"};
constexpr std::string_view kKeptNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "HOME", "LD_LIBRARY_PATH"};

bool Kept(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  return std::any_of(std::begin(kKeptPrefixes), std::end(kKeptPrefixes),
                     [name](std::string_view p) { return name.starts_with(p); }) ||
         std::find(std::begin(kKeptNames), std::end(kKeptNames), name) != std::end(kKeptNames);
}

std::string SystemReason(const char* what, int error) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: %s", what, std::strerror(error));
  return text;
}

#ifndef P_PIDFD
constexpr idtype_t P_PIDFD = idtype_t(3);
#endif

int PidfdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdSignal(int pidfd, int signal) { return int(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

// The descriptors of this process's trial processes: a child forked from the host without exec
// closes them, so a trial ends with the host whatever becomes of the host's children.
std::atomic<int> g_held[4] = {-1, -1, -1, -1};

void Hold(int fd) {
  for (std::atomic<int>& held : g_held) {
    int none = -1;
    if (fd >= 0 && held.compare_exchange_strong(none, fd)) return;
  }
}

void Release(int fd) {
  for (std::atomic<int>& held : g_held) {
    int was = fd;
    if (fd >= 0 && held.compare_exchange_strong(was, -1)) return;
  }
}

[[maybe_unused]] const int kClosedInChildren = pthread_atfork(nullptr, nullptr, [] {
  for (std::atomic<int>& held : g_held) {
    const int fd = held.exchange(-1);
    if (fd >= 0) close(fd);
  }
});

// Reaps the starter, named by its pidfd where it has one, else by its id: its exit signal is none,
// so no wait of the host's reaps it, and its id stays its own until this one does. __WALL: a child
// whose exit signal is none is seen by no wait without it.
void ReapStarter(pid_t pid, int pidfd) {
  siginfo_t info{};
  for (;;) {
    const int r = pidfd >= 0 ? waitid(P_PIDFD, id_t(pidfd), &info, WEXITED | __WALL)
                             : waitid(P_PID, id_t(pid), &info, WEXITED | __WALL);
    if (r == 0 || (errno != EINTR && errno != EINVAL) || pidfd < 0) return;
    // A system without waits by pidfd: by its id.
    if (errno == EINVAL) pidfd = -1;
  }
}

// Reaps the trial where the host adopts orphans (a subreaper) and so has it as its child: only it,
// named by its pidfd, never another child of the host's.
void ReapAdopted(int pidfd) {
  siginfo_t info{};
  while (waitid(P_PIDFD, id_t(pidfd), &info, WEXITED) != 0 && errno == EINTR) {
  }
}

// What the starter and the trial run before their exec is on the starter's own stack, in the
// host's memory: the sanitizers know the host's thread stacks only, and take a call there that
// does not return (an exit) for a stack they cannot follow, so it is not instrumented.
#define KELO_ON_STARTER_STACK __attribute__((no_sanitize("address", "undefined")))

KELO_ON_STARTER_STACK int AboveStandard(int fd) { return fd > STDERR_FILENO || fd < 0 ? fd : fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

// Closes every descriptor from `first` on.
KELO_ON_STARTER_STACK void CloseFrom(int first) {
  if (syscall(SYS_close_range, unsigned(first), ~0u, 0u) == 0) return;
  rlimit limit{};
  const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 65536;
  for (rlim_t fd = rlim_t(first); fd < end; ++fd) close(int(fd));
}

// The trial's first word where it could not run the executable: why, as its own start would say.
[[noreturn]] KELO_ON_STARTER_STACK void ExecFailed(int error) {
  constexpr char kWhy[] = "the system refused to start a process: ";
  const char* const reason = strerrordesc_np(error) ? strerrordesc_np(error) : "an unknown error";
  char message[sizeof(Header) + 256] = {};
  const size_t length = std::min(sizeof kWhy - 1 + std::strlen(reason), sizeof message - sizeof(Header));
  const Header header{kMagic, uint32_t(Ready::kFailed), 0, uint32_t(length)};
  std::memcpy(message, &header, sizeof header);
  std::memcpy(message + sizeof header, kWhy, sizeof kWhy - 1);
  std::memcpy(message + sizeof header + sizeof kWhy - 1, reason, length - (sizeof kWhy - 1));
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, message, sizeof header + length);
  _exit(127);
}

// The starter: a clone whose exit signal is none, in this process's memory (CLONE_VM) while the
// thread that made it waits (CLONE_VFORK), with every signal blocked, so it makes only system
// calls. It runs no executable (an exec gives a process the exit signal SIGCHLD again): it forks
// the trial by the system call alone (no handler of the host's runs for it), tells its id, and
// ends. The trial, in a session of its own, so that no terminal signal of the host's reaches it,
// every signal as the system sets it, has its standard input and output on its end of the socket,
// its errors to /dev/null and nothing else of this process's descriptors, and runs the executable.
KELO_ON_STARTER_STACK int RunStarter(void* argument) {
  StartPlan& plan = *static_cast<StartPlan*>(argument);
  struct sigaction initial {};
  initial.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &initial, nullptr);
  const long trial = syscall(SYS_clone, long(SIGCHLD), nullptr, nullptr, nullptr, nullptr);
  if (trial != 0) {
    plan.trial_pid = pid_t(trial);
    plan.exec_error = trial < 0 ? errno : 0;
    _exit(0);
  }
  setsid();
  const int socket = AboveStandard(plan.sockets[1]);
  const int null = AboveStandard(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (socket < 0 || dup2(socket, STDIN_FILENO) < 0 || dup2(socket, STDOUT_FILENO) < 0) _exit(127);
  if (null < 0 || dup2(null, STDERR_FILENO) < 0) ExecFailed(errno);
  CloseFrom(STDERR_FILENO + 1);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(plan.path.c_str(), plan.argv.data(), plan.env.data());
  ExecFailed(errno);
}

// Errors by which a system refuses a clone's flag: a kernel without it, or a sandbox's filter.
bool RefusedFlag(int error) { return error == EINVAL || error == ENOSYS || error == EPERM; }

// Starts the starter, and reaps it once it has ended (as it has when the clone returns): the
// trial's id, or -1 with errno set. No signal of the host's runs in it: all are blocked in this
// thread while it runs.
pid_t StartTrial(StartPlan& plan) {
  sigset_t all, was;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &was);
  char* const top = plan.stack.data() + plan.stack.size();
  void* const stack = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15));
  constexpr int kFlags = CLONE_VM | CLONE_VFORK;  // the exit signal, the low byte, none
  int pidfd = -1;
  plan.trial_pid = -1;
  plan.exec_error = 0;
  pid_t starter = clone(&RunStarter, stack, kFlags | CLONE_PIDFD, &plan, &pidfd);
  int error = errno;
  if (starter < 0 && RefusedFlag(error)) {
    plan.refused_call = "clone with CLONE_PIDFD";
    plan.refused_error = error;
    pidfd = -1;
    starter = clone(&RunStarter, stack, kFlags, &plan);
    error = errno;
  }
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (starter < 0) {
    errno = error;
    return -1;
  }
  ReapStarter(starter, pidfd);
  if (pidfd >= 0) close(pidfd);
  errno = plan.exec_error;
  return plan.exec_error == 0 ? plan.trial_pid : -1;
}

// Room for the starter's calls.
constexpr size_t kStarterStack = 64 << 10;

}  // namespace

StartPlan::StartPlan(std::string executable, const ContextKind& kind, const std::vector<std::string>& over)
    : path(std::move(executable)) {
  arguments = {kExecutableName, std::to_string(uint32_t(kind.api)), std::to_string(kind.major),
               std::to_string(kind.minor), std::to_string(uint32_t(kind.profile))};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto named = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; entry && *entry; ++entry) {
    const bool replaced = std::any_of(over.begin(), over.end(),
                                      [&](const std::string& o) { return named(o) == named(*entry); });
    if (Kept(*entry) && !replaced) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), over.begin(), over.end());
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  ready_text.reserve(kMaxLogBytes);
  stack.resize(kStarterStack);
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    why = SystemReason("socketpair", errno);
    sockets[0] = sockets[1] = -1;
    return;
  }
  Hold(sockets[0]);
  Hold(sockets[1]);
  process.reset(new TrialProcess(-1, sockets[0]));
  sockets[0] = -1;  // the process's now
}

StartPlan::~StartPlan() {
  if (sockets[1] < 0) return;
  Release(sockets[1]);
  close(sockets[1]);
}

std::unique_ptr<TrialProcess> TrialProcess::Start(StartPlan& plan, std::chrono::milliseconds wait,
                                                  std::string& identity, std::string& why) {
  if (!plan.process) {
    why = plan.why;
    return nullptr;
  }
  std::unique_ptr<TrialProcess> process = std::move(plan.process);
  const pid_t started = StartTrial(plan);
  const int error = errno;
  Release(plan.sockets[1]);
  close(plan.sockets[1]);
  plan.sockets[1] = -1;
  if (started < 0) {
    why = SystemReason("the system refused to start a process", error);
    return nullptr;
  }
  process->pid_ = started;
  // Opened at once: its id could be another's only once it ended, was reaped by whoever adopted it
  // and the id was given again.
  process->pidfd_ = PidfdOpen(started);
  if (process->pidfd_ < 0 && !plan.refused_call) {
    plan.refused_call = "pidfd_open";
    plan.refused_error = errno;
  }
  Hold(process->pidfd_);
  fcntl(process->fd_, F_SETFL, fcntl(process->fd_, F_GETFL) | O_NONBLOCK);
  // Its start is not watched for memory: it holds nothing of an item's yet.
  const Clock::time_point deadline = Clock::now() + wait;
  Header ready;
  std::string& text = plan.ready_text;
  Wait w = process->Receive(&ready, sizeof ready, deadline, UINT64_MAX);
  if (w == Wait::kDone && (ready.magic != kMagic || ready.length > kMaxLogBytes)) w = Wait::kEnded;
  if (w == Wait::kDone) {
    text.resize(ready.length);
    w = process->Receive(text.data(), text.size(), deadline, UINT64_MAX);
  }
  if (w == Wait::kDone && ready.code == uint32_t(Ready::kReady)) {
    if (process->alive()) {
      identity.swap(text);
      return process;
    }
    w = Wait::kEnded;
  }
  why = w == Wait::kPastTime      ? "it did not say it was ready within " + std::to_string(wait.count()) + " ms"
        : w != Wait::kDone        ? std::string("it ended before it was ready")
        : text.empty()            ? std::string("it could not make a context")
                                  : text;
  return nullptr;
}

TrialProcess::~TrialProcess() { End(); }

bool TrialProcess::alive() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLRDHUP, 0};
  return poll(&p, 1, 0) == 0;
}

void TrialProcess::End() {
  // Closing its socket ends it; the kill ends it in the middle of a build too. Without its pidfd
  // it is ended by its socket alone: its id may be another's by now.
  Release(fd_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pidfd_ >= 0) {
    PidfdSignal(pidfd_, SIGKILL);
    // A host that adopts orphans (a subreaper) has the trial as its child: reaped here, never a
    // zombie. For any other host it is no child of this process's, and the wait ends at once.
    ReapAdopted(pidfd_);
    Release(pidfd_);
    close(pidfd_);
    pidfd_ = -1;
  }
  pid_ = -1;
}

uint64_t TrialProcess::ResidentBytes() const {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid_));
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen(path, "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

TrialProcess::Wait TrialProcess::Await(short events, Clock::time_point deadline, uint64_t memory_limit) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Wait::kPastTime;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                      std::chrono::milliseconds(1);
    pollfd p{fd_, events, 0};
    const int n = poll(&p, 1, int(std::min(left, kWatchInterval).count()));
    if (n < 0 && errno != EINTR) return Wait::kEnded;
    if (n > 0) return (p.revents & events) ? Wait::kDone : Wait::kEnded;
    if (memory_limit != UINT64_MAX && ResidentBytes() > memory_limit) return Wait::kPastMemory;
  }
}

TrialProcess::Wait TrialProcess::Send(std::string_view message, Clock::time_point deadline, uint64_t memory_limit) {
  while (!message.empty()) {
    const ssize_t n = send(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      message.remove_prefix(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Wait::kEnded;
    if (const Wait w = Await(POLLOUT, deadline, memory_limit); w != Wait::kDone) return w;
  }
  return Wait::kDone;
}

TrialProcess::Wait TrialProcess::Receive(void* data, size_t size, Clock::time_point deadline,
                                         uint64_t memory_limit) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = recv(fd_, at, size, MSG_DONTWAIT);
    if (n > 0) {
      at += n;
      size -= size_t(n);
      continue;
    }
    if (n == 0) return Wait::kEnded;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Wait::kEnded;
    // Readable, or ended: POLLHUP comes with what is left to read, which recv then gives.
    if (const Wait w = Await(POLLIN, deadline, memory_limit); w == Wait::kPastTime || w == Wait::kPastMemory) return w;
  }
  return Wait::kDone;
}

BuildEnd TrialProcess::Build(Mode mode, std::span<const Stage> stages, const DrawDescription& draw,
                             Clock::time_point deadline, uint64_t memory, std::atomic<bool>* received) {
  const Clock::time_point start = Clock::now();
  const auto took = [start] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start); };
  if (fd_ < 0) return {Ending::kGone, took()};
  // The bound is above what it holds now, idle between builds.
  const uint64_t limit = ResidentBytes() + memory;
  uint32_t total = 0;
  for (const Stage& s : stages) total += uint32_t(s.text.size());
  const Header header{kMagic, uint32_t(mode), uint32_t(stages.size()), total};
  std::string message(reinterpret_cast<const char*>(&header), sizeof header);
  for (const Stage& s : stages) {
    const StageHeader head{s.type, uint32_t(s.text.size())};
    message.append(reinterpret_cast<const char*>(&head), sizeof head);
  }
  for (const Stage& s : stages) message.append(s.text);
  message.append(reinterpret_cast<const char*>(&draw.state), sizeof draw.state);
  message.append(reinterpret_cast<const char*>(draw.textures.data()), draw.textures.size() * sizeof draw.textures[0]);
  message.append(reinterpret_cast<const char*>(draw.attributes.data()),
                 draw.attributes.size() * sizeof draw.attributes[0]);

  Header reply;
  std::string log;
  Wait w = Send(message, deadline, limit);
  if (w == Wait::kDone) w = Receive(&reply, sizeof reply, deadline, limit);
  if (w == Wait::kDone && (reply.magic != kMagic || reply.code != uint32_t(Outcome::kReceived) || reply.length != 0))
    w = Wait::kEnded;
  // Ended before it had the build: that says nothing of the program.
  if (w == Wait::kEnded) {
    End();
    return {Ending::kGone, took()};
  }
  if (w == Wait::kDone && received) *received = true;
  if (w == Wait::kDone) w = Receive(&reply, sizeof reply, deadline, limit);
  // Anything but an answer is its driver's failing: the process says nothing else.
  if (w == Wait::kDone && (reply.magic != kMagic || reply.length > kMaxLogBytes)) reply.code = uint32_t(Outcome::kCrashed);
  if (w == Wait::kDone && reply.code != uint32_t(Outcome::kCrashed)) {
    log.resize(reply.length);
    w = Receive(log.data(), log.size(), deadline, limit);
  }
  // A socket that ends with no word of the process's own: it was ended from outside.
  static constexpr Ending kByWait[] = {Ending::kBuilt, Ending::kPastTime, Ending::kPastMemory, Ending::kKilled};
  if (w != Wait::kDone) {
    End();
    return {kByWait[size_t(w)], took()};
  }
  static constexpr std::pair<Outcome, Ending> kByOutcome[] = {
      {Outcome::kBuilt, Ending::kBuilt}, {Outcome::kNotCompiled, Ending::kNotCompiled},
      {Outcome::kNotLinked, Ending::kNotLinked}};
  for (const auto& [outcome, ending] : kByOutcome)
    if (reply.code == uint32_t(outcome)) return {ending, took()};
  End();
  return {Ending::kCrashed, took()};
}

}  // namespace kelo::trial
