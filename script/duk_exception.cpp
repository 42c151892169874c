#include "script/duk_exception.h"

#include <cstdio>

#include "script/script_budget.h"

namespace {
// Reads the "stack" text of the thrown value. Only values that have properties are
// asked: reading a property of null or undefined is itself an error.
duk_ret_t read_error_text(duk_context* ctx, void*) {
  // A safe call runs in the caller's frame: the thrown value is the top one.
  if (!duk_is_null_or_undefined(ctx, -1)) duk_get_prop_string(ctx, -1, "stack");
  else duk_dup_top(ctx);
  duk_safe_to_string(ctx, -1);
  return 1;
}
}  // namespace

DukErrorException::DukErrorException(duk_context* ctx, int code, bool pop_error) {
  if (code == 0) return;
  // A getter on "stack" may throw too (a thrown proxy, say), so it runs under a safe call.
  duk_dup_top(ctx);
  if (kelo::BudgetedSafeCall(ctx, read_error_text, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
    duk_pop(ctx);
    duk_push_string(ctx, "undefined");
  }
  const char* text = duk_get_string(ctx, -1);
  m_message = text ? text : "undefined";
  std::printf("debug-- duk error: %s", m_message.c_str());
  duk_pop(ctx);
  if (pop_error) duk_pop(ctx);
}
