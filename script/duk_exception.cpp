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

// The kind of an engine error, found without running script code; null for other values.
const char* ErrorKind(duk_context* ctx, duk_idx_t idx) {
  switch (duk_get_error_code(ctx, idx)) {
    case DUK_ERR_ERROR: return "Error";
    case DUK_ERR_EVAL_ERROR: return "EvalError";
    case DUK_ERR_RANGE_ERROR: return "RangeError";
    case DUK_ERR_REFERENCE_ERROR: return "ReferenceError";
    case DUK_ERR_SYNTAX_ERROR: return "SyntaxError";
    case DUK_ERR_TYPE_ERROR: return "TypeError";
    case DUK_ERR_URI_ERROR: return "URIError";
    default: return nullptr;
  }
}
}  // namespace

DukErrorException::DukErrorException(duk_context* ctx, int code, bool pop_error) {
  if (code == 0) return;
  // A getter on "stack" may throw too (a thrown proxy, say), so it runs under a safe call.
  duk_dup_top(ctx);
  if (kelo::BudgetedSafeCall(ctx, read_error_text, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
    // At the engine's recursion limit even the safe call fails; the error's kind still tells.
    duk_pop(ctx);
    const char* kind = ErrorKind(ctx, -1);
    duk_push_string(ctx, kind ? kind : "undefined");
  }
  const char* text = duk_get_string(ctx, -1);
  m_message = text ? text : "undefined";
  // Its own line, so the next log line does not run on from the error's stack.
  std::printf("debug-- duk error: %s\n", m_message.c_str());
  duk_pop(ctx);
  if (pop_error) duk_pop(ctx);
}
