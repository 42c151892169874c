// The ways a host ends, each in a process of its own (exit_host.cpp): every example and probe
// item (exit_items.h), in every state a host may leave it in at the end (alive, after a frame
// stopped at points of its work or under a budget of 1 ms, beside another of it that went, queued
// by vkDestroyItem, after vkDestroyAllItems, vkOnDeviceLost or vkDestroyLibData, moved to another
// context), ended by a return from main or exit(), with its context current or none, or by the
// host's own exit handler that ends its items once every static object of the library's is gone,
// on both contexts; and by exit(0) from a second thread while the host's thread is inside a frame
// (the item alive, stopped by the budget, or queued by vkDestroyItem), at moments spread over the
// frame. The verdict is the process's own: it exits with 0, no sanitizer reports anything, and
// nothing is logged once it ends (no library line, no line of an item's Destroy or finalizer),
// but where the host's thread goes on drawing while the exit runs.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/exits/exit_items.h"

extern char** environ;

namespace kelo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer tree: two of the four returns and exits for each state, the other two and the
// exit handler on the other context, a few points of each frame, a slow item's states each on
// one context, and half the moments of a second thread's exit on each context.
constexpr bool kSanitized = true;
constexpr uint64_t kPointsAFrame = 3;
#else
constexpr bool kSanitized = false;
constexpr uint64_t kPointsAFrame = 8;
#endif
// The moments of a frame a second thread's exit lands at, spread over it.
constexpr int kExitMoments = 20;

const char* const kContexts[] = {"compat", "core"};
const char* const kStates[] = {"alive",       "stopped",       "clock_stopped", "other_destroyed", "queued",
                               "destroyed_all", "device_lost",  "lib_destroyed", "moved",           "moved_same"};
const char* const kEndings[] = {"return_current", "exit_current", "return_released", "exit_released",
                                "handler_current"};
constexpr int kEndingCount = int(std::size(kEndings));

struct Run {
  int status = -1;
  std::string output;  // standard output and error, as they came
};

Run RunHost(const std::vector<std::string>& args) {
  Run run;
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> all = {KELO_EXIT_HOST};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, size_t(n));
  close(out[0]);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) run.status = status;
  return run;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text = "exit_host";
  for (const std::string& a : args) text += " " + a;
  return text;
}

// Its exit status is 0, no sanitizer reports anything, and nothing is logged after it ends.
::testing::AssertionResult EndsClean(const std::vector<std::string>& args) {
  const Run run = RunHost(args);
  const char* const kReports[] = {"AddressSanitizer", "LeakSanitizer", "runtime error:", "corrupted", "malloc"};
  std::string why;
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
    why = WIFSIGNALED(run.status) ? "it ended by signal " + std::to_string(WTERMSIG(run.status))
                                  : "it exited with " + std::to_string(WEXITSTATUS(run.status));
  for (const char* report : kReports)
    if (why.empty() && run.output.find(report) != std::string::npos) why = std::string("it reports ") + report;
  const size_t end = run.output.find("exit_host: ending\n");
  if (why.empty() && end == std::string::npos) why = "it never came to its end";
  // Another thread's exit: the host's thread draws on while the exit handlers run.
  const bool drawing_on = args.size() > 2 && args[2] == "exit_thread";
  if (why.empty() && !drawing_on) {
    const std::string after = run.output.substr(end + 18);
    if (after.find("[thread ") != std::string::npos) why = "the library logged after the end";
    if (after.find(kProbeLine) != std::string::npos) why = "an item's code ran after the end";
  }
  if (why.empty()) return ::testing::AssertionSuccess();
  const size_t tail = run.output.size() > 6000 ? run.output.size() - 6000 : 0;
  return ::testing::AssertionFailure() << Joined(args) << ": " << why << "\n" << run.output.substr(tail);
}

// The points of the made item's two frames.
bool Points(const std::string& item, const std::string& context, uint64_t& first, uint64_t& second) {
  const Run run = RunHost({"points", item, context});
  unsigned long long a = 0, b = 0;
  const size_t at = run.output.rfind("\npoints ");
  if (at == std::string::npos || std::sscanf(run.output.c_str() + at, "\npoints %llu %llu", &a, &b) != 2) return false;
  first = a, second = b;
  return true;
}

