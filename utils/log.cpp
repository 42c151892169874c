#include "utils/log.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <spdlog/sinks/stdout_color_sinks.h>

#include "utils/count_limits.h"
#include "utils/log_file_sink.h"
#include "utils/thread_stack.h"

namespace kelo {

namespace {
constexpr const char* kPattern = "[%D-%H:%M:%S][thread %t][%^%l%$][%s:%#] %v";
constexpr const char* kConsoleName = "vantelisk";
constexpr const char* kFileName = "file_logger";
}  // namespace

void LogFormatted(spdlog::logger* logger, const spdlog::source_loc& where,
                  spdlog::level::level_enum level, fmt::string_view format, fmt::format_args args) {
  fmt::memory_buffer text;
  try {
    fmt::vformat_to(fmt::appender(text), format, args);
  } catch (const std::exception& e) {
    // A bad width or precision argument: say so rather than drop the statement or throw.
    logger->log(where, spdlog::level::err, fmt::string_view(e.what()));
    return;
  }
  LogText(logger, where, level, std::string_view(text.data(), text.size()));
}

namespace {
bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the entry names the call already: the name as a word of its own anywhere in it.
bool NamesCall(std::string_view message, std::string_view name) {
  for (size_t at = message.find(name); at != std::string_view::npos; at = message.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !IdentifierChar(message[at - 1])) && (end == message.size() || !IdentifierChar(message[end])))
      return true;
  }
  return false;
}
}  // namespace

namespace {
thread_local HeldLines* t_held = nullptr;
}  // namespace

HeldLines::HeldLines() : outer_(t_held) { t_held = this; }

HeldLines::~HeldLines() {
  t_held = outer_;
  spdlog::logger* logger = Log::Instance()->Raw();
  for (const Line& line : lines_)
    if (logger) LogText(logger, line.where, line.level, line.text);
}

std::string HeldLines::TakeFirst() {
  std::string first = lines_.empty() ? std::string() : std::move(lines_.front().text);
  lines_.clear();
  return first;
}

void HeldLines::Drop() { lines_.clear(); }

UnheldLines::UnheldLines() : held_(t_held) { t_held = nullptr; }

UnheldLines::~UnheldLines() { t_held = held_; }

bool HeldLines::Hold(const spdlog::source_loc& where, spdlog::level::level_enum level, std::string_view message) {
  if (level < spdlog::level::warn) return false;
  lines_.push_back({where, level, std::string(message)});
  return true;
}

namespace {
// The text, at most kMaxLogEntryBytes of it (never ending inside a UTF-8 sequence) and how many
// bytes were cut.
std::string_view CutEntry(std::string_view message, fmt::memory_buffer& cut) {
  if (message.size() <= kMaxLogEntryBytes) return message;
  size_t kept = kMaxLogEntryBytes;
  while (kept > 0 && (static_cast<unsigned char>(message[kept]) & 0xC0) == 0x80) --kept;
  fmt::format_to(fmt::appender(cut), "{} [{} bytes cut]", message.substr(0, kept), message.size() - kept);
  return std::string_view(cut.data(), cut.size());
}
}  // namespace

void LogText(spdlog::logger* logger, const spdlog::source_loc& where, spdlog::level::level_enum level,
             std::string_view message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
  fmt::memory_buffer cut;
  message = CutEntry(message, cut);
  if (t_held && t_held->Hold(where, level, message)) return;
  const char* call = HostCallName::Current();
  if (!call || level < spdlog::level::warn || NamesCall(message, call)) {
    logger->log(where, level, fmt::string_view(message.data(), message.size()));
    return;
  }
  fmt::memory_buffer named;
  fmt::format_to(fmt::appender(named), "{}: {}", call, message);
  logger->log(where, level, fmt::string_view(named.data(), named.size()));
}

bool HostCallName::ThreadRefused() {
  enum class Verdict : uint8_t { kUnread, kFits, kRefused };
  constinit thread_local Verdict verdict = Verdict::kUnread;
  if (verdict != Verdict::kUnread) return verdict == Verdict::kRefused;
  const ThreadStack& stack = ThisThreadsStack();
  verdict = stack.size == 0 || stack.size >= kRenderThreadStack ? Verdict::kFits : Verdict::kRefused;
  if (verdict == Verdict::kRefused)
    KLOGE(LOG_MODULE_PIPE,
          "refused: this thread's stack is {} KiB, below the {} KiB the library needs; every call on this thread is "
          "refused",
          stack.size / 1024, kRenderThreadStack / 1024);
  return verdict == Verdict::kRefused;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else
      line += c;
  }
  return line;
}

uint64_t Log::m_log_modules = 0xFFFFFFFFFFFFFFFFull;

Log* Log::Instance() {
  // Made on first use and never destroyed: whatever runs at exit may still log.
  static Log* const instance = new Log();
  return instance;
}

Log::Log() {
  auto logger = spdlog::stdout_color_mt(kConsoleName, spdlog::color_mode::automatic);
  logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
  logger->set_level(static_cast<spdlog::level::level_enum>(level_));
  spdlog::set_default_logger(logger);
  Adopt(std::move(logger));
}

void Log::Adopt(std::shared_ptr<spdlog::logger> logger) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (logger_) retired_.push_back(logger_);
  logger_ = std::move(logger);
  raw_.store(logger_.get(), std::memory_order_release);
}

std::shared_ptr<spdlog::logger> Log::Current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logger_;
}

void Log::SetUpInternalFormat() {
  if (auto logger = Current()) logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
}

void Log::SetLogPrefix(const char* prefix) {
  auto logger = Current();
  if (!prefix || !logger) return;
  // spdlog names are fixed at creation: a clone carries the new name over the same sinks,
  // while the registry keeps the logger under its first name.
  Adopt(logger->clone(std::string(prefix) + "-" + kConsoleName));
}

int32_t Log::SetLogLevel(LogLevel level) {
  level_ = level;
  auto lvl = static_cast<spdlog::level::level_enum>(level);
  if (auto logger = Current()) logger->set_level(lvl);
  spdlog::set_level(lvl);
  return 1;
}

void Log::Flush() {
  if (auto logger = Current()) logger->flush();
}

int32_t Log::OpenLog(const char* path, int32_t max_size, int32_t max_files) {
  if (!path || max_size <= 0 || max_files <= 0) {
    std::printf("OpenFileLog Failed, Argument Invalid.\n");
    std::fflush(stdout);
    return -1;
  }
  std::shared_ptr<spdlog::logger> logger;
  try {
    // The sink would create missing directories; a log file goes only where its folder exists.
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (spdlog::get(kFileName))  // refuse before the sink creates a file it will not use
      throw spdlog::spdlog_ex(std::string("logger with name '") + kFileName + "' already exists");
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
      throw spdlog::spdlog_ex(std::string("Failed opening file ") + path + " for writing", ENOENT);
    logger = std::make_shared<spdlog::logger>(
        kFileName, std::make_shared<LogFileSink>(path, static_cast<size_t>(max_size), static_cast<size_t>(max_files)));
    spdlog::initialize_logger(logger);
  } catch (const spdlog::spdlog_ex& e) {
    std::printf("OpenFileLog exception: %s\n", e.what());
    std::fflush(stdout);
    return -2;
  }
  if (!logger) return -3;
  spdlog::set_default_logger(logger);
  logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
  // A host that crashes or is killed keeps every warning and error it logged; lower levels stay
  // buffered until Flush.
  logger->flush_on(spdlog::level::warn);
  Adopt(std::move(logger));
  return 1;
}

}  // namespace kelo
