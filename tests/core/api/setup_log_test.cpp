// Set-up without a GL context, and the logging and profiling functions around it: the file log
// receives set-up's lines in the library's pattern once the level lets them through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/api/kelo_c_api.h"
#include "core/api/kelo_cxx_api.h"
#include "support/vkai_test_support.h"
#include "tests/core/log_capture.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

// Flushes the logger before opening the file, because lines still held in its buffers would be
// missing from the text and the searches below would fail.
std::string ReadAll(const fs::path& path) {
  kelo::Log::Instance()->Flush();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Without a current GL context set-up still returns 1 and raises the flag. The odd arguments, a
// one-float buffer with a size of -5, do not make it fail.
TEST(SetupWithoutGL, SetsUpWithoutLoadingGLAndIgnoresItsArguments) {
  LogCapture log;
  float value = 1.f;
  EXPECT_EQ(vkSetup(&value, -5, nullptr), 1);
  EXPECT_EQ(vkIsLibraryInit(), 1);
  EXPECT_FALSE(log.Has("gl context:"));
  EXPECT_FALSE(log.Has("kelo::InitOpenGL"));
  EXPECT_EQ(vkGetOpenGLSupported(), 0);
  vkDestroyLibData();
  // A second set-up after teardown must again do without GL, so the missing context is no one-time
  // state.
  EXPECT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  EXPECT_EQ(vkGetOpenGLSupported(), 0);
  EXPECT_FALSE(log.Has("kelo::InitOpenGL"));
  // Teardown only resets: it may be repeated in any state.
  vkDestroyLibData();
  vkDestroyLibData();
  EXPECT_EQ(vkIsLibraryInit(), 0);
  vkInitReal();
  EXPECT_EQ(vkSetup(nullptr, 0, nullptr), 1);
}

TEST(LogAndProfile, DebugLinesReachTheFileLogOnlyAtDebugLevel) {
  // The process id keeps parallel runs apart, and the removal clears what an earlier run with the
  // same id left behind.
  const fs::path dir = fs::temp_directory_path() / ("kelo_setup_log_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::internal::CaptureStdout();
  // The two failures have their own codes: -2 when the parent directory does not exist, -1 for an
  // empty path. Standard output is captured around them and thrown away to keep the test report
  // readable.
  EXPECT_EQ(vkOpenFileLog((dir / "missing" / "kelo.log").c_str(), 1 << 20, 2), -2);
  EXPECT_EQ(vkOpenFileLog("", 1 << 20, 0), -1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(vkOpenFileLog((dir / "kelo.log").c_str(), 1 << 20, 2), 1);

  EXPECT_EQ(vkSetLogLevel(2), 1);
  EXPECT_EQ(vkGetLogLevel(), 2);
  vkDestroyLibData();
  vkSetup(nullptr, 0, nullptr);
  std::string text = ReadAll(dir / "kelo.log");
  // At level 2 the set-up line is dropped while the teardown line passes, so the file is known to
  // work and the missing line is the level's doing.
  EXPECT_EQ(text.find("vkSetup called"), std::string::npos) << text;
  EXPECT_NE(text.find("vkDestroyLibData called"), std::string::npos) << text;

  // The level changes while the file is open. Since the text held no set-up line before, a match
  // below must come from this second round.
  EXPECT_EQ(vkSetLogLevel(1), 1);
  EXPECT_EQ(vkGetLogLevel(), 1);
  vkDestroyLibData();
  vkSetup(nullptr, 0, nullptr);
  text = ReadAll(dir / "kelo.log");
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(\[\d\d/\d\d/\d\d-\d\d:\d\d:\d\d\]\[thread \d+\]\[debug\]\[api_setup\.cpp:\d+\] vkSetup called)")))
      << text;
  // The level outlives the test, so it goes back to 2 for those that follow.
  vkSetLogLevel(2);
  fs::remove_all(dir);
}

TEST(LogAndProfile, ProfilingFunctionsReachTheAILibraryUnchanged) {
  vkSetLogLevel(2);  // the AI facade exists before the trace starts
  // Clearing here leaves just the calls below in the trace, which is compared whole: order, count
  // and arguments, with booleans recorded as 0 or 1. Level changes are forwarded too, hence the
  // first and last entries.
  VKAITEST_ClearTrace();
  vkSetLogLevel(3);
  vkFrameTimeProfileSetEnbale(true);
  vkFrameTimeProfileSetReportInterval(30);
  vkFrameTimeProfileSetReportDetail(false);
  vkFrameTimeProfileSetAutoReportToConsole(true);
  vkFrameTimeProfileSetAutoReportToFile(true, "report.txt");
  vkFrameTimeProfileSetAutoReportToServer(false, "127.0.0.1", 9000);
  vkRootTimeProfileStart("root");
  vkStackTimeProfileStart("inner");
  vkStackTimeProfileStop("inner");
  vkRootTimeProfileStop("root");
  vkFrameTimeProfileRelaseMemory();
  vkSetLogLevel(2);
  EXPECT_EQ(CallsLike({"VKAI_"}), (std::vector<std::string>{
                                      "VKAI_SetLogLevel(3)",
                                      "VKAI_FrameTimeProfileSetEnbale(1)",
                                      "VKAI_FrameTimeProfileSetReportInterval(30)",
                                      "VKAI_FrameTimeProfileSetReportDetail(0)",
                                      "VKAI_FrameTimeProfileSetAutoReportToConsole(1)",
                                      "VKAI_FrameTimeProfileSetAutoReportToFile(1,\"report.txt\")",
                                      "VKAI_FrameTimeProfileSetAutoReportToServer(0,\"127.0.0.1\",9000)",
                                      "VKAI_RootTimeProfileStart(\"root\")",
                                      "VKAI_StackTimeProfileStart(\"inner\")",
                                      "VKAI_StackTimeProfileStop(\"inner\")",
                                      "VKAI_RootTimeProfileStop(\"root\")",
                                      "VKAI_FrameTimeProfileRelaseMemory()",
                                      "VKAI_SetLogLevel(2)",
                                  }));
}

}  // namespace
}  // namespace kelo::test
