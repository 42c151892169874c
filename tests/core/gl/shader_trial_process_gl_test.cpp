// The shader trial process is the library's alone: it holds nothing of the host's environment but
// what the driver reads, no descriptor of the host's but its socket, runs in a session of its own,
// and ends with the host however the host ends, also in the middle of a build, when it reads
// nothing that would tell it. It is no child of the host's, and what starts it no host's wait or
// SIGCHLD sees: a host that reaps every child at its end ends at once, one with a SIGCHLD handler
// of its own or SIGCHLD ignored loses none of its own children's ends to it, one that counts them
// in its handler counts its own alone, in every run and beside busy loops, and a trial killed
// between builds is no zombie of the host's and is started again at the next set-up; a subreaper
// that adopted it waits for no process of the library's once the library is torn down. Where the
// system refuses the pidfd calls, or waitid, the trial serves; where it refuses a new process or
// every wait, none is started; either way nothing is left for the host to reap, and one line names
// the call refused. Each way it cannot start is one line naming the cause. A host that closes every
// descriptor it did not open and opens files of its own keeps them whole: the library gives up the
// numbers that are no longer its own, without closing them, in one line. The
// hosts here are children of the test, so the test can kill them outright; the test's own process
// never starts EGL.
#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/shader_trial.h"
#include "core/gl/shader_trial_seam.h"
#include "script/script_budget.h"
#include "support/egl_context.h"
#include "support/host_descriptors.h"
#include "support/promised_bounds.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr char kCheapFragment[] = "#version 430\nout vec4 o;\nvoid main(){ o = vec4(1.0); }\n";
constexpr char kVertex[] = "#version 430\nvoid main(){ gl_Position = vec4(0.0); }\n";

// A host on a context of its own with the library set up: its trial's id. Its builds wait for a
// start of the trial (after a kill) as long as the start takes on a busy machine: these hosts are
// about processes, not about the second a host call gives starts.
pid_t SetUpHost(EglContext& egl, GLVariant variant) {
  if (!egl.Create(variant) || vkSetup(nullptr, 0, nullptr) != 1) _exit(2);
  kelo::testing::SetShaderTrialStartGrace(kRoomyBudget);
  return kelo::testing::ShaderTrialPid();
}

// Whether a program is built in the trial and admitted.
bool Admitted(const std::string& fragment) {
  const trial::Stage stages[] = {{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, fragment}};
  return kelo::ProgramTrialRefusal("a test", stages).empty();
}

// A build the driver works on for far longer than the test waits, in little memory.
std::string LongBuild() {
  std::string text = "#version 430\nuniform float u; out vec4 o;\nvoid main(){ float y = u; ";
  for (int i = 0; i < 3000; ++i) text += "y = sin(y * 1.1) + cos(y); ";
  return text + "o = vec4(y); }\n";
}

// The host: a context, the library set up on it, its trial process's id written to `report`; then,
// once told, that process building a program for much longer than the test waits, and a byte
// written once the build is in it. Its environment and one of its descriptors are what the trial
// must not get.
[[noreturn]] void RunHost(int report, int go) {
  setenv("KELO_HOST_SECRET", "the host's", 1);
  setenv("MESA_KELO_TRIAL_TEST", "kept", 1);
  [[maybe_unused]] const int stray = open("/dev/null", O_RDONLY);  // no close-on-exec
  EglContext egl;
  const pid_t trial = SetUpHost(egl, GLVariant::Compat33);
  if (write(report, &trial, sizeof trial) != sizeof trial) _exit(3);
  char byte = 0;
  if (read(go, &byte, 1) != 1) _exit(4);
  std::thread([report] {
    while (!kelo::testing::ShaderTrialBuilding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const char built = 1;
    if (write(report, &built, 1) != 1) _exit(5);
  }).detach();
  SetScriptTimeBudget(kRoomyBudget);
  const std::string fragment = LongBuild();
  const trial::Stage stages[] = {{GL_VERTEX_SHADER, "#version 430\nvoid main(){ gl_Position = vec4(0.0); }\n"},
                                 {GL_FRAGMENT_SHADER, fragment}};
  kelo::ProgramTrialRefusal("a test", stages);
  for (;;) pause();
}

std::set<std::string> Environment(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\0', at);
    const std::string entry = all.substr(at, end - at);
    names.insert(entry.substr(0, entry.find('=')));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return names;
}

// Each open descriptor and what it is.
std::set<std::string> Descriptors(pid_t pid) {
  std::set<std::string> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char target[256] = {};
      const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      const std::string what(target, n > 0 ? size_t(n) : 0);
      out.insert(std::string(e->d_name) + " " + (what.rfind("socket:", 0) == 0 ? "socket" : what));
    }
    closedir(d);
  }
  return out;
}

