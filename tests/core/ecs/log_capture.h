// Collects the lines the library logs while a test runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

namespace kelo::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  size_t count(const std::string& needle) const;  // lines containing the text
  bool contains(const std::string& needle) const { return count(needle) > 0; }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  int savedLevel_;
};

}  // namespace kelo::test
