// The script heap handle and plain native functions bound to script properties.
#include <functional>
#include <memory>

#include "script/duk_value.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/register_class.h"
#include "utils/log.h"

namespace {

using NativeClosure = std::function<int()>;

// Hidden, so a script can neither read the closure's address nor replace it with a value of its own.
constexpr const char kNativeFunction[] = DUK_HIDDEN_SYMBOL("native_function");

duk_ret_t duktape_call(duk_context* ctx) {
  return dukglue::detail::guarded(ctx, [ctx]() -> duk_ret_t {
    duk_push_current_function(ctx);
    duk_get_prop_literal(ctx, -1, kNativeFunction);
    auto* fn = static_cast<NativeClosure*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    if (!fn || !*fn) return 0;
    int rc = (*fn)();
    if (rc < 0) duk_throw(ctx);
    return rc;
  });
}

duk_ret_t duktape_finalizer(duk_context* ctx) {
  auto* fn = static_cast<NativeClosure*>(dukglue::detail::get_own_pointer(ctx, 0, kNativeFunction));
  KLOGD(LOG_MODULE_PIPE, "finalizer called\n");
  if (fn) {
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_literal(ctx, 0, kNativeFunction);
    delete fn;
  }
  return 0;
}

// The engine's error hooks are compiled out (cmake/Duktape.cmake): every item shares the Duktape
// object, and a hook one item left there would run for every other item's errors. Their names stay
// undefined and cannot be assigned, so an item that tries finds out (a TypeError in strict code).
void LockEngineHooks(duk_context* ctx) {
  duk_get_global_literal(ctx, "Duktape");
  for (const char* hook : {"errCreate", "errThrow"}) {
    duk_push_string(ctx, hook);
    duk_push_undefined(ctx);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE |
                              DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_FORCE);
  }
  duk_pop(ctx);
}

}  // namespace

DukValue::jscontext::jscontext() : m_ctx(duk_create_heap_default()) {
  if (m_ctx) LockEngineHooks(m_ctx);
}

void DukValue::jscontext::finish() {
  if (m_ctx) duk_destroy_heap(m_ctx);
  m_ctx = nullptr;
}

DukValue DukValue::jscontext::New() const {
  duk_push_object(m_ctx);
  return DukValue::take_from_stack(m_ctx, -1);
}

DukValue DukValue::jscontext::NewInt(int value) const {
  duk_push_int(m_ctx, value);
  return DukValue::take_from_stack(m_ctx, -1);
}

DukValue DukValue::jscontext::NewArray() {
  duk_push_array(m_ctx);
  return DukValue::take_from_stack(m_ctx, -1);
}

DukValue DukValue::jscontext::operator[](const std::string& name) const {
  return dukglue_peval<DukValue>(m_ctx, (name + ";").c_str());
}

DukValue DukValue::jscontext::CreateGlobalModule(const std::string& name) {
  duk_push_object(m_ctx);
  DukValue module = DukValue::copy_from_stack(m_ctx, -1);
  dukglue_define_global(m_ctx, name.c_str());
  return module;
}

DukValue DukValue::jscontext::Param(int i) {
  if (i < 0 || i >= duk_get_top(m_ctx)) return DukValue();
  duk_dup(m_ctx, i);
  return DukValue::take_from_stack(m_ctx, -1);
}

DukValue::PropetyAccess& DukValue::PropetyAccess::operator=(int (*fn)(DukValue::jscontext)) {
  consume_with([fn](duk_context* c) {
    dukglue::detail::safe_run(c, 2, 0, [fn, c](duk_context* cc, duk_idx_t parent) -> duk_ret_t {
      duk_push_c_function(cc, duktape_call, DUK_VARARGS);
      duk_push_c_function(cc, duktape_finalizer, 1);
      duk_set_finalizer(cc, -2);
      auto closure = std::make_unique<NativeClosure>([fn, c] { return fn(DukValue::jscontext(c)); });
      duk_push_pointer(cc, closure.get());
      duk_put_prop_literal(cc, -2, kNativeFunction);
      closure.release();
      duk_push_undefined(cc);
      duk_set_prototype(cc, -2);
      // A library function: every item sees the same one.
      duk_def_prop(cc, parent, dukglue::detail::kLibraryValue);
      return 0;
    });
  });
  return *this;
}
