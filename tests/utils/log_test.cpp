#include "utils/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "tests/support/host_descriptors.h"

namespace {

namespace fs = std::filesystem;
using kelo::Log;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("kelo_log_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// ctest runs every test in a fresh process, so this sees the logger as first built.
TEST(Log, FirstStatementGoesToConsoleAtInfo) {
  testing::internal::CaptureStdout();
  KLOGI(LOG_MODULE_KELO, "hello {}", 42);
  KLOGD(LOG_MODULE_KELO, "hidden debug");
  Log::Instance()->Flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("hello 42"), std::string::npos) << out;
  EXPECT_EQ(out.find("hidden debug"), std::string::npos) << out;
  EXPECT_EQ(Log::Instance()->Current()->name(), "vantelisk");
  EXPECT_EQ(Log::Instance()->GetLogLevel(), 2);
  EXPECT_EQ(Log::m_log_modules, 0xFFFFFFFFFFFFFFFFull);
}

TEST(Log, ClearModuleBitEvaluatesNothing) {
  int evaluated = 0;
  auto count = [&] { return ++evaluated; };
  uint64_t saved = Log::m_log_modules;
  Log::m_log_modules = ~uint64_t(LOG_MODULE_PIPE);
  KLOGE(LOG_MODULE_PIPE, "never {}", count());
  Log::m_log_modules = saved;
  EXPECT_EQ(evaluated, 0);
  KLOGE(LOG_MODULE_PIPE, "now {}", count());
  EXPECT_EQ(evaluated, 1);
}

TEST(Log, LevelGates) {
  Log* log = Log::Instance();
  EXPECT_EQ(log->SetLogLevel(4), 1);
  EXPECT_EQ(log->GetLogLevel(), 4);
  EXPECT_FALSE(log->ShouldLog(3));
  EXPECT_TRUE(log->ShouldLog(4));
  EXPECT_TRUE(log->ShouldLog(5));
  testing::internal::CaptureStdout();
  KLOGI(LOG_MODULE_KELO, "dropped info");
  KLOGW(LOG_MODULE_KELO, "dropped warn");
  KLOGE(LOG_MODULE_KELO, "kept error");
  log->Flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("dropped"), std::string::npos) << out;
  EXPECT_NE(out.find("kept error"), std::string::npos) << out;
  log->SetLogLevel(2);
}

TEST(Log, PrefixRenamesWithoutAccumulating) {
  Log* log = Log::Instance();
  log->SetLogPrefix("P");
  EXPECT_EQ(log->Current()->name(), "P-vantelisk");
  log->SetLogPrefix("Q");
  EXPECT_EQ(log->Current()->name(), "Q-vantelisk");
  log->SetLogPrefix(nullptr);
  EXPECT_EQ(log->Current()->name(), "Q-vantelisk");
  testing::internal::CaptureStdout();
  KLOGI(LOG_MODULE_KELO, "after prefix");
  log->Flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("after prefix"), std::string::npos);
  EXPECT_EQ(out.find("Q-vantelisk"), std::string::npos);
}

TEST(Log, OpenLogRejectsInvalidArguments) {
  struct Case { const char* path; int size; int files; };
  const Case cases[] = {{nullptr, 1000, 2}, {"/tmp/kelo_x.log", 0, 2}, {"/tmp/kelo_x.log", 1000, 0},
                        {"/tmp/kelo_x.log", -5, 2}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Log::Instance()->OpenLog(c.path, c.size, c.files), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenFileLog Failed, Argument Invalid.\n");
  }
  EXPECT_EQ(Log::Instance()->Current()->name().find("file_logger"), std::string::npos);
}

TEST(Log, OpenLogInMissingDirectoryFails) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Log::Instance()->OpenLog("/nonexistent_kelo_dir/a/b.log", 1000, 2), -2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("OpenFileLog exception: Failed opening file ", 0), 0u) << out;
  EXPECT_EQ(Log::Instance()->Current()->name(), "vantelisk");
}