// Whether the process has ended: gone, or a zombie waiting for whoever adopted it.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  return !(stat >> id >> name >> state) || state == "Z" || state == "X";
}

// Whether every thread of the process has ended (so has its hold on its descriptors): what a
// zombie leader of still running threads has not.
bool Finished(pid_t pid) {
  if (!Ended(pid)) return false;
  size_t threads = 0;
  if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (dirent* e = readdir(d)) threads += e->d_name[0] != '.';
    closedir(d);
  }
  return threads <= 1;
}

// Its parent's id; 0 once it is gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  pid_t parent = 0;
  return (stat >> id >> name >> state >> parent) ? parent : 0;
}

// Waits for a child of the test up to `give_up`: its status, or -1 when it still runs.
int Await(pid_t child, std::chrono::seconds give_up) {
  const auto until = std::chrono::steady_clock::now() + give_up;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// The end of a host that did not end: it and its trial are killed.
void EndStuck(pid_t host, pid_t trial) {
  kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  if (trial > 0 && !Ended(trial)) kill(trial, SIGKILL);
}

TEST(ShaderTrialProcess, HoldsNothingOfTheHostsAndEndsWithTheHostInTheMiddleOfABuild) {
  int report[2], go[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) RunHost(report[1], go[0]);
  close(report[1]);
  close(go[0]);
  pid_t trial = 0;
  ASSERT_EQ(read(report[0], &trial, sizeof trial), ssize_t(sizeof trial));
  ASSERT_GT(trial, 0);

  const std::set<std::string> names = Environment(trial);
  EXPECT_EQ(names.count("KELO_HOST_SECRET"), 0u);
  EXPECT_EQ(names.count("PATH"), 0u);
  EXPECT_EQ(names.count("MESA_KELO_TRIAL_TEST"), 1u);
  EXPECT_EQ(Descriptors(trial), (std::set<std::string>{"0 socket", "1 socket", "2 /dev/null"}));
  EXPECT_EQ(getpgid(trial), trial);
  EXPECT_EQ(getsid(trial), trial);
  EXPECT_NE(ParentOf(trial), host);

  // Killed outright while the trial process builds, and so reads nothing that would tell it.
  const char byte = 1;
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  char building = 0;
  ASSERT_EQ(read(report[0], &building, 1), 1);
  ASSERT_EQ(kill(host, SIGKILL), 0);
  ASSERT_EQ(waitpid(host, nullptr, 0), host);
  // At once: the build alone takes far longer.
  EXPECT_TRUE(CameWithin([&] { return Ended(trial); }, kAtOnce, trial)) << "the trial's end";
  if (!Ended(trial)) kill(trial, SIGKILL);
}


// A host of the test's own: a child process that tells the test what it saw through a pipe.
class HostProcess {
 public:
  // Runs `body` in a new host, given its end of the pipe; the host ends when it returns.
  explicit HostProcess(const std::function<void(int report)>& body) {
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      body(fds[1]);
      _exit(0);
    }
    close(fds[1]);
    report_ = fds[0];
  }
  ~HostProcess() {
    if (report_ >= 0) close(report_);
    if (pid_ > 0 && status_ < 0) EndStuck(pid_, 0);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  pid_t pid() const { return pid_; }
  template <class T>
  T Read() {
    T value{};
    if (read(report_, &value, sizeof value) != ssize_t(sizeof value)) return T{};
    return value;
  }
  std::string ReadAll() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(report_, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
  }
  // Its status once it ends within `give_up`; -1 while it still runs (it is then killed).
  int Status(std::chrono::seconds give_up) {
    status_ = Await(pid_, give_up);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  int status_ = -1;
};

template <class T>
void Tell(int report, const T& value) {
  if (write(report, &value, sizeof value) != ssize_t(sizeof value)) _exit(3);
}

class ShaderTrialHost : public ::testing::TestWithParam<GLVariant> {};

// The host's end is timed from its first fork to its last reap, in the host, over what its threads
// and its worker waited for a core. Its process's own end after that is the kernel's, which ends
// its threads one by one: a thread that ended took what it waited for a core with it, so that wait
// cannot be read, and the end is awaited, not timed.
TEST_P(ShaderTrialHost, AHostThatReapsEveryChildAtItsEndEndsAtOnce) {
  HostProcess host([variant = GetParam()](int report) {
    EglContext egl;
    Tell(report, SetUpHost(egl, variant));
    const Stopwatch ending;
    // A worker of its own, then the end common in C hosts: every child reaped (each once what it
    // waited for a core is read).
    if (fork() == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      _exit(7);
    }
    std::chrono::nanoseconds children{0};
    int worker = 0;
    for (siginfo_t child{}; waitid(P_ALL, 0, &child, WEXITED | WNOWAIT) == 0;) {
      children += ThreadWaits::Now(child.si_pid).Total();
      waitpid(child.si_pid, &worker, 0);
    }
    Interval took = ending.Read();
    took.waited += children;
    Tell(report, took);
    _exit(WIFEXITED(worker) ? WEXITSTATUS(worker) : 9);
  });
  const pid_t trial = host.Read<pid_t>();
  ASSERT_GT(trial, 0);
  const int status = host.Status(std::chrono::seconds(30));
  if (status < 0) kill(trial, SIGKILL);
  ASSERT_GE(status, 0) << "the host waits on the trial for ever";
  EXPECT_TRUE(EndedWithin(host.Read<Interval>(), std::chrono::milliseconds(100) + kAtOnce));
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the host reaped its worker";
  // Its end closed the trial's socket: the trial ends too, at once.
  EXPECT_TRUE(CameWithin([&] { return Ended(trial); }, kAtOnce, trial)) << "the trial's end";
  if (!Ended(trial)) kill(trial, SIGKILL);
}

// How a host takes its children's ends: by a SIGCHLD handler that reaps every child, or by
// ignoring SIGCHLD (the system reaps them).
enum class ChildHandling { kHandler, kIgnored };

std::atomic<int> g_worker_status{-1};
pid_t g_worker = 0;

void ReapEveryChild(int) {
  int status = 0;
  for (pid_t child; (child = waitpid(-1, &status, WNOHANG)) > 0;)
    if (child == g_worker) g_worker_status = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

class ShaderTrialChildHandling : public ::testing::TestWithParam<std::tuple<GLVariant, ChildHandling>> {};

TEST_P(ShaderTrialChildHandling, AHostWithItsOwnLosesNothingAndItsTrialServes) {
  const auto [variant, handling] = GetParam();
  HostProcess host([variant = variant, handling = handling](int) {
    struct sigaction action {};
    action.sa_handler = handling == ChildHandling::kHandler ? &ReapEveryChild : SIG_IGN;
    action.sa_flags = SA_RESTART;
    sigaction(SIGCHLD, &action, nullptr);
    EglContext egl;
    const pid_t trial = SetUpHost(egl, variant);
    if (trial <= 0) _exit(3);
    SetScriptTimeBudget(kRoomyBudget);
    // Programs built, the trial killed and started again, and built again.
    if (!Admitted(kCheapFragment)) _exit(4);
    kill(trial, SIGKILL);
    const std::string another = std::string(kCheapFragment).insert(25, " ");
    if (!Admitted(another)) _exit(5);
    if (handling == ChildHandling::kIgnored) _exit(0);
    // Its own worker's end is its own to take.
    g_worker = fork();
    if (g_worker == 0) _exit(7);
    _exit(CameWithin([] { return g_worker_status >= 0; }, kAtOnce) && g_worker_status == 7 ? 0 : 6);
  });
  const int status = host.Status(std::chrono::seconds(60));
  ASSERT_GE(status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ShaderTrialChildHandling,
                         ::testing::Combine(::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                                            ::testing::Values(ChildHandling::kHandler, ChildHandling::kIgnored)),
                         [](const auto& info) {
                           return std::string(VariantName(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == ChildHandling::kHandler ? "_handler" : "_ignored");
                         });

TEST_P(ShaderTrialHost, ATrialKilledBetweenBuildsIsNoZombieOfTheHostsAndStartsAgainAtSetUp) {
  HostProcess host([variant = GetParam()](int report) {
    EglContext egl;
    const pid_t first = SetUpHost(egl, variant);
    if (first <= 0) _exit(2);
    kill(first, SIGKILL);
    // It ends, and whoever adopted it reaps it: never the host, which has no child to reap.
    CameWithin([&] { return Finished(first) && ParentOf(first) != getpid(); }, kAtOnce, first);
    const bool not_ours = ParentOf(first) != getpid() && waitpid(-1, nullptr, WNOHANG) < 0;
    vkSetup(nullptr, 0, nullptr);
    const pid_t pids[3] = {first, kelo::testing::ShaderTrialPid(), not_ours ? 1 : 0};
    Tell(report, pids);
  });
  const auto pids = host.Read<std::array<pid_t, 3>>();
  EXPECT_EQ(pids[2], 1) << "the killed trial stays the host's zombie";
  EXPECT_GT(pids[1], 0);
  EXPECT_NE(pids[1], pids[0]) << "no trial runs after set-up";
  if (host.Status(std::chrono::seconds(30)) < 0 && pids[1] > 0) kill(pids[1], SIGKILL);
}

// A host that counts its children's ends in a SIGCHLD handler of its own that reaps every child:
// what it reaps is its own alone, while the library starts its trial at set-up and again at the
// next build after the trial was killed.
constexpr int kWorkers = 3;
std::atomic<int> g_own_ends{0}, g_strangers{0};
pid_t g_workers[kWorkers] = {};
// Handlers running: the handler runs on whichever of the host's threads the signal finds, and may
// have reaped a child it has not counted yet.
std::atomic<int> g_counting{0};

void CountEveryChild(int) {
  const int saved = errno;
  ++g_counting;
  for (pid_t child; (child = waitpid(-1, nullptr, WNOHANG)) > 0;)
    ++(std::find(std::begin(g_workers), std::end(g_workers), child) != std::end(g_workers) ? g_own_ends : g_strangers);
  --g_counting;
  errno = saved;
}

// The host's children now: their ids and states.
std::vector<std::pair<pid_t, std::string>> ChildrenOf(pid_t parent) {
  std::vector<std::pair<pid_t, std::string>> children;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = pid_t(std::atoi(e->d_name));
      if (pid <= 0 || ParentOf(pid) != parent) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string id, name, state;
      stat >> id >> name >> state;
      children.emplace_back(pid, name + " " + state);
    }
    closedir(d);
  }
  return children;
}

// Processes that spin on every core while they live.
class BusyLoops {
 public:
  BusyLoops() {
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile uint64_t n = 0;
        for (;;) n = n + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

TEST_P(ShaderTrialHost, AHostThatReapsEveryChildInItsHandlerReapsOnlyItsOwn) {
  for (const bool busy : {false, true}) {
    const std::optional<BusyLoops> loops = busy ? std::make_optional<BusyLoops>() : std::nullopt;
    for (int run = 0; run < 10; ++run) {
      SCOPED_TRACE(std::string(busy ? "beside busy loops, run " : "run ") + std::to_string(run));
      HostProcess host([variant = GetParam()](int report) {
        struct sigaction action {};
        action.sa_handler = &CountEveryChild;
        action.sa_flags = SA_RESTART;
        sigaction(SIGCHLD, &action, nullptr);
        // Workers that end while the library starts its trial, and after. Each one's id is known
        // before the handler can take its end: on a busy machine a worker may end before its
        // fork has returned here.
        sigset_t child_ends, was;
        sigemptyset(&child_ends);
        sigaddset(&child_ends, SIGCHLD);
        for (int i = 0; i < kWorkers; ++i) {
          sigprocmask(SIG_BLOCK, &child_ends, &was);
          g_workers[i] = fork();
          if (g_workers[i] == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + 60 * i));
            _exit(0);
          }
          sigprocmask(SIG_SETMASK, &was, nullptr);
        }
        EglContext egl;
        const pid_t trial = SetUpHost(egl, variant);
        SetScriptTimeBudget(kRoomyBudget);
        const bool built = Admitted(kCheapFragment);
        if (trial > 0) kill(trial, SIGKILL);
        const bool again = Admitted(std::string(kCheapFragment).insert(25, " "));
        // Every child of the host's gone, each reaped by whoever reaps it, and no handler between a
        // reap and its count: all the handler will count it has counted. The library's processes
        // are gone or never the host's to see.
        const bool gone = CameWithin([] { return ChildrenOf(getpid()).empty() && g_counting == 0; },
                                     std::chrono::milliseconds(20 + 60 * (kWorkers - 1)) + kAtOnce);
        const int counts[5] = {g_own_ends, g_strangers, built && trial > 0, again, gone};
        Tell(report, counts);
      });
      const auto counts = host.Read<std::array<int, 5>>();
      EXPECT_EQ(counts[0], kWorkers) << "the host's count of its own children's ends";
      EXPECT_EQ(counts[1], 0) << "the host reaped a child it never made";
      EXPECT_EQ(counts[2], 1) << "no trial served the host";
      EXPECT_EQ(counts[3], 1) << "the trial did not serve again after it was killed";
      EXPECT_EQ(counts[4], 1) << "a child of the host's is still there";
      host.Status(std::chrono::seconds(30));
    }
  }
}

// The host takes the filter on itself, as a sandbox puts it on the host.
template <size_t N>
void Install(sock_filter (&filter)[N]) {
  sock_fprog program{static_cast<unsigned short>(N), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(9);
}

// The host refuses itself every new program, as a sandbox does.
void ForbidPrograms() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  Install(filter);
}

// The host refuses itself the pidfd calls, as a sandbox or an older kernel does: a clone asking
// for a pidfd, pidfd_open, pidfd_send_signal, and waits by a pidfd.
void ForbidPidfds() {
  constexpr uint32_t kPidfdWait = 3;  // waitid's P_PIDFD
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pidfd_open, 9, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pidfd_send_signal, 8, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_waitid, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // clone: refused where it asks for a pidfd.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_PIDFD, 3, 2),
      // waitid: refused by a pidfd.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPidfdWait, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
  };
  Install(filter);
}

TEST_P(ShaderTrialHost, WherePidfdsAreRefusedTheTrialServesIsReapedAndOneLineSaysWhichCall) {
  HostProcess host([variant = GetParam()](int report) {
    LogCapture log;
    ForbidPidfds();
    EglContext egl;
    const pid_t first = SetUpHost(egl, variant);
    SetScriptTimeBudget(kRoomyBudget);
    const bool built = first > 0 && Admitted(kCheapFragment);
    // Ended and started again, twice: by an outside kill, and by the library for another start.
    if (first > 0) kill(first, SIGKILL);
    const bool again = Admitted(std::string(kCheapFragment).insert(25, " "));
    const pid_t second = kelo::testing::ShaderTrialPid();
    kelo::testing::SetShaderTrialExecutable("");
    const bool third = Admitted(std::string(kCheapFragment).insert(25, "  "));
    // No starter of the library's is left for the host: none is its child now, and no wait sees one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string left;
    for (const auto& [pid, what] : ChildrenOf(getpid())) left += std::to_string(pid) + " " + what + "; ";
    const bool none_waiting = waitpid(-1, nullptr, WNOHANG) <= 0;
    const std::string text = std::string(built && again && third && second != first && none_waiting ? "served" : "not served") +
                             "\nchildren: " + left + "\n" + log.text();
    if (write(report, text.data(), text.size()) != ssize_t(text.size())) _exit(3);
  });
  const std::string text = host.ReadAll();
  host.Status(std::chrono::seconds(30));
  EXPECT_EQ(text.rfind("served", 0), 0u) << text;
  EXPECT_NE(text.find("children: \n"), std::string::npos) << text;
  size_t lines = 0;
  for (size_t at = text.find("the system refused"); at != std::string::npos; at = text.find("the system refused", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << text;
  EXPECT_NE(text.find("the system refused clone with CLONE_PIDFD (Invalid argument)"), std::string::npos) << text;
}

// Where the tests write executables of their own.
std::string ScriptsDir() {
  const std::string dir = ::testing::TempDir() + "kelo_trial_starts_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

// An executable that sleeps `seconds`, then starts the trial beside the library when the file
// `ready` is there, and ends otherwise.
std::string StartingScript(const std::string& name, const char* seconds, const std::string& ready) {
  const std::string script = ScriptsDir() + "/" + name;
  std::ofstream(script) << "#!/bin/sh\nsleep " << seconds << "\n[ -e '" << ready << "' ] || exit 1\nexec '"
                        << kelo::testing::ShaderTrialExecutableBesideLibrary() << "' \"$@\"\n";
  chmod(script.c_str(), 0700);
  return script;
}

// The lines the library logged whose text holds `what`.
size_t LinesWith(const std::string& text, const std::string& what) {
  size_t lines = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++lines;
  return lines;
}

// The host refuses itself every new process (a clone that is no thread, fork, vfork; clone3, whose
// flags a filter cannot read, as missing, so threads are made by clone), as a phone's sandbox does.
void ForbidProcesses() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 2, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),  // clone3
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  Install(filter);
}

// The host refuses itself waitid, and with `wait4` that too: every wait.
void ForbidWaits(bool wait4_too) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_waitid, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, wait4_too ? uint32_t(__NR_wait4) : ~0u, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  Install(filter);
}

TEST_P(ShaderTrialHost, ASandboxsRefusalIsOneLineNamingTheCallAndLeavesNoProcessUnreaped) {
  const struct {
    const char* sandbox;
    void (*forbid)();
    const char* line;
    bool serves;
  } kSandboxes[] = {
      {"no new process", ForbidProcesses,
       ": the system refused clone (Operation not permitted)); item programs are bounded by the shader text check "
       "alone",
       false},
      {"no waitid", [] { ForbidWaits(false); },
       "the system refused waitid (Operation not permitted): what it starts is reaped by wait4", true},
      {"no wait at all", [] { ForbidWaits(true); },
       ": the system refused waitid and wait4 (Operation not permitted)); item programs are bounded by the shader "
       "text check alone",
       false},
  };
  for (const auto& sandbox : kSandboxes) {
    SCOPED_TRACE(sandbox.sandbox);
    HostProcess host([&, variant = GetParam()](int report) {
      LogCapture log;
      sandbox.forbid();
      EglContext egl;
      const pid_t trial = SetUpHost(egl, variant);
      SetScriptTimeBudget(kRoomyBudget);
      const bool built = Admitted(kCheapFragment);
      // What the library started it has reaped: none of its processes is the host's child, a
      // zombie or not.
      std::string left;
      for (const auto& [pid, what] : ChildrenOf(getpid())) left += std::to_string(pid) + " " + what + "; ";
      const std::string text = std::string(trial > 0 && built ? "served" : "not served") + "\nchildren: " + left +
                               "\n" + log.text();
      if (write(report, text.data(), text.size()) != ssize_t(text.size())) _exit(3);
    });
    const std::string text = host.ReadAll();
    host.Status(std::chrono::seconds(30));
    EXPECT_EQ(text.rfind(sandbox.serves ? "served" : "not served", 0), 0u) << text;
    EXPECT_NE(text.find("children: \n"), std::string::npos) << text;
    EXPECT_EQ(LinesWith(text, "the system refused"), 1u) << text;
    EXPECT_EQ(LinesWith(text, sandbox.line), 1u) << text;
  }
}

TEST_P(ShaderTrialHost, AHostThatClosesEveryDescriptorAndOpensFilesKeepsItsRecordsWhole) {
  const std::string dir = ScriptsDir();
  const std::string log_file = dir + "/kelo.log";
  HostProcess host([&, variant = GetParam()](int report) {
    // The log file among the descriptors, with lines buffered for it when the host closes them.
    if (vkOpenFileLog(log_file.c_str(), 1 << 20, 2) != 1) _exit(4);
    LogCapture log;
    EglContext egl;
    const pid_t first = SetUpHost(egl, variant);
    KLOGI(LOG_MODULE_PIPE, "a buffered line before the clean-up");
    const size_t held = Descriptors(getpid()).size();
    CloseEveryDescriptorBut(report);
    // Files of the host's at every number the library held, and more.
    std::vector<int> files;
    for (size_t i = 0; i < held; ++i)
      files.push_back(open((dir + "/record_" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    // The library's next uses: a set-up, and a program built, by a trial started again.
    vkSetup(nullptr, 0, nullptr);
    SetScriptTimeBudget(kRoomyBudget);
    const bool built = Admitted(kCheapFragment);
    const pid_t second = kelo::testing::ShaderTrialPid();
    constexpr char kRecord[] = "the host's record\n";
    bool written = true;
    for (const int fd : files) written = write(fd, kRecord, sizeof kRecord - 1) == sizeof kRecord - 1 && written;
    for (const int fd : files) close(fd);
    KLOGI(LOG_MODULE_PIPE, "a buffered line after the clean-up");
    Log::Instance()->Flush();
    const std::string text = std::string(built && written && second > 0 && second != first ? "served" : "not served") +
                             "\n" + log.text();
    if (write(report, text.data(), text.size()) != ssize_t(text.size())) _exit(3);
  });
  const std::string text = host.ReadAll();
  host.Status(std::chrono::seconds(30));
  EXPECT_EQ(text.rfind("served", 0), 0u) << text;
  // The log file, opened again, holds the library's lines from before the clean-up and after it.
  std::ifstream in(log_file);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"a buffered line before the clean-up", "a buffered line after the clean-up",
                           "the log file's descriptor"})
    EXPECT_EQ(LinesWith(logged, line), 1u) << line << "\n" << logged;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("record_", 0) != 0) continue;
    ++files;
    std::ifstream in(entry.path());
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record, "the host's record\n") << entry.path();
  }
  EXPECT_GT(files, 0u);
  EXPECT_EQ(LinesWith(text, "no longer the library's"), 1u) << text;
  std::filesystem::remove_all(dir);
}

