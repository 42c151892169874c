// The shader trial process is the library's alone: it holds nothing of the host's environment but
// what the driver reads, no descriptor of the host's but its socket, runs in a process group of its
// own, and ends with the host however the host ends. The host here is a child of the test, so the
// test can kill it outright; the test's own process never starts EGL.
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
#include "core/gl/shader_trial_seam.h"
#include "support/egl_context.h"

namespace kelo::test {
namespace {

// The host: a context, the library set up on it, its trial process's id written to `report`; then
// it waits to be killed. Its environment and one of its descriptors are what the trial must not get.
[[noreturn]] void RunHost(int report) {
  setenv("KELO_HOST_SECRET", "the host's", 1);
  setenv("MESA_KELO_TRIAL_TEST", "kept", 1);
  [[maybe_unused]] const int stray = open("/dev/null", O_RDONLY);  // no close-on-exec
  EglContext egl;
  if (!egl.Create(GLVariant::Compat33) || vkSetup(nullptr, 0, nullptr) != 1) _exit(2);
  const pid_t trial = kelo::testing::ShaderTrialPid();
  if (write(report, &trial, sizeof trial) != sizeof trial) _exit(3);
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

TEST(ShaderTrialProcess, HoldsNothingOfTheHostsAndEndsWithTheHost) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) RunHost(report[1]);
  close(report[1]);
  pid_t trial = 0;
  ASSERT_EQ(read(report[0], &trial, sizeof trial), ssize_t(sizeof trial));
  ASSERT_GT(trial, 0);

  const std::set<std::string> names = Environment(trial);
  EXPECT_EQ(names.count("KELO_HOST_SECRET"), 0u);
  EXPECT_EQ(names.count("PATH"), 0u);
  EXPECT_EQ(names.count("MESA_KELO_TRIAL_TEST"), 1u);
  EXPECT_EQ(Descriptors(trial), (std::set<std::string>{"0 socket", "1 socket", "2 /dev/null"}));
  EXPECT_EQ(getpgid(trial), trial);

  ASSERT_EQ(kill(host, SIGKILL), 0);
  ASSERT_EQ(waitpid(host, nullptr, 0), host);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Ended(trial) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Ended(trial));
}

}  // namespace
}  // namespace kelo::test
