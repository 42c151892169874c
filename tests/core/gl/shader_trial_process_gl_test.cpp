// The shader trial process is the library's alone: it holds nothing of the host's environment but
// what the driver reads, no descriptor of the host's but its socket, runs in a process group of its
// own, and ends with the host however the host ends, also in the middle of a build, when it reads
// nothing that would tell it. The host here is a child of the test, so the test can kill it
// outright; the test's own process never starts EGL.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/shader_trial.h"
#include "core/gl/shader_trial_seam.h"
#include "script/script_budget.h"
#include "support/egl_context.h"
#include "support/promised_bounds.h"

namespace kelo::test {
namespace {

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
  if (!egl.Create(GLVariant::Compat33) || vkSetup(nullptr, 0, nullptr) != 1) _exit(2);
  const pid_t trial = kelo::testing::ShaderTrialPid();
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

  // Killed outright while the trial process builds, and so reads nothing that would tell it.
  const char byte = 1;
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  char building = 0;
  ASSERT_EQ(read(report[0], &building, 1), 1);
  ASSERT_EQ(kill(host, SIGKILL), 0);
  ASSERT_EQ(waitpid(host, nullptr, 0), host);
  // The build alone takes far longer.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Ended(trial) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Ended(trial));
  if (!Ended(trial)) kill(trial, SIGKILL);
}

}  // namespace
}  // namespace kelo::test
