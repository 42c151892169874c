// Raising script errors from native code, guarding native entry points and running engine work
// under a protected call.
#pragma once

#include <cstdarg>
#include <string>
#include <utility>

#include "duktape.h"
#include "script/duk_exception.h"
#include "script/dukglue/detail_engine_unwind.h"
#include "script/script_budget.h"
#include "script/value_reader.h"

namespace dukglue::detail {

// Error codes handed to the engine. The negative ones carry the engine's "no blame" bit and map
// to the plain Error kind.
inline constexpr duk_errcode_t kErrThis = -4;
inline constexpr duk_errcode_t kErrArgument = -6;
inline constexpr duk_errcode_t kErrPlain = DUK_ERR_ERROR;       // 1
inline constexpr duk_errcode_t kErrType = DUK_ERR_TYPE_ERROR;   // 6

// Hidden property keys: the engine hides every key whose first byte is 0xFF.
inline constexpr const char kObjPtr[] = DUK_HIDDEN_SYMBOL("obj_ptr");
inline constexpr const char kSharedPtr[] = DUK_HIDDEN_SYMBOL("shared_ptr");
inline constexpr const char kRawPtr[] = DUK_HIDDEN_SYMBOL("raw_ptr");
inline constexpr const char kRawBuf[] = DUK_HIDDEN_SYMBOL("raw_buf");
inline constexpr const char kTypeInfo[] = DUK_HIDDEN_SYMBOL("type_info");
inline constexpr const char kMethodHolder[] = DUK_HIDDEN_SYMBOL("method_holder");

// Engine type names by type number, "unknown" past the last.
const char* engine_type_name(duk_int_t type);

[[noreturn]] void raise_error(duk_context* ctx, duk_errcode_t code, const char* fmt, ...);
// The message is used as is, never as a format.
[[noreturn]] void raise_message(duk_context* ctx, duk_errcode_t code, const std::string& message);

// Runs the body of a native entry point, or of the library's work inside a protected call. A C++
// exception from native code becomes a script error carrying its what() text; a script error that
// came back to the native (DukErrorException) is raised again as the error it was, its kind and
// message, so it keeps its one prefix; the engine's own unwinding passes through untouched. The
// raise happens after the handler has ended. What the body reads of an item's values is read in a
// scope of the reader (script/value_reader.h).
template <typename F>
duk_ret_t guarded(duk_context* ctx, F&& body) {
  std::string message;
  duk_errcode_t code = kErrPlain;
  try {
    const kelo::ReadScope reading(ctx);
    return body();
  } catch (duk_internal_exception&) {
    throw;
  } catch (duk_fatal_exception&) {
    throw;
  } catch (const DukErrorException& e) {
    const bool engine_error = e.kind() != DUK_ERR_NONE;
    code = engine_error ? e.kind() : kErrPlain;
    message = engine_error ? e.reason() : e.what();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown native exception";
  }
  raise_message(ctx, code, message);
}

// The same for a native a script calls: what it copied of the script's values is given back when
// it returns.
template <typename F>
duk_ret_t guarded_native(duk_context* ctx, F&& body) {
  const kelo::ReadScope call(ctx, kelo::ReadScope::Call{});
  return guarded(ctx, std::forward<F>(body));
}

// Reads an own hidden pointer property of the object at idx. Finalizers are inherited through
// the prototype chain, so an object made with Object.create(x) must not free what x owns.
void* get_own_pointer(duk_context* ctx, duk_idx_t idx, const char* key);

// Runs body under the engine's safe call with the nargs top values as its input. The safe call
// runs in the caller's stack frame, so body gets the absolute index of its first input, and
// returns how many of at most nrets results it pushed. On a script error the stack is back at
// its height minus nargs and DukErrorException carries the error's text.
template <typename F>
void safe_run(duk_context* ctx, duk_idx_t nargs, duk_idx_t nrets, F&& body) {
  struct Package {
    std::remove_reference_t<F>* body;
    duk_idx_t nargs;
  } package{&body, nargs};
  auto trampoline = [](duk_context* c, void* udata) -> duk_ret_t {
    auto* p = static_cast<Package*>(udata);
    const duk_idx_t first = duk_get_top(c) - p->nargs;
    return guarded(c, [&] { return (*p->body)(c, first); });
  };
  duk_int_t rc = kelo::BudgetedSafeCall(ctx, trampoline, &package, nargs, nrets > 0 ? nrets : 1);
  if (rc != DUK_EXEC_SUCCESS) {
    if (nrets > 1) duk_pop_n(ctx, nrets - 1);
    throw DukErrorException(ctx, rc, true);
  }
  if (nrets == 0) duk_pop(ctx);
}

}  // namespace dukglue::detail
