#include "script/duk_exception.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/engine_access.h"
#include "script/realm_copy.h"
#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "script/source_view.h"

namespace {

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
// The message of an engine error read from its own data property, running no script code: left
// on the stack, null where it is no string.
const char* PushEngineErrorMessage(duk_context* ctx) {
  duk_push_literal(ctx, "message");
  duk_get_prop_desc(ctx, -2, 0);
  if (!duk_is_object(ctx, -1)) return nullptr;
  duk_push_undefined(ctx);
  duk_set_prototype(ctx, -2);  // read as a bare object: nothing on Object.prototype counts
  duk_get_prop_literal(ctx, -1, "value");
  duk_replace(ctx, -2);
  return duk_get_string(ctx, -1);
}

// "Kind: message" of an engine error, or of another item's error a view shows, running no script
// code; undefined for other values. A safe call runs in the caller's frame: the error is the top
// value.
duk_ret_t read_engine_error_text(duk_context* ctx, void*) {
  kelo::UnwrapSourceView(ctx, -1);
  const char* kind = ErrorKind(ctx, -1);
  if (!kind) {
    duk_push_undefined(ctx);
    return 1;
  }
  const char* message = PushEngineErrorMessage(ctx);
  duk_push_sprintf(ctx, "%s: %s", kind, message ? message : "");
  return 1;
}

// An engine error's text as ReadText gives it, "<Kind>: <message>" and its traceback lines: the kind
// and the message alone, read from the text, so nothing more is asked of the engine; DUK_ERR_NONE
// for any other text.
constexpr struct {
  const char* name;
  duk_errcode_t code;
} kKinds[] = {{"Error", DUK_ERR_ERROR},           {"EvalError", DUK_ERR_EVAL_ERROR},
              {"RangeError", DUK_ERR_RANGE_ERROR}, {"ReferenceError", DUK_ERR_REFERENCE_ERROR},
              {"SyntaxError", DUK_ERR_SYNTAX_ERROR}, {"TypeError", DUK_ERR_TYPE_ERROR},
              {"URIError", DUK_ERR_URI_ERROR}};

duk_errcode_t KindOfText(std::string_view text, std::string& reason) {
  for (const auto& kind : kKinds) {
    const std::string_view name = kind.name;
    if (!text.starts_with(name) || text.substr(name.size(), 2) != ": ") continue;
    const std::string_view rest = text.substr(name.size() + 2);
    reason = rest.substr(0, rest.find("\n    at "));
    return kind.code;
  }
  return DUK_ERR_NONE;
}

// The text of the thrown value on top, read as data: no getter, trap or toString() of it runs, so
// the library may read any item's error. A "stack" data property (its own or inherited) is the
// text; an engine error without one reads as its stack getter writes it, "<name>: <message>" and
// the traceback lines; anything else as "undefined" (null as "null"). A safe call runs in the
// caller's frame: the thrown value is the top one.
duk_ret_t read_error_text(duk_context* ctx, void*) {
  if (duk_is_null_or_undefined(ctx, -1)) {
    duk_dup_top(ctx);
    duk_to_string(ctx, -1);
    return 1;
  }
  const duk_idx_t thrown = duk_get_top_index(ctx);
  kelo::UnwrapSourceView(ctx, thrown);  // a source's error its target let through reads as that error
  if (kelo::PushDataProperty(ctx, thrown, "stack") && kelo::PrimitiveText(ctx)) return 1;
  duk_pop(ctx);
  const char* kind = ErrorKind(ctx, thrown);
  if (!kind) {
    duk_push_literal(ctx, "undefined");
    return 1;
  }
  kelo::PushErrorString(ctx, thrown, kind);
  kelo::engine::PushErrorTrace(ctx, thrown);
  duk_concat(ctx, 2);
  return 1;
}

}  // namespace

DukErrorException::DukErrorException(duk_context* ctx, int code, bool pop_error) {
  if (code == 0) return;
  // The error leaves the stack on every way out, whatever the reading below meets.
  struct PopError {
    duk_context* ctx;
    bool pop;
    ~PopError() {
      if (pop) duk_pop(ctx);
    }
  } pop{ctx, pop_error};
  // Said by whoever catches it, in the one line that names the item (core/script_error_log.h).
  m_message = ReadText(ctx);
  // Its kind and message, for a native that raises it again.
  m_kind = KindOfText(m_message, m_reason);
}

// The text of the error on top. The read runs no script code, but what it makes may be refused
// (out of memory): it runs under a protected call, with the error's grace past the memory limits
// as the error raised at one was made, and what it cannot read is the error's kind alone. Once the
// budget stopped or refused the call, or the call's budget is spent, no script code could run to
// read the error: an engine error's own text is read as it stands, under a plain protected call
// that the spent budget does not refuse.
std::string DukErrorException::ReadText(duk_context* ctx) {
  std::string text;
  // Reads with `call` (a safe call of a reader over a copy of the error): whether it gave a text.
  const auto read_with = [&](auto&& call) {
    if (!duk_check_stack(ctx, 2)) return false;
    duk_dup_top(ctx);
    const duk_int_t rc = call();
    struct PopText {
      duk_context* ctx;
      ~PopText() { duk_pop(ctx); }
    } pop{ctx};
    if (rc != DUK_EXEC_SUCCESS || !duk_is_string(ctx, -1)) return false;
    text = duk_get_string(ctx, -1);
    return true;
  };
  const kelo::ErrorGraceScope grace(ctx);
  const bool spent = kelo::LastCallStopped() || kelo::ScriptBudgetSpent();
  if (spent && read_with([ctx] { return duk_safe_call(ctx, read_engine_error_text, nullptr, 1, 1); })) return text;
  if (read_with([ctx] { return kelo::BudgetedSafeCall(ctx, read_error_text, nullptr, 1, 1); })) return text;
  // Refused or stopped, or at the engine's recursion limit, where even the safe call fails; the
  // error's kind still tells.
  if (const char* kind = ErrorKind(ctx, -1)) return kind;
  // The engine's own stand-in for an error it could not make at all is its code, a number.
  const double number = duk_is_number(ctx, -1) ? duk_get_number(ctx, -1) : 0.5;
  if (std::fabs(number) < 0x1p53 && number == std::trunc(number)) return std::to_string(static_cast<int64_t>(number));
  return "undefined";
}
