#include "core/gl/shader_trial_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/prctl.h>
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
#include <initializer_list>
#include <string>
#include <vector>

#include "utils/log.h"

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

std::string SystemReason(const char* call, int error) {
  char text[160];
  std::snprintf(text, sizeof text, "the system refused %s (%s)", call, std::strerror(error));
  return text;
}

#ifndef P_PIDFD
constexpr idtype_t P_PIDFD = idtype_t(3);
#endif

int PidfdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdSignal(int pidfd, int signal) { return int(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

// The sockets of this process's trial processes: a child forked from the host without exec
// closes them, so a trial ends with the host whatever becomes of the host's children; each only
// while it is still the library's. A slot is claimed (kClaimed) before its identity is written.
struct HeldSocket {
  std::atomic<int> fd{-1};
  std::atomic<dev_t> device{0};
  std::atomic<ino_t> inode{0};
};
constexpr int kClaimed = -2;
HeldSocket g_held[4];

void Hold(const OwnDescriptor& socket) {
  if (!socket.held()) return;
  for (HeldSocket& held : g_held) {
    int none = -1;
    if (!held.fd.compare_exchange_strong(none, kClaimed)) continue;
    held.device = socket.identity().device;
    held.inode = socket.identity().inode;
    held.fd = socket.get();
    return;
  }
}

void Release(const OwnDescriptor& socket) {
  for (HeldSocket& held : g_held) {
    int was = socket.get();
    if (socket.held() && held.fd.compare_exchange_strong(was, -1)) return;
  }
}

// Out of the list and closed where it is still the library's; forgotten either way.
void Forget(OwnDescriptor& socket) {
  Release(socket);
  socket.Close();
}

[[maybe_unused]] const int kClosedInChildren = pthread_atfork(nullptr, nullptr, [] {
  for (HeldSocket& held : g_held) {
    const int fd = held.fd.exchange(-1);
    const DescriptorIdentity now = IdentityOf(fd);
    if (fd >= 0 && now.device == held.device && now.inode == held.inode) close(fd);
  }
});

// Errors by which a system refuses a call or a flag of one: a kernel without it, or a sandbox's
// filter.
bool Refused(int error) { return error == EINVAL || error == ENOSYS || error == EPERM || error == EACCES; }

// The calls the library may go on without, and what it does instead.
struct Fallback {
  const char* call;
  const char* instead;
};
constexpr Fallback kClonePidfd{"clone with CLONE_PIDFD", "its starter is reaped by its id and the trial ended by its socket alone"};
constexpr Fallback kPidfdOpen{"pidfd_open", "the trial is ended by its socket alone"};
constexpr Fallback kWaitid{"waitid", "what it starts is reaped by wait4"};

void Note(StartPlan& plan, const Fallback& fallback, int error) {
  if (plan.refused_call) return;
  plan.refused_call = fallback.call;
  plan.refused_error = error;
  plan.instead = fallback.instead;
}

// How this process may reap a child of its own: the waits the system lets it make, found by
// waiting for itself, which is no child of its own (ECHILD) wherever the call is allowed.
enum class Reaping : uint8_t { kWaitid, kWait4, kNone };

Reaping AllowedReaping(int& refused) {
  siginfo_t info{};
  if (waitid(P_PID, id_t(getpid()), &info, WEXITED | WNOHANG | __WALL) == 0 || !Refused(errno))
    return Reaping::kWaitid;
  refused = errno;
  int status = 0;
  if (wait4(getpid(), &status, WNOHANG | __WALL, nullptr) >= 0 || !Refused(errno)) return Reaping::kWait4;
  return Reaping::kNone;
}

// Waits for the child of this process with this id: with waitid, or wait4 where the system
// refuses it. __WALL: a child whose exit signal is none is seen by no wait without it.
void ReapById(pid_t pid, Reaping reaping) {
  siginfo_t info{};
  int status = 0;
  if (reaping == Reaping::kWaitid) {
    while (waitid(P_PID, id_t(pid), &info, WEXITED | __WALL) != 0 && errno == EINTR) {
    }
  } else if (reaping == Reaping::kWait4) {
    while (wait4(pid, &status, __WALL, nullptr) < 0 && errno == EINTR) {
    }
  }
}

// Reaps the starter, named by its pidfd where it has one, else by its id: its exit signal is none,
// so no wait of the host's reaps it, and its id stays its own until this one does.
void ReapStarter(pid_t pid, int pidfd, Reaping reaping) {
  siginfo_t info{};
  for (; pidfd >= 0;) {
    if (waitid(P_PIDFD, id_t(pidfd), &info, WEXITED | __WALL) == 0) return;
    if (errno == EINTR) continue;
    break;  // a system without waits by pidfd, or that refuses them: by its id
  }
  ReapById(pid, reaping);
}

// Reaps the trial where the host adopts orphans (a subreaper) and so has it as its child: only it,
// named by its pidfd, never another child of the host's; where waits by pidfd are refused, by its
// id while the host is a subreaper (the trial is then its child, and its id its own until reaped).
void ReapAdopted(pid_t pid, int pidfd) {
  siginfo_t info{};
  while (waitid(P_PIDFD, id_t(pidfd), &info, WEXITED) != 0) {
    if (errno == EINTR) continue;
    int subreaper = 0;
    if (!Refused(errno) || prctl(PR_GET_CHILD_SUBREAPER, &subreaper) != 0 || !subreaper) return;
    int refused = 0;
    ReapById(pid, AllowedReaping(refused));
    return;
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

// Appends text to the message at `length` as room allows: a copy of bytes alone, safe in a child
// forked from a threaded process.
KELO_ON_STARTER_STACK void Append(char* message, size_t room, size_t& length, const char* text) {
  const size_t n = std::min(std::strlen(text), room - length);
  std::memcpy(message + length, text, n);
  length += n;
}

// The trial's first word where it could not run the executable: the call the system refused and
// why, as its own start would say.
[[noreturn]] KELO_ON_STARTER_STACK void ExecFailed(const char* call, int error) {
  const char* const reason = strerrordesc_np(error) ? strerrordesc_np(error) : "an unknown error";
  char message[sizeof(Header) + 256] = {};
  size_t length = sizeof(Header);
  for (const char* part : {"the system refused ", call, " (", reason, ")"}) Append(message, sizeof message, length, part);
  const Header header{kMagic, uint32_t(Ready::kFailed), 0, uint32_t(length - sizeof(Header))};
  std::memcpy(message, &header, sizeof header);
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, message, length);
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
  const int socket = AboveStandard(plan.trial_end.get());
  const int null = AboveStandard(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (socket < 0 || dup2(socket, STDIN_FILENO) < 0 || dup2(socket, STDOUT_FILENO) < 0) _exit(127);
  if (null < 0 || dup2(null, STDERR_FILENO) < 0) ExecFailed("/dev/null as its standard error", errno);
  CloseFrom(STDERR_FILENO + 1);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(plan.path.c_str(), plan.argv.data(), plan.env.data());
  ExecFailed("execve", errno);
}

// Starts the starter, and reaps it once it has ended (as it has when the clone returns): the
// trial's id, or -1 with errno set and the call the system refused in `call`. No signal of the
// host's runs in it: all are blocked in this thread while it runs. Nothing is started that could
// not be reaped.
pid_t StartTrial(StartPlan& plan, const char*& call) {
  int error = 0;
  const Reaping reaping = AllowedReaping(error);
  if (reaping == Reaping::kNone) {
    call = "waitid and wait4";
    errno = error;
    return -1;
  }
  if (reaping == Reaping::kWait4) Note(plan, kWaitid, error);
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
  error = errno;
  if (starter < 0 && Refused(error)) {
    // Refused the flag, or clone itself: only a plain clone that is made tells which.
    const int flag_error = error;
    pidfd = -1;
    starter = clone(&RunStarter, stack, kFlags, &plan);
    error = errno;
    if (starter >= 0) Note(plan, kClonePidfd, flag_error);
  }
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (starter < 0) {
    call = "clone";
    errno = error;
    return -1;
  }
  ReapStarter(starter, pidfd, reaping);
  if (pidfd >= 0) close(pidfd);
  call = "clone";  // the starter's fork of the trial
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
  int sockets[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    why = SystemReason("socketpair", errno);
    return;
  }
  trial_end = OwnDescriptor(sockets[1]);
  Hold(trial_end);
  process.reset(new TrialProcess(-1, sockets[0]));
}

StartPlan::~StartPlan() { Forget(trial_end); }

TrialProcess::TrialProcess(pid_t pid, int fd) : pid_(pid), socket_(fd) { Hold(socket_); }

std::unique_ptr<TrialProcess> TrialProcess::Start(StartPlan& plan, std::chrono::milliseconds wait,
                                                  std::string& identity, std::string& why) {
  if (!plan.process) {
    why = plan.why;
    return nullptr;
  }
  std::unique_ptr<TrialProcess> process = std::move(plan.process);
  // Made on another thread, while the host may have closed descriptors it did not open.
  if (!plan.trial_end.Ours() || !process->socket_.Ours()) {
    Forget(plan.trial_end);
    Forget(process->socket_);
    why = "its socket was closed by the host before it started";
    return nullptr;
  }
  const char* call = nullptr;
  const pid_t started = StartTrial(plan, call);
  const int error = errno;
  Forget(plan.trial_end);
  if (started < 0) {
    why = SystemReason(call, error);
    return nullptr;
  }
  process->pid_ = started;
  // Opened at once: its id could be another's only once it ended, was reaped by whoever adopted it
  // and the id was given again.
  const int pidfd = PidfdOpen(started);
  if (pidfd < 0 && Refused(errno)) Note(plan, kPidfdOpen, errno);
  process->pidfd_ = OwnDescriptor(pidfd, true);
  const int fd = process->socket_.get();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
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
  if (!socket_.Ours()) return false;
  pollfd p{socket_.get(), POLLRDHUP, 0};
  return poll(&p, 1, 0) == 0;
}

bool TrialProcess::Checked() {
  if (socket_.Ours() && (!pidfd_.held() || pidfd_.Ours())) return true;
  End();
  return false;
}

void TrialProcess::End() {
  // Closing its socket ends it; the kill ends it in the middle of a build too. Without its pidfd
  // it is ended by its socket alone: its id may be another's by now. A descriptor that is no
  // longer the library's (the host closed it and has its number for another) is neither used nor
  // closed: its other end then sees it closed, and the process ends.
  const bool socket_given_up = socket_.held() && !socket_.Ours();
  const bool pidfd_given_up = pidfd_.held() && !pidfd_.Ours();
  if (socket_given_up || pidfd_given_up) {
    const std::string numbers = socket_given_up && pidfd_given_up
                                    ? fmt::format("{} (its socket) and {} (its pidfd) are", socket_.get(), pidfd_.get())
                                    : socket_given_up ? fmt::format("{} (its socket) is", socket_.get())
                                                      : fmt::format("{} (its pidfd) is", pidfd_.get());
    KLOGW(LOG_MODULE_PIPE,
          "shader trial: descriptor {} no longer the library's (closed by the host, the number now another's): "
          "given up without closing, and the trial started again",
          numbers);
  }
  Forget(socket_);
  if (pidfd_given_up) pidfd_.GiveUp();
  if (pidfd_.held()) {
    PidfdSignal(pidfd_.get(), SIGKILL);
    // A host that adopts orphans (a subreaper) has the trial as its child: reaped here, never a
    // zombie. For any other host it is no child of this process's, and the wait ends at once.
    ReapAdopted(pid_, pidfd_.get());
    pidfd_.Close();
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
    pollfd p{socket_.get(), events, 0};
    const int n = poll(&p, 1, int(std::min(left, kWatchInterval).count()));
    if (n < 0 && errno != EINTR) return Wait::kEnded;
    if (n > 0) return (p.revents & events) ? Wait::kDone : Wait::kEnded;
    if (memory_limit != UINT64_MAX && ResidentBytes() > memory_limit) return Wait::kPastMemory;
  }
}

TrialProcess::Wait TrialProcess::Send(std::string_view message, Clock::time_point deadline, uint64_t memory_limit) {
  while (!message.empty()) {
    const ssize_t n = send(socket_.get(), message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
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
    const ssize_t n = recv(socket_.get(), at, size, MSG_DONTWAIT);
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
  if (!socket_.held() || !Checked()) return {Ending::kGone, took()};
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
