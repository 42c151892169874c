#include "utils/log_file_sink.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

namespace kelo {

namespace {

// Lines below a warning wait until this much is buffered (the next warning, a flush or the
// process's exit writes them sooner).
constexpr size_t kBufferBytes = 8192;
constexpr mode_t kFileMode = 0644;

// The open log file (at most one: a second vkOpenFileLog is refused), for the fork and exit
// handlers. Never destroyed.
std::atomic<LogFileSink*> g_open{nullptr};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Around a fork: what is buffered is written first, under the sink's lock, so neither process
// starts with the other's lines.
struct LogFileFork {
  static void Before() {
    if (LogFileSink* sink = g_open.load()) {
      sink->mutex_.lock();
      sink->WriteBuffered();
    }
  }
  static void After() {
    if (LogFileSink* sink = g_open.load()) sink->mutex_.unlock();
  }
  static void AtExit() {
    if (LogFileSink* sink = g_open.load()) sink->flush();
  }
};

LogFileSink::LogFileSink(std::string path, size_t max_size, size_t max_files)
    : path_(std::move(path)),
      max_size_(max_size),
      max_files_(max_files),
      formatter_(std::make_unique<spdlog::pattern_formatter>()) {
  if (!Open(false)) spdlog::throw_spdlog_ex("Failed opening file " + path_ + " for writing", errno);
  [[maybe_unused]] static const bool kHandlers = [] {
    pthread_atfork(LogFileFork::Before, LogFileFork::After, LogFileFork::After);
    std::atexit(LogFileFork::AtExit);
    return true;
  }();
  g_open.store(this);
}

bool LogFileSink::Open(bool empty) {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (empty ? O_TRUNC : O_APPEND), kFileMode);
  if (fd < 0) return false;
  file_ = OwnDescriptor(fd);
  struct stat s {};
  size_ = fstat(fd, &s) == 0 ? static_cast<size_t>(s.st_size) + buffered_.size() : buffered_.size();
  return true;
}

bool LogFileSink::Checked() {
  if (lost_) return false;
  if (file_.Ours()) return true;
  const int given_up = file_.get();
  file_.GiveUp();
  if (!Open(false)) {
    lost_ = true;
    buffered_.clear();
    return false;
  }
  const std::string line = fmt::format(
      "the log file's descriptor {} was closed by the host and its number is another's: given up without closing "
      "it, and the log file opened again",
      given_up);
  spdlog::memory_buf_t said;
  formatter_->format(spdlog::details::log_msg(spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, "",
                                              spdlog::level::warn, line),
                     said);
  buffered_.insert(0, said.data(), said.size());  // before what was buffered for the file given up
  size_ += said.size();
  return true;
}

void LogFileSink::WriteBuffered() {
  if (buffered_.empty() || !Checked()) return;
  WriteAll(file_.get(), buffered_.data(), buffered_.size());
  buffered_.clear();
}

void LogFileSink::Rotate() {
  WriteBuffered();
  if (lost_) return;
  file_.Close();
  using File = spdlog::sinks::rotating_file_sink_st;
  for (size_t i = max_files_; i > 0; --i) {
    const std::string from = File::calc_filename(path_, i - 1);
    if (::access(from.c_str(), F_OK) == 0) std::rename(from.c_str(), File::calc_filename(path_, i).c_str());
  }
  lost_ = !Open(true);
}

void LogFileSink::log(const spdlog::details::log_msg& msg) {
  const std::lock_guard lock(mutex_);
  if (lost_) return;
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  if (size_ + line.size() > max_size_ && size_ > 0) Rotate();
  buffered_.append(line.data(), line.size());
  size_ += line.size();
  if (buffered_.size() >= kBufferBytes) WriteBuffered();
}

void LogFileSink::flush() {
  const std::lock_guard lock(mutex_);
  WriteBuffered();
}

void LogFileSink::set_pattern(const std::string& pattern) {
  set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void LogFileSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
  const std::lock_guard lock(mutex_);
  formatter_ = std::move(formatter);
}

}  // namespace kelo
