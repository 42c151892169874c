// The log file a host opens (vkOpenLog): spdlog's rotating file sink, whose file's descriptor is
// checked to be the one it opened before each line (utils/own_descriptor.h). A host that closes
// the descriptors it did not open may get that number for a file of its own: the library then
// writes nothing into that file and never closes it, but opens the log file again at its path, and
// says so there in one line.
#pragma once

#include <spdlog/formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "utils/own_descriptor.h"

namespace kelo {

class LogFileSink final : public spdlog::sinks::sink {
 public:
  // Opens the file as the rotating sink does (an spdlog_ex where it cannot).
  LogFileSink(std::string path, size_t max_size, size_t max_files);

  void log(const spdlog::details::log_msg& msg) override;
  void flush() override;
  void set_pattern(const std::string& pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

 private:
  using File = spdlog::sinks::rotating_file_sink_mt;
  std::shared_ptr<File> Open();
  // The file, opened again where its descriptor is no longer the library's; null where it cannot be.
  File* Checked();

  const std::string path_;
  const size_t max_size_, max_files_;
  std::mutex mutex_;
  std::unique_ptr<spdlog::formatter> formatter_;  // the lines' form, for a file opened again
  std::shared_ptr<File> file_;
  // The open file's descriptor and what it named, as the file told it when it opened it (at first
  // and at each rotation, in a call made under mutex_).
  int fd_ = -1;
  DescriptorIdentity identity_;
};

}  // namespace kelo