TEST_P(ShaderTrialHost, ASubreapersWaitForEveryChildReturnsOnceTheLibraryIsTornDown) {
  const struct {
    const char* teardown;
    void (*call)();
  } kTeardowns[] = {{"vkDestroyLibData", vkDestroyLibData}, {"vkOnDeviceLost", vkOnDeviceLost},
                    {"vkOnDeviceLostSafe", vkOnDeviceLostSafe}};
  for (const auto& teardown : kTeardowns) {
    SCOPED_TRACE(teardown.teardown);
    HostProcess host([&, variant = GetParam()](int report) {
      prctl(PR_SET_CHILD_SUBREAPER, 1);
      EglContext egl;
      const pid_t first = SetUpHost(egl, variant);
      const bool adopted = first > 0 && ParentOf(first) == getpid();
      teardown.call();
      // Nothing is left to wait for: no child of the host's, running or a zombie.
      siginfo_t child{};
      const bool none = waitid(P_ALL, 0, &child, WEXITED | WNOHANG) != 0 && errno == ECHILD;
      // The next need starts it again, and the next teardown ends it again.
      vkSetup(nullptr, 0, nullptr);
      const pid_t second = kelo::testing::ShaderTrialPid();
      teardown.call();
      const bool none_again = waitid(P_ALL, 0, &child, WEXITED | WNOHANG) != 0 && errno == ECHILD;
      const int seen[4] = {adopted, none, second > 0 && second != first, none_again};
      Tell(report, seen);
    });
    const auto seen = host.Read<std::array<int, 4>>();
    EXPECT_EQ(seen[0], 1) << "the subreaper did not adopt the trial";
    EXPECT_EQ(seen[1], 1) << "a process of the library's is left for the host's wait";
    EXPECT_EQ(seen[2], 1) << "set-up after the teardown started no trial";
    EXPECT_EQ(seen[3], 1) << "a process of the library's is left after the second teardown";
    host.Status(std::chrono::seconds(30));
  }
}