TEST(Log, FileLogPatternLevelSecondOpenAndRotation) {
  fs::path dir = FreshDir("file");
  fs::path path = dir / "kelo.log";
  Log* log = Log::Instance();
  log->SetLogLevel(3);
  ASSERT_EQ(log->OpenLog(path.c_str(), 400, 2), 1);
  EXPECT_EQ(log->Current()->name(), "file_logger");
  EXPECT_EQ(log->Current()->level(), spdlog::level::warn);  // starts at the level last set
  KLOGI(LOG_MODULE_KELO, "info stays out");
  KLOGW(LOG_MODULE_KELO, "first {}", "line");
  log->Flush();
  std::string text = ReadFile(path);
  std::regex line(R"(^\[\d\d/\d\d/\d\d-\d\d:\d\d:\d\d\]\[thread \d+\]\[warning\]\[log_test\.cpp:\d+\] first line\n$)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;

  testing::internal::CaptureStdout();
  fs::path other = dir / "other.log";
  EXPECT_EQ(log->OpenLog(other.c_str(), 400, 2), -2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("OpenFileLog exception: ", 0), 0u) << out;
  EXPECT_NE(out.find("file_logger"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(other));

  for (int i = 0; i < 40; ++i) KLOGW(LOG_MODULE_KELO, "rotation filler line number {}", i);
  log->Flush();
  EXPECT_TRUE(fs::exists(dir / "kelo.1.log"));
  EXPECT_LE(fs::file_size(path), 400u);
  EXPECT_FALSE(fs::exists(dir / "kelo.3.log"));
  log->SetLogLevel(2);
  fs::remove_all(dir);
}

// The child logs and is killed before anything flushes or exits: what reached the file is all a
// crashed host leaves.
TEST(Log, AKilledHostsFileLogHoldsEveryWarningAndError) {
  fs::path dir = FreshDir("killed");
  fs::path path = dir / "kelo.log";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log* log = Log::Instance();
    log->SetLogLevel(0);
    if (log->OpenLog(path.c_str(), 1 << 20, 2) != 1) _exit(3);
    for (int i = 0; i < 5; ++i) {
      KLOGI(LOG_MODULE_KELO, "info {}", i);
      KLOGW(LOG_MODULE_KELO, "warning {}", i);
      KLOGE(LOG_MODULE_KELO, "error {}", i);
    }
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const std::string text = ReadFile(path);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(text.find("] warning " + std::to_string(i) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] error " + std::to_string(i) + "\n"), std::string::npos) << text;
  }
  fs::remove_all(dir);
}

// The log file's descriptor, found by what it names.
int LogDescriptor(const fs::path& log) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == log) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// How a host takes the log file's number: closes every descriptor it did not open and opens a file
// of its own, which gets the number; or dup2s a file of its own over it; either in the host itself
// or in a child it forked, the host logging on.
enum class Taking { kClose, kDup2, kForkClose, kForkDup2 };

// The host's file at the log's number (-1 when it could not be made), after the host's line.
int TakeTheNumber(Taking taking, const fs::path& own) {
  const int log_fd = LogDescriptor(own.parent_path() / "kelo.log");
  int fd = -1;
  if (taking == Taking::kClose || taking == Taking::kForkClose) {
    kelo::test::CloseEveryDescriptorBut();
    // Opened until the file gets the number (the lower ones are spare, never written).
    while ((fd = open(own.c_str(), O_WRONLY | O_CREAT, 0600)) >= 0 && fd < log_fd) {
    }
    if (fd != log_fd || ftruncate(fd, 0) != 0) return -1;
  } else {
    const int file = open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    fd = file >= 0 && log_fd >= 0 ? dup2(file, log_fd) : -1;
    if (file >= 0) close(file);
  }
  return fd >= 0 && write(fd, "the host's\n", 11) == 11 ? fd : -1;
}

// Line i of the library's, logged by `who`: every third a warning (written at once), the others
// info lines (buffered until then).
void LogLine(const char* who, int i) {
  if (i % 3 == 2)
    KLOGW(LOG_MODULE_KELO, "{} line {} warned", who, i);
  else
    KLOGI(LOG_MODULE_KELO, "{} line {} buffered", who, i);
}

std::string LineText(const char* who, int i) {
  return fmt::format("] {} line {} {}\n", who, i, i % 3 == 2 ? "warned" : "buffered");
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A host that takes the log file's number for a file of its own, by each way and at every moment
// among the library's lines (before a buffered line is written, after a written one): the host's
// file holds what the host wrote and nothing of the library's, and the log file, opened again,
// holds every line of the library's once, with the one line that says the number was given up,
// named by its source. A child forked by the host starts with none of the host's buffered lines.
TEST(Log, AHostThatTakesTheLogFilesNumberKeepsItsFileAndTheLogEveryLine) {
  constexpr int kLines = 7;
  const struct {
    const char* way;
    Taking taking;
  } kWays[] = {{"close", Taking::kClose}, {"dup2", Taking::kDup2}, {"fork, then close", Taking::kForkClose},
               {"fork, then dup2", Taking::kForkDup2}};
  for (const auto& way : kWays) {
    for (int moment = 0; moment <= kLines; ++moment) {
      SCOPED_TRACE(std::string(way.way) + " after " + std::to_string(moment) + " lines");
      fs::path dir = FreshDir("taken");
      const fs::path path = dir / "kelo.log", own = dir / "own";
      const bool forked = way.taking == Taking::kForkClose || way.taking == Taking::kForkDup2;
      const pid_t host = fork();
      ASSERT_GE(host, 0);
      if (host == 0) {
        Log* log = Log::Instance();
        if (log->OpenLog(path.c_str(), 1 << 20, 2) != 1) _exit(3);
        for (int i = 0; i < moment; ++i) LogLine("host", i);
        pid_t child = 0;
        if (forked && (child = fork()) < 0) _exit(4);
        const bool taker = !forked || child == 0;
        const char* who = forked && child == 0 ? "child" : "host";
        const int fd = taker ? TakeTheNumber(way.taking, own) : -2;
        if (fd == -1) _exit(5);
        for (int i = moment; i < kLines; ++i) LogLine(who, i);
        if (taker && write(fd, "record\n", 7) != 7) _exit(6);
        log->Flush();
        if (forked && child > 0) {
          int status = 0;
          if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(7);
        }
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(host, &status, 0), host);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(ReadFile(own), "the host's\nrecord\n");
      const std::string text = ReadFile(path);
      for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(Count(text, LineText(i < moment || !forked ? "host" : "child", i)), 1u) << i << "\n" << text;
        if (forked && i >= moment) {
          EXPECT_EQ(Count(text, LineText("host", i)), 1u) << i << "\n" << text;
        }
      }
      // Said once by the process that took the number, at its first write after (a child that forked
      // after the host's last line writes nothing).
      const size_t given_up = forked && moment == kLines ? 0 : 1;
      EXPECT_EQ(Count(text, "was closed by the host and its number is another's"), given_up) << text;
      EXPECT_EQ(Count(text, "][log_file_sink.cpp:"), given_up) << text;
      fs::remove_all(dir);
    }
  }
}

}  // namespace
