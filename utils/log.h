// Process-wide logger: module-bit and level gates over spdlog.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "utils/kelo_api.h"

enum : uint64_t {
  LOG_MODULE_NONE = 0,
  LOG_MODULE_KELO = 1,
  LOG_MODULE_KELO_BEAUTY = 2,
  LOG_MODULE_KELO_MAKEUP = 4,
  LOG_MODULE_KELO_RENDER = 8,
  LOG_MODULE_PHYSICS = 16,
  LOG_MODULE_ANIMATION = 32,
  LOG_MODULE_AVT = 64,
  LOG_MODULE_TIME = 128,
  LOG_MODULE_KELO_BODY = 256,
  LOG_MODULE_KELO_VKAI = 512,
  LOG_MODULE_AVT_VKAI = 1024,
  LOG_MODULE_KELO_GLOBAL = 2048,
  LOG_MODULE_PIPE = 4096,
  LOG_MODULE_JS = 8192,
  LOG_MODULE_ECS = 65536,
};

namespace kelo {

class Log {
 public:
  using LogLevel = int32_t;

  static Log* Instance();

  void SetUpInternalFormat();
  void SetLogPrefix(const char* prefix);
  int32_t SetLogLevel(LogLevel level);
  LogLevel GetLogLevel() const { return level_; }
  bool ShouldLog(LogLevel level) const { return level_ <= level; }
  void Flush();
  int32_t OpenLog(const char* path, int32_t max_size, int32_t max_files);

  // The logger statements write to. Replaced loggers are kept alive, so a statement
  // running on another thread while the logger is swapped still has a valid target.
  spdlog::logger* Raw() const { return raw_.load(std::memory_order_acquire); }
  std::shared_ptr<spdlog::logger> Current() const;

  KELO_API static uint64_t m_log_modules;

  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

 private:
  Log();
  void Adopt(std::shared_ptr<spdlog::logger> logger);

  mutable std::mutex mutex_;
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<std::shared_ptr<spdlog::logger>> retired_;
  std::atomic<spdlog::logger*> raw_{nullptr};
  LogLevel level_ = 2;
};

// The text with its line breaks written as "\n" (and "\r"), so an entry that carries a multi-line
// value (a program's define text, say) stays one line.
std::string OneLine(std::string_view text);

// The exported call the thread is in, as the host called it: the outermost export's name holds
// while it runs, so an export the library calls itself does not rename the call. Every warning and
// error logged meanwhile begins with "<name>: ", unless it names the call already, so a host can
// tell which of its calls a line belongs to. Every export names itself so, first thing: the one
// entry of every call, where a thread too small for the library is refused.
class HostCallName {
 public:
  explicit HostCallName(const char* api) : outer_(current_) {
    if (current_) return;
    current_ = api;
    refused_ = ThreadRefused();
  }
  ~HostCallName() { current_ = outer_; }
  HostCallName(const HostCallName&) = delete;
  HostCallName& operator=(const HostCallName&) = delete;

  // Null outside every exported call.
  static const char* Current() { return current_; }

  // Whether the host's call is refused, and returns its failure at once: its thread's stack is
  // below kRenderThreadStack (utils/thread_stack.h), which one line says the first time on each
  // thread. The stack a script, the GL driver and the library's readers take is bounded for such a
  // thread; on a smaller one they would end the process.
  bool refused() const { return refused_; }

 private:
  static bool ThreadRefused();

  static inline thread_local const char* current_ = nullptr;
  const char* outer_;
  bool refused_ = false;
};

// While one lives, this thread's warnings and errors are held in it rather than logged (the
// innermost one holds them), so that work whose failure is said by one line of its caller's (a
// part of the filter chain tried alone) says nothing of its own; what it held is logged when it
// ends, unless taken.
class HeldLines {
 public:
  HeldLines();
  ~HeldLines();
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  // The first held line, and nothing held any more.
  std::string TakeFirst();
  void Drop();
  // `where` names a statement of the library's (its file and function are static texts): a line
  // logged later says where it was written.
  bool Hold(const spdlog::source_loc& where, spdlog::level::level_enum level, std::string_view message);

