/*
 * Reads single properties of a global script object and turns them into clamped integers. Number
 * fetches the value through a protected call, with NaN standing for whatever it could not read.
 * Clamped turns that NaN into 0, so callers cannot tell a failed read from a real 0.
 */
#include "modules/global/pass_global_values.h"

#include <cmath>
#include <limits>

#include "core/kelo_context.h"
#include "script/dukglue/detail_errors.h"
#include "utils/log.h"

namespace kelo::pass_globals {
namespace {

// The property as a number; NaN when there is nothing to coerce.
double Number(const char* name) {
  duk_context* ctx = g_context.m_jscontext.get();
  if (!ctx) return std::nan("");
  double value = std::nan("");
  duk_push_global_object(ctx);
  try {
    // Coercion can run script code that throws; value is assigned only after duk_to_number
    // returns, so it stays NaN on an error.
    dukglue::detail::safe_run(ctx, 1, 0, [&](duk_context* c, duk_idx_t global) -> duk_ret_t {
      duk_get_prop_string(c, global, "Vantelisk");
      if (!duk_is_object(c, -1)) return 0;
      duk_get_prop_string(c, -1, name);
      if (!duk_is_null_or_undefined(c, -1)) value = duk_to_number(c, -1);
      return 0;
    });
  } catch (const DukErrorException& e) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "Vantelisk.{}: {}", name, e.what());
  }
  return value;
}

template <typename T>
T Clamped(double value) {
  if (std::isnan(value)) return 0;
  value = std::trunc(value);
  // Limits are compared before the cast, which would be undefined out of range: Uint of -3.7
  // truncates to -3 and gives 0, Int of 3e9 gives 2147483647.
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace

int32_t Int(const char* name) { return Clamped<int32_t>(Number(name)); }
uint32_t Uint(const char* name) { return Clamped<uint32_t>(Number(name)); }

bool FrameIsBgra() {
  const int32_t code = Int("m_is_bgra");
  return code == 1 || code == 4;
}

}  // namespace kelo::pass_globals
