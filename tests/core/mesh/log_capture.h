// Collects the text of log lines written while it lives (level debug and up).
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "utils/log.h"

namespace kelo::test {

class LogCapture {
 public:
  // The sink is attached to the shared current logger and the level is lowered for the capture's
  // lifetime, so lines logged by any code using that logger are collected.
  LogCapture() : logger_(Log::Instance()->Current()) {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_st>(out_);
    // "%v" keeps the bare message, so Has matches text without time or level.
    sink_->set_pattern("%v");
    logger_->sinks().push_back(sink_);
    old_level_ = Log::Instance()->GetLogLevel();
    Log::Instance()->SetLogLevel(1);
  }
  // The sink writes into out_, so it must leave the logger before the members are destroyed; the
  // next log line would otherwise go to a dead stream. Comparing pointers removes this capture's
  // own sink and leaves others in place.
  ~LogCapture() {
    Log::Instance()->SetLogLevel(old_level_);
    auto& sinks = logger_->sinks();
    for (auto it = sinks.begin(); it != sinks.end(); ++it)
      if (*it == sink_) {
        sinks.erase(it);
        break;
      }
  }
  std::string text() const { return out_.str(); }
  bool Has(const std::string& part) const { return text().find(part) != std::string::npos; }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ostream_sink_st> sink_;
  int old_level_ = 2;
};

}  // namespace kelo::test
