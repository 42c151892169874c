// The context's own script heap with every module registered once per process, as set-up leaves
// it; the gl object can only be made once per process, so tests share this heap.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/kelo_context.h"
#include "script/duk_value.h"
#include "script/module_initialisers.h"

namespace kelo::test {

inline DukValue::jscontext& ModulesHeap() {
  static const int registered = RegisterJSModules(&g_context.m_jscontext);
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

inline double NumberOf(const std::string& expression) { return EvalOnModules(expression).as_double(); }

}  // namespace kelo::test
