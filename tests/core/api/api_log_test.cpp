// The logging functions of the C API (the logger itself is tested with the utilities).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/api/kelo_c_api.h"
#include "utils/log.h"

namespace {

namespace fs = std::filesystem;

// Drives the C logging calls against the process-wide logger and checks both return codes and what
// reaches the disk. Order matters in the file test: the refused opens come first, then the one
// that succeeds, then a second that must fail because a file log is already open. The tests share
// the logger's state, so the level is put back to 2 once it has been changed.
TEST(LogApi, FileLogOpensOnceAndWritesThePattern) {
  fs::path dir = fs::temp_directory_path() / ("kelo_api_log_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vkOpenFileLog(nullptr, 1024, 1), -1);
  EXPECT_EQ(vkOpenFileLog((dir / "x.log").c_str(), 0, 1), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(vkOpenFileLog((dir / "kelo.log").c_str(), 1 << 20, 2), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vkOpenFileLog((dir / "other.log").c_str(), 1 << 20, 2), -2);
  testing::internal::GetCapturedStdout();
  // The pattern below contains this source file's name, so renaming the file breaks the match; the
  // line number is left open as \d+.
  KLOGI(LOG_MODULE_PIPE, "api line {}", 7);
  // The file is read back through a separate stream, so buffered records have to be written out
  // first.
  kelo::Log::Instance()->Flush();
  std::ifstream in(dir / "kelo.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(std::regex_search(
      text.str(), std::regex(R"(\[\d\d/\d\d/\d\d-\d\d:\d\d:\d\d\]\[thread \d+\]\[info\]\[api_log_test\.cpp:\d+\] api line 7)")))
      << text.str();
  EXPECT_FALSE(fs::exists(dir / "other.log"));
  fs::remove_all(dir);
}

TEST(LogApi, LevelIsStoredUncheckedAndPrefixRenames) {
  EXPECT_EQ(vkGetLogLevel(), 2);
  EXPECT_EQ(vkSetLogLevel(1), 1);
  EXPECT_EQ(vkGetLogLevel(), 1);
  // The result is a status, not the level: 42 is stored, yet the call gives 1.
  EXPECT_EQ(vkSetLogLevel(42), 1);
  EXPECT_EQ(vkGetLogLevel(), 42);
  vkSetLogLevel(2);
  vkSetLogPrefix(nullptr);
  EXPECT_EQ(kelo::Log::Instance()->Current()->name(), "vantelisk");
  vkSetLogPrefix("host");
  EXPECT_EQ(kelo::Log::Instance()->Current()->name(), "host-vantelisk");
}

TEST(GLErrorApi, NoErrorBeforeAnyGL) { EXPECT_EQ(vkCheckGLError(), 0); }

}  // namespace
