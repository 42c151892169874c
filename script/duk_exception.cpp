#include "script/duk_exception.h"

#include <cstdio>

#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"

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

// The engine's code of the error at idx, made in any realm of ctx's heap (each realm has its own
// error prototypes); 0 for other values. No script code runs.
duk_errcode_t ErrorCode(duk_context* ctx, duk_idx_t idx) {
  duk_errcode_t code = duk_get_error_code(ctx, idx);
  kelo::ScriptHeapState* state = kelo::HeapStateOf(ctx);
  if (code != DUK_ERR_NONE || !state || !duk_is_object(ctx, idx)) return code;
  idx = duk_normalize_index(ctx, idx);
  for (const auto& entry : state->realms()) {
    duk_context* realm = entry.second->context();
    if (realm == ctx) continue;
    duk_dup(ctx, idx);
    duk_xmove_top(realm, ctx, 1);
    code = duk_get_error_code(realm, -1);
    duk_pop(realm);
    if (code != DUK_ERR_NONE) break;
  }
  return code;
}

// The kind of an engine error, found without running script code; null for other values.
const char* ErrorKind(duk_context* ctx, duk_idx_t idx) {
  switch (ErrorCode(ctx, idx)) {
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
// "Kind: message" of an engine error read from its own data property, running no script code; null
// for other values.
bool PushEngineErrorText(duk_context* ctx) {
  const char* kind = ErrorKind(ctx, -1);
  if (!kind) return false;
  duk_push_literal(ctx, "message");
  duk_get_prop_desc(ctx, -2, 0);
  const char* message = nullptr;
  if (duk_is_object(ctx, -1)) {
    duk_push_undefined(ctx);
    duk_set_prototype(ctx, -2);  // read as a bare object: nothing on Object.prototype counts
    duk_get_prop_literal(ctx, -1, "value");
    duk_replace(ctx, -2);
    message = duk_get_string(ctx, -1);
  }
  duk_push_sprintf(ctx, "%s: %s", kind, message ? message : "");
  duk_replace(ctx, -2);
  return true;
}

}  // namespace

DukErrorException::DukErrorException(duk_context* ctx, int code, bool pop_error) {
  if (code == 0) return;
  // Once the budget stopped or refused the call, or the call's budget is spent, no script code
  // could run to read the error: an engine error's own text is read as it stands.
  if ((kelo::LastCallStopped() || kelo::ScriptBudgetSpent()) && PushEngineErrorText(ctx)) {
    SetMessage(ctx, pop_error);
    return;
  }
  // A getter on "stack" may throw too (a thrown proxy, say), so it runs under a safe call. The
  // text of an error raised at a memory limit is read with the error's grace past it.
  duk_dup_top(ctx);
  const kelo::ErrorGraceScope grace(ctx);
  if (kelo::BudgetedSafeCall(ctx, read_error_text, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
    // At the engine's recursion limit even the safe call fails; the error's kind still tells.
    duk_pop(ctx);
    const char* kind = ErrorKind(ctx, -1);
    duk_push_string(ctx, kind ? kind : "undefined");
  }
  SetMessage(ctx, pop_error);
}

// Takes the text on top of the stack as the message.
void DukErrorException::SetMessage(duk_context* ctx, bool pop_error) {
  const char* text = duk_get_string(ctx, -1);
  m_message = text ? text : "undefined";
  // Its own line, so the next log line does not run on from the error's stack.
  std::printf("debug-- duk error: %s\n", m_message.c_str());
  duk_pop(ctx);
  if (pop_error) duk_pop(ctx);
}