// kPointsAFrame points spread over 1..last, the first and the last among them.
std::vector<uint64_t> Spread(uint64_t last) {
  std::vector<uint64_t> points;
  const uint64_t count = std::min(last, kPointsAFrame);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t n = count == 1 ? 1 : 1 + i * (last - 1) / (count - 1);
    if (points.empty() || points.back() != n) points.push_back(n);
  }
  return points;
}

using Case = std::tuple<std::string, int, int>;  // item, context, state

class HostEndings : public ::testing::TestWithParam<Case> {
 protected:
  // The item's packages, written once for the hosts of this test.
  void SetUp() override {
    std::string folder = ::testing::TempDir() + "host_endings_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    ASSERT_TRUE(WriteExitPackages(*FindExitItem(item()), folder_));
    setenv("EXIT_HOST_PACKAGES", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("EXIT_HOST_PACKAGES");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  const std::string& item() const { return std::get<0>(GetParam()); }
  int context() const { return std::get<1>(GetParam()); }
  std::string state() const { return kStates[std::get<2>(GetParam())]; }

 private:
  std::string folder_;
};

TEST_P(HostEndings, ExitZeroWithNothingRunAfter) {
  const std::string ctx = kContexts[context()];
  if (state() != "stopped") {
    // Each ending in turn. In the sanitizer tree two of them, a return and an exit, one with the
    // context current and one without: the other two and the exit handler on the other context
    // (and, for a slow item, in the next states).
    const int s = std::get<2>(GetParam()), half = (context() + s + s / 2) % 2;
    for (int e = 0; e < kEndingCount; ++e) {
      if (kSanitized && (e == 0 || e == 3) != (half == 0)) continue;
      EXPECT_TRUE(EndsClean({item(), state(), kEndings[e], ctx}));
    }
    return;
  }
  uint64_t points[2] = {};
  ASSERT_TRUE(Points(item(), ctx, points[0], points[1])) << "the item's frames were not counted";
  int turn = context();
  for (int stretch = 1; stretch <= 2; ++stretch) {
    EXPECT_GT(points[stretch - 1], 0u) << "frame " << stretch << " has no point to stop at";
    // The endings take turns over the points.
    for (uint64_t n : Spread(points[stretch - 1]))
      EXPECT_TRUE(EndsClean({item(), "stopped", kEndings[turn++ % kEndingCount], ctx, std::to_string(stretch), std::to_string(n)}));
  }
}

// A second thread's exit(0) at moments spread over a frame, the states a frame can be drawn in
// taking turns over them.
class ThreadedExits : public HostEndings {};

const char* const kThreadedStates[] = {"alive", "clock_stopped", "queued"};

TEST_P(ThreadedExits, ExitZeroWhileTheHostDraws) {
  // In the sanitizer tree every other moment, the other half on the other context.
  const int stride = kSanitized ? 2 : 1;
  for (int k = kSanitized ? context() : 0; k < kExitMoments; k += stride)
    EXPECT_TRUE(EndsClean({item(), kThreadedStates[k % std::size(kThreadedStates)], "exit_thread",
                           kContexts[context()], std::to_string(k), std::to_string(kExitMoments)}));
}

std::vector<Case> ThreadedCases() {
  std::vector<Case> cases;
  for (const ExitItem& item : ExitItems())
    for (int c = 0; c < 2; ++c) cases.emplace_back(item.name, c, 0);
  return cases;
}

std::string ThreadedName(const ::testing::TestParamInfo<Case>& info) {
  return std::get<0>(info.param) + "_" + kContexts[std::get<1>(info.param)];
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const ExitItem& item : ExitItems())
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < int(std::size(kStates)); ++s)
        if (!kSanitized || !item.slow || (c + s) % 2 == 0) cases.emplace_back(item.name, c, s);
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::get<0>(info.param) + "_" + kStates[std::get<2>(info.param)] + "_" + kContexts[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostEndings, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Hosts, ThreadedExits, ::testing::ValuesIn(ThreadedCases()), ThreadedName);

}  // namespace
}  // namespace kelo::test
