// A fresh script heap per test, destroyed at the end so leak checks see every finalizer run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "script/duk_value.h"

namespace kelo::test {

class ScriptTest : public ::testing::Test {
 protected:
  void TearDown() override { heap.finish(); }

  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(ctx, text.c_str()); }
  // The error text of a failing evaluation; empty when it succeeds.
  std::string EvalError(const std::string& text);
  // Runs a script and returns String(result), or the caught error as "caught: <message>".
  std::string Run(const std::string& text);
  // The number of the value reference array's elements (slot 0 included).
  duk_size_t ValueRefsLength();
  duk_int_t ValueRefsElement(duk_uarridx_t i);

  DukValue::jscontext heap;
  duk_context* ctx = heap.get();
};

// Collects what the logger writes, at debug level, for the life of the object.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text();

 private:
  std::ostringstream m_out;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
  int m_saved_level;
};

}  // namespace kelo::test
