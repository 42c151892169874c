/*
 * Reads fixture files whole into memory and captures standard output for tests that check printed
 * warnings.
 */
#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "utils/log.h"

namespace kelo::test {

std::vector<uint8_t> ReadImageFixture(const std::string& name) {
  const std::string path = std::string(KELO_FIXTURES_DIR) + "/images/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

StdoutCapture::StdoutCapture() { testing::internal::CaptureStdout(); }

std::string StdoutCapture::Take() {
  // Lets the destructor call Take again after a test already has.
  if (!active_) return {};
  active_ = false;
  // Output still buffered when the capture ends would be missing from the result.
  std::fflush(stdout);
  kelo::Log::Instance()->Flush();
  return testing::internal::GetCapturedStdout();
}

}  // namespace kelo::test
