/*
 * Keeps the library's log lines in memory while a LogCapture lives, by adding a sink to the
 * current logger and lowering the level, both undone on destruction.
 */
#include "log_capture.h"

#include <algorithm>

#include "utils/log.h"

namespace kelo::test {

LogCapture::LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
  // Message text only, so searches see no timestamp or level.
  sink_->set_pattern("%v");
  savedLevel_ = Log::Instance()->GetLogLevel();
  Log::Instance()->SetLogLevel(1);
  Log::Instance()->Current()->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
  auto& sinks = Log::Instance()->Current()->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  Log::Instance()->SetLogLevel(savedLevel_);
}

std::vector<std::string> LogCapture::lines() const { return sink_->last_formatted(); }

size_t LogCapture::count(const std::string& needle) const {
  size_t n = 0;
  // Adds 0 or 1, so a line holding the text twice counts once.
  for (const std::string& line : lines()) n += line.find(needle) != std::string::npos;
  return n;
}

}  // namespace kelo::test
