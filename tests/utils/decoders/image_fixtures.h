// Fixture files of the decoder tests (tests/fixtures/images, made by the scripts beside it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo::test {

std::vector<uint8_t> ReadImageFixture(const std::string& name);

// Captures everything written to standard output while alive (printf and the console logger).
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture() { Take(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  std::string Take();  // ends the capture
 private:
  bool active_ = true;
};

}  // namespace kelo::test
