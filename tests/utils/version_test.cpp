/*
 * Pins the version text, the commit time format and the platform constants that the library
 * reports, so a version bump has to change the numbers and the pattern here together.
 */
#include "utils/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/api/kelo_c_api.h"
#include "vivazur.h"

namespace {

TEST(Version, TextJoinsNumbersBuildAndAILibraryVersion) {
  EXPECT_EQ(kelo::GetVersionMajor(), 8);
  EXPECT_EQ(kelo::GetVersionMinor(), 10);
  EXPECT_EQ(kelo::GetVersionFix(), 0);
  const std::string first = kelo::GetVersion();
  const std::string second = vkGetVersion();
  EXPECT_EQ(first, second);
  const std::string ai = VKAI_Version();
  EXPECT_TRUE(std::regex_match(first, std::regex("8\\.10\\.0_ALL_[0-9a-f]{7}_.*"))) << first;
  // Must stop the test when the text is too short: the subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(first.size(), ai.size() + 1);
  EXPECT_EQ(first.substr(first.size() - ai.size() - 1), "_" + ai);
}

TEST(Version, CommitTimeIsIso8601WithOffset) {
  const std::string t = kelo::GetCommitTime();
  EXPECT_EQ(t.size(), 25u) << t;
  EXPECT_TRUE(std::regex_match(t, std::regex("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2}:\\d{2}"))) << t;
}

TEST(Version, PlatformConstants) {
  EXPECT_EQ(kelo::Platform::ARCH, "linux");
  EXPECT_EQ(kelo::Platform::BUILD, "release");
  EXPECT_EQ(kelo::Platform::OPENGL_ES, 0);
}

}  // namespace
