#include "utils/log_file_sink.h"

#include <cstdio>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>

namespace kelo {
namespace {

// Files given up: each holds a descriptor that is another's now, which its destruction would
// close. Kept, never destroyed.
std::vector<std::shared_ptr<spdlog::sinks::sink>>* const g_given_up = new std::vector<std::shared_ptr<spdlog::sinks::sink>>();

}  // namespace

LogFileSink::LogFileSink(std::string path, size_t max_size, size_t max_files)
    : path_(std::move(path)), max_size_(max_size), max_files_(max_files) {
  file_ = Open();  // once the members it sets are made
}

std::shared_ptr<LogFileSink::File> LogFileSink::Open() {
  spdlog::file_event_handlers told;
  told.after_open = [this](const spdlog::filename_t&, std::FILE* file) {
    fd_ = file ? fileno(file) : -1;
    identity_ = IdentityOf(fd_);
  };
  auto file = std::make_shared<File>(path_, max_size_, max_files_, false, told);
  if (formatter_) file->set_formatter(formatter_->clone());
  return file;
}

LogFileSink::File* LogFileSink::Checked() {
  if (!file_ || (fd_ >= 0 && identity_.Names(IdentityOf(fd_)))) return file_.get();
  const int lost = fd_;
  g_given_up->push_back(std::move(file_));
  try {
    file_ = Open();
  } catch (const spdlog::spdlog_ex&) {
    return nullptr;  // nothing is logged into the file from now on
  }
  const std::string line = fmt::format(
      "the log file's descriptor {} was closed by the host and its number is another's: given up without closing "
      "it, and the log file opened again",
      lost);
  file_->log(spdlog::details::log_msg(spdlog::source_loc{}, "", spdlog::level::warn, line));
  return file_.get();
}

void LogFileSink::log(const spdlog::details::log_msg& msg) {
  const std::lock_guard lock(mutex_);
  if (File* file = Checked()) file->log(msg);
}

void LogFileSink::flush() {
  const std::lock_guard lock(mutex_);
  if (File* file = Checked()) file->flush();
}

void LogFileSink::set_pattern(const std::string& pattern) {
  set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void LogFileSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
  const std::lock_guard lock(mutex_);
  formatter_ = std::move(formatter);
  if (file_) file_->set_formatter(formatter_->clone());
}

}  // namespace kelo
