// Collects the library's log lines at every level while in scope.
#pragma once

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "utils/log.h"

namespace kelo::test {

class LogCapture {
 public:
  // From `level` on; with `every_module`, also the lines of the modules whose bits are off. Each
  // line as `pattern` (spdlog's) writes it: its text alone unless asked.
  explicit LogCapture(int level = 0, bool every_module = false, const char* pattern = "%v")
      : level_(Log::Instance()->GetLogLevel()), modules_(Log::m_log_modules) {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    sink_->set_pattern(pattern);
    Log::Instance()->Current()->sinks().push_back(sink_);
    Log::Instance()->SetLogLevel(level);
    if (every_module) Log::m_log_modules = ~uint64_t{0};
  }
  ~LogCapture() {
    auto& sinks = Log::Instance()->Current()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    Log::Instance()->SetLogLevel(level_);
    Log::m_log_modules = modules_;
  }
  std::string text() const { return out_.str(); }
  bool Has(const std::string& line) const { return out_.str().find(line) != std::string::npos; }
  // How often a text occurs in the lines collected so far.
  size_t Count(const std::string& part) const {
    const std::string all = out_.str();
    size_t n = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
  }
  void Clear() { out_.str(""); }

 private:
  int level_;
  uint64_t modules_;
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

}  // namespace kelo::test