 private:
  struct Line {
    spdlog::source_loc where;
    spdlog::level::level_enum level;
    std::string text;
  };
  friend class UnheldLines;
  HeldLines* outer_;
  std::vector<Line> lines_;
};

// While one lives, this thread's lines are logged as they come, held or not: lines that must be
// said whatever the work around them says (a stop's).
class UnheldLines {
 public:
  UnheldLines();
  ~UnheldLines();
  UnheldLines(const UnheldLines&) = delete;
  UnheldLines& operator=(const UnheldLines&) = delete;

 private:
  HeldLines* held_;
};

// Hands one entry to the logger: its line ends dropped (an entry is one line), and a warning or
// error inside an exported call named by it (HostCallName).
void LogText(spdlog::logger* logger, const spdlog::source_loc& where, spdlog::level::level_enum level,
             std::string_view message);

// Formats one statement and hands the text to the logger. Out of line, so the unit of a
// statement instantiates only its arguments' capture, never the formatter itself.
void LogFormatted(spdlog::logger* logger, const spdlog::source_loc& where,
                  spdlog::level::level_enum level, fmt::string_view format, fmt::format_args args);

// The format text is still checked against the arguments where the statement is compiled.
template <typename... Args>
inline void LogStatement(spdlog::logger* logger, const spdlog::source_loc& where,
                         spdlog::level::level_enum level, fmt::format_string<Args...> format,
                         Args&&... args) {
  LogFormatted(logger, where, level, format, fmt::make_format_args(args...));
}

// A lone text is written as it stands, braces and all.
inline void LogStatement(spdlog::logger* logger, const spdlog::source_loc& where,
                         spdlog::level::level_enum level, fmt::string_view message) {
  LogText(logger, where, level, std::string_view(message.data(), message.size()));
}

}  // namespace kelo

// One log statement: its arguments are neither evaluated nor formatted when the module bit is
// clear or the level is below the logger's.
#define KELO_LOG(module, lvl, ...)                                                              \
  do {                                                                                          \
    ::kelo::Log* kelo_log_ = ::kelo::Log::Instance();                                           \
    if (::kelo::Log::m_log_modules & static_cast<uint64_t>(module)) {                           \
      ::spdlog::logger* kelo_raw_ = kelo_log_->Raw();                                           \
      constexpr auto kelo_level_ = static_cast<::spdlog::level::level_enum>(lvl);               \
      if (kelo_raw_->should_log(kelo_level_))                                                   \
        ::kelo::LogStatement(kelo_raw_, ::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, \
                             kelo_level_, __VA_ARGS__);                                         \
    }                                                                                           \
  } while (0)

#define KLOGT(module, ...) KELO_LOG(module, 0, __VA_ARGS__)
#define KLOGD(module, ...) KELO_LOG(module, 1, __VA_ARGS__)
#define KLOGI(module, ...) KELO_LOG(module, 2, __VA_ARGS__)
#define KLOGW(module, ...) KELO_LOG(module, 3, __VA_ARGS__)
#define KLOGE(module, ...) KELO_LOG(module, 4, __VA_ARGS__)
#define KLOGC(module, ...) KELO_LOG(module, 5, __VA_ARGS__)

// Why a call failed: into `keep` (a std::string*) for the caller's own line, so a refusal takes one
// line that names its cause; an error line of its own when the caller keeps none.
#define KLOGE_CAUSE(keep, module, cause)      \
  do {                                        \
    ::std::string* kelo_keep_ = (keep);       \
    if (kelo_keep_)                           \
      *kelo_keep_ = (cause);                  \
    else                                      \
      KLOGE(module, "{}", cause);             \
  } while (0)

// Statements that skip the module gate (the worker-thread exception report).
#define KLOG_UNGATED(lvl, ...)                                                              \
  ::kelo::LogStatement(::kelo::Log::Instance()->Raw(),                                        \
                       ::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION},             \
                       static_cast<::spdlog::level::level_enum>(lvl), __VA_ARGS__)
