// The script heap handle and plain native functions bound to script properties.
#include <functional>
#include <memory>

#include "script/duk_value.h"
#include "script/dukglue/detail_errors.h"
#include "script/engine_access.h"
#include "script/script_realm.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/register_class.h"
#include "utils/log.h"

namespace {

// Runs on the thread that calls it: its arguments are on that thread's stack.
using NativeClosure = std::function<int(duk_context*)>;

// Hidden, so a script can neither read the closure's address nor replace it with a value of its own.
constexpr const char kNativeFunction[] = DUK_HIDDEN_SYMBOL("native_function");

duk_ret_t duktape_call(duk_context* ctx) {
  return dukglue::detail::guarded_native(ctx, [ctx]() -> duk_ret_t {
    duk_push_current_function(ctx);
    duk_get_prop_literal(ctx, -1, kNativeFunction);
    auto* fn = static_cast<NativeClosure*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    if (!fn || !*fn) return 0;
    int rc = (*fn)(ctx);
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

}  // namespace

// The engine's error hooks are compiled out (cmake/duktape/): a hook would run for errors made
// while the budget cannot stop it. Their names stay undefined and cannot be assigned in any realm,
// so an item that tries finds out (a TypeError in strict code).
void kelo::LockEngineHooks(duk_context* ctx) {
  duk_get_global_literal(ctx, "Duktape");
  for (const char* hook : {"errCreate", "errThrow"}) {
    duk_push_string(ctx, hook);
    duk_push_undefined(ctx);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE |
                              DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_FORCE);
  }
  duk_pop(ctx);
}

// The heap's memory is the library's: counted by realm and in all, each under a limit.
DukValue::jscontext::jscontext() {
  auto state = std::make_unique<kelo::ScriptHeapState>();
  kelo::ScriptMemory& memory = state->memory();
  m_ctx = duk_create_heap(kelo::ScriptMemory::Alloc, kelo::ScriptMemory::Realloc, kelo::ScriptMemory::Free, &memory,
                          nullptr);
  if (!m_ctx) return;
  memory.AttachHeap(kelo::engine::HeapOf(m_ctx));
  state->set_main(m_ctx);
  kelo::engine::SetHeapState(m_ctx, state.release());
  kelo::LockEngineHooks(m_ctx);
}

void DukValue::jscontext::finish() {
  if (!m_ctx) return;
  std::unique_ptr<kelo::ScriptHeapState> state(kelo::HeapStateOf(m_ctx));
  // Destroying the heap frees every block through the memory record, which goes after it.
  duk_destroy_heap(m_ctx);
  m_ctx = nullptr;
}

duk_context* DukValue::jscontext::get() const { return kelo::ActiveContext(m_ctx); }

DukValue DukValue::jscontext::New() const {
  duk_context* ctx = get();
  duk_push_object(ctx);
  return DukValue::take_from_stack(ctx, -1);
}

DukValue DukValue::jscontext::NewInt(int value) const {
  duk_context* ctx = get();
  duk_push_int(ctx, value);
  return DukValue::take_from_stack(ctx, -1);
}

DukValue DukValue::jscontext::NewArray() {
  duk_context* ctx = get();
  duk_push_array(ctx);
  return DukValue::take_from_stack(ctx, -1);
}

DukValue DukValue::jscontext::operator[](const std::string& name) const {
  return dukglue_peval<DukValue>(get(), (name + ";").c_str());
}

DukValue DukValue::jscontext::CreateGlobalModule(const std::string& name) {
  duk_context* ctx = get();
  duk_push_object(ctx);
  DukValue module = DukValue::copy_from_stack(ctx, -1);
  dukglue_define_global(ctx, name.c_str());
  return module;
}

DukValue DukValue::jscontext::Param(int i) {
  duk_context* ctx = get();
  if (i < 0 || i >= duk_get_top(ctx)) return DukValue();
  duk_dup(ctx, i);
  return DukValue::take_from_stack(ctx, -1);
}

DukValue::PropetyAccess& DukValue::PropetyAccess::operator=(int (*fn)(DukValue::jscontext)) {
  consume_with([fn](duk_context* c) {
    dukglue::detail::safe_run(c, 2, 0, [fn](duk_context* cc, duk_idx_t parent) -> duk_ret_t {
      duk_push_c_function(cc, duktape_call, DUK_VARARGS);
      duk_push_c_function(cc, duktape_finalizer, 1);
      duk_set_finalizer(cc, -2);
      auto closure = std::make_unique<NativeClosure>([fn](duk_context* caller) { return fn(DukValue::jscontext(caller)); });
      duk_push_pointer(cc, closure.get());
      duk_put_prop_literal(cc, -2, kNativeFunction);
      closure.release();
      duk_push_undefined(cc);
      duk_set_prototype(cc, -2);
      // A plain property of the realm's object: the item may replace or delete it in its own realm.
      kelo::DefineOwnKeyed(cc, parent);
      return 0;
    });
  });
  return *this;
}
