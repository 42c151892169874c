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

// A host that closes every descriptor it did not open, the log file's among them, and opens a file
// of its own at that number: the library writes none of its lines into the host's file, and goes
// on in its log file, opened again, saying so there once.
TEST(Log, AHostsFileAtTheLogFilesNumberGetsNoLineOfTheLibrarys) {
  fs::path dir = FreshDir("taken");
  const fs::path path = dir / "kelo.log", record = dir / "record";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log* log = Log::Instance();
    if (log->OpenLog(path.c_str(), 1 << 20, 2) != 1) _exit(3);
    KLOGW(LOG_MODULE_KELO, "before the clean-up");
    kelo::test::CloseEveryDescriptorBut();
    const int own = open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (own < 0 || write(own, "the host's\n", 11) != 11) _exit(4);
    KLOGW(LOG_MODULE_KELO, "after the clean-up");
    KLOGW(LOG_MODULE_KELO, "and once more");
    if (write(own, "record\n", 7) != 7) _exit(5);
    close(own);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(record), "the host's\nrecord\n");
  const std::string text = ReadFile(path);
  for (const char* line : {"] before the clean-up\n", "] after the clean-up\n", "] and once more\n"})
    EXPECT_NE(text.find(line), std::string::npos) << text;
  const std::string given_up = "was closed by the host and its number is another's";
  EXPECT_NE(text.find(given_up), std::string::npos) << text;
  EXPECT_EQ(text.find(given_up), text.rfind(given_up)) << text;
  fs::remove_all(dir);
}

}  // namespace
