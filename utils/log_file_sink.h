// The log file a host opens (vkOpenFileLog): lines in rotating files, as spdlog's rotating file
// sink keeps them, written through a descriptor and a buffer of the library's own. The descriptor
// is checked to be the one it opened before each write (utils/own_descriptor.h). A host that
// closes the descriptors it did not open may get that number for a file of its own, or dup2 its
// file over it: the library then writes nothing into that file and never closes it, but opens the
// log file again at its path, says so there in one line, and writes there what it had buffered.
// A process forked from the host starts with nothing buffered: the host's lines are written once,
// by the host.
#pragma once

#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "utils/own_descriptor.h"

namespace kelo {

class LogFileSink final : public spdlog::sinks::sink {
 public:
  // Opens the file to append (an spdlog_ex where it cannot).
  LogFileSink(std::string path, size_t max_size, size_t max_files);

  void log(const spdlog::details::log_msg& msg) override;
  void flush() override;
  void set_pattern(const std::string& pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

 private:
  friend struct LogFileFork;
  // The file at the path, opened to append or emptied; false where it cannot be.
  bool Open(bool empty);
  // The file, opened again where its descriptor is no longer the library's; false where it cannot be.
  bool Checked();
  // What is buffered, into the file once it is checked.
  void WriteBuffered();
  // The file to its first backup, each backup to the next, the last one dropped; a new file.
  void Rotate();

  const std::string path_;
  const size_t max_size_, max_files_;
  std::mutex mutex_;
  std::unique_ptr<spdlog::formatter> formatter_;
  OwnDescriptor file_;
  bool lost_ = false;  // the file could not be opened again: nothing is written any more
  size_t size_ = 0;    // of the file, with what is buffered
  std::string buffered_;
};

}  // namespace kelo