TEST_P(ShaderTrialHost, EachWayTheTrialCannotStartIsOneLineNamingItsCause) {
  const std::string plain = ScriptsDir() + "/kelo-shader-trial";
  std::ofstream(plain) << "not a program\n";
  chmod(plain.c_str(), 0600);
  const std::pair<const char*, std::string> kWays[] = {
      {"/nonexistent/kelo-shader-trial", "/nonexistent/kelo-shader-trial is missing"},
      {plain.c_str(), plain + " is not executable"},
      {"", "the system refused execve (Operation not permitted)"},
  };
  for (const auto& [executable, cause] : kWays) {
    SCOPED_TRACE(cause);
    HostProcess host([executable = executable, variant = GetParam()](int report) {
      LogCapture log;
      if (*executable) kelo::testing::SetShaderTrialExecutable(executable);
      else ForbidPrograms();
      EglContext egl;
      if (!egl.Create(variant) || vkSetup(nullptr, 0, nullptr) != 1) _exit(2);
      // Known at set-up or, for a start that runs in the background, at the first build.
      Admitted(kCheapFragment);
      const std::string text = log.text();
      if (write(report, text.data(), text.size()) != ssize_t(text.size())) _exit(3);
    });
    const std::string text = host.ReadAll();
    host.Status(std::chrono::seconds(30));
    size_t lines = 0;
    for (size_t at = text.find("no trial process"); at != std::string::npos; at = text.find("no trial process", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << text;
    EXPECT_NE(text.find(cause), std::string::npos) << text;
  }
  std::filesystem::remove_all(ScriptsDir());
}

TEST_P(ShaderTrialHost, AStartThatFailedIsTriedAgainAtTheNextSetUp) {
  const std::string ready = ScriptsDir() + "/ready";
  const std::string script = StartingScript("fails_first", "0", ready);
  HostProcess host([&, variant = GetParam()](int report) {
    kelo::testing::SetShaderTrialExecutable(script);
    EglContext egl;
    const pid_t none = SetUpHost(egl, variant);
    std::ofstream(ready) << "";
    vkSetup(nullptr, 0, nullptr);
    const pid_t pids[2] = {none, kelo::testing::ShaderTrialPid()};
    Tell(report, pids);
  });
  const auto pids = host.Read<std::array<pid_t, 2>>();
  EXPECT_EQ(pids[0], 0);
  EXPECT_GT(pids[1], 0) << "the trial stays off after a start that failed";
  if (host.Status(std::chrono::seconds(30)) < 0 && pids[1] > 0) kill(pids[1], SIGKILL);
  std::filesystem::remove_all(ScriptsDir());
}

TEST_P(ShaderTrialHost, AHostCallWaitsForTheTrialsStartAtMostASecondInAll) {
  // A start that never ends, waited for a minute: a call that waited for it whole, or a second for
  // each of its fifty builds, would take ten times the bound of the slowest tree.
  constexpr int kBuilds = 50;
  const std::string script = ScriptsDir() + "/never_ready", pid_file = ScriptsDir() + "/pid";
  std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pid_file << "'\nexec sleep 600\n";
  chmod(script.c_str(), 0700);
  HostProcess host([&, variant = GetParam()](int report) {
    EglContext egl;
    if (!egl.Create(variant) || vkSetup(nullptr, 0, nullptr) != 1) _exit(2);
    kelo::testing::SetShaderTrialStartWait(std::chrono::minutes(1));
    kelo::testing::SetShaderTrialExecutable(script);
    SetScriptTimeBudget(kRoomyBudget);
    Tell(report, TimeOf([] {
           const ExportBudgetScope call;
           for (int i = 0; i < kBuilds; ++i)
             Admitted(std::string(kCheapFragment).insert(25, std::string(size_t(i + 1), ' ')));
         }));
    // Its end ends the start at once.
    pid_t starting = 0;
    std::ifstream(pid_file) >> starting;
    if (starting > 0) kill(starting, SIGKILL);
    kelo::testing::SetShaderTrialStartWait(std::chrono::milliseconds(0));
    kelo::testing::SetShaderTrialExecutable("");
  });
  EXPECT_TRUE(EndedWithin(host.Read<Interval>(), std::chrono::seconds(1) + kAtOnce));
  host.Status(std::chrono::seconds(60));
  std::filesystem::remove_all(ScriptsDir());
}

INSTANTIATE_TEST_SUITE_P(Contexts, ShaderTrialHost, ::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                         [](const auto& info) { return std::string(VariantName(info.param)); });

}  // namespace
}  // namespace kelo::test
