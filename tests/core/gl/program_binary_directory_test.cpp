// Where a script's program binary directory may point: only into the host's cache directory.
#include <gtest/gtest.h>

#include <string>

#include "core/gl/program_binary_cache.h"
#include "tests/core/gl/binary_cache_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Each test runs in a process of its own, so no cache directory is set here.
TEST(ProgramBinaryDirectory, NothingWithoutACacheDirectory) {
  LogCapture log;
  EXPECT_EQ(ProgramBinaryDirectoryUnderCache("shaders/"), "");
  EXPECT_TRUE(log.Has("program binary directory 'shaders/' refused: no cache directory set"));
}

TEST(ProgramBinaryDirectory, FoldersUnderTheCacheDirectoryOnly) {
  TempCacheDir cache;
  struct Case {
    const char* relative;
    bool kept;
  };
  const Case cases[] = {
      {"shaders/", true}, {"shaders", true}, {"", true},           {"a/b/", true},
      {"/tmp/", false},   {"../up/", false}, {"a/../../b", false}, {"..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    LogCapture log;
    const std::string dir = ProgramBinaryDirectoryUnderCache(c.relative);
    EXPECT_EQ(dir, c.kept ? cache.path() + "/" + c.relative : "");
    EXPECT_EQ(log.Has("refused: not a folder under the cache directory"), !c.kept);
  }
}

}  // namespace
}  // namespace kelo::test
