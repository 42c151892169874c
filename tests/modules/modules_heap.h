// The context's own script heap set up once per process as vkSetup leaves it (every module, the
// console, the constants and the library functions); the gl object can only be made once per
// process, so tests share this heap.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "core/kelo_context.h"
#include "script/duk_value.h"
#include "modules/module_initialisers.h"
#include "utils/log.h"

namespace kelo::test {

inline DukValue::jscontext& ModulesHeap() {
  static const bool registered = g_context.InitJSContext();
  (void)registered;
  return g_context.m_jscontext;
}

inline DukValue EvalOnModules(const std::string& text) {
  return dukglue_peval<DukValue>(ModulesHeap().get(), text.c_str());
}

// Runs a script body and gives String(its return value), or "caught: <message>" of its error.
inline std::string RunOnModules(const std::string& body) {
  return EvalOnModules("(function(){ try { return String((function(){" + body +
                       "})()); } catch (e) { return 'caught: ' + (e && e.message !== undefined ? e.message : e); } })()")
      .as_string();
}

// The name of the error a script body throws ("TypeError", ...), or "none".
inline std::string ErrorKindOf(const std::string& body) {
  return EvalOnModules("(function(){ try { (function(){" + body + "})(); return 'none'; } catch (e) { return e.name; } })()")
      .as_string();
}

// What the logger writes at debug level and up, every module on, for the life of the object.
class LogTap {
 public:
  LogTap() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)), modules_(Log::m_log_modules) {
    sink_->set_pattern("%v");
    level_ = Log::Instance()->GetLogLevel();
    Log::Instance()->SetLogLevel(1);
    Log::m_log_modules = ~uint64_t{0};
    Log::Instance()->Current()->sinks().push_back(sink_);
  }
  ~LogTap() {
    auto& sinks = Log::Instance()->Current()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    Log::Instance()->SetLogLevel(level_);
    Log::m_log_modules = modules_;
  }
  LogTap(const LogTap&) = delete;
  LogTap& operator=(const LogTap&) = delete;
  std::string Text() {
    Log::Instance()->Flush();
    return out_.str();
  }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  uint64_t modules_;
  int level_ = 2;
};

inline double NumberOf(const std::string& expression) { return EvalOnModules(expression).as_double(); }

}  // namespace kelo::test
