#include "modules/ecs_jsbinding/duk_script_value_binding.h"

#include "modules/global/passes/stopped_part.h"
#include "script/dukglue/dukglue.h"
#include "script/engine_access.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"

namespace kelo {

namespace {
const DukValue& Value(const void* held) { return *static_cast<const DukValue*>(held); }

// The realm of the script function object[name] (a realm's thread), or the library's own when it is
// no script function. Read as the call will read it.
duk_context* HandlerRealm(const DukValue& object, const char* name) {
  duk_context* ctx = object.context();
  duk_context* realm = RealmOfLibrary(ctx);
  object.push();
  dukglue::detail::safe_run(ctx, 1, 0, [&realm, name](duk_context* c, duk_idx_t obj) -> duk_ret_t {
    duk_get_prop_string(c, obj, name);
    if (duk_context* own = engine::FunctionRealm(c, -1)) realm = own;
    return 0;
  });
  return realm;
}
}  // namespace

std::shared_ptr<void> DukScriptValueBinding::Hold(const void* value) const {
  if (!value) return nullptr;
  return std::make_shared<DukValue>(Value(value));
}

bool DukScriptValueBinding::IsObject(const void* held) const {
  return held && Value(held).is_object() && Value(held).context();
}

bool DukScriptValueBinding::HasProperty(const void* held, const char* name) const {
  const DukValue& object = Value(held);
  duk_context* ctx = object.context();
  bool has = false;
  object.push();
  dukglue::detail::safe_run(ctx, 1, 0, [&has, name](duk_context* c, duk_idx_t obj) -> duk_ret_t {
    has = duk_has_prop_string(c, obj, name) != 0;
    return 0;
  });
  return has;
}

void DukScriptValueBinding::CallMethod(const void* held, const char* name, const void* message) const {
  const DukValue& object = Value(held);
  duk_context* ctx = object.context();
  duk_context* realm = HandlerRealm(object, name);
  // A handler is its item's callback: one in which the item's part stops leaves nothing for the
  // frame's passes.
  const ScriptHeapState* heap = HeapStateOf(ctx);
  const StoppedPartUndone undone(heap ? heap->NumberOfRealm(realm) : 0);
  // A default DukValue belongs to no heap; the handler then gets undefined.
  DukValue argument;
  if (message && Value(message).context()) {
    // The library's message reaches each item's handler as its own realm's copy.
    argument = realm == RealmOfLibrary(ctx) ? Value(message) : CopiedIntoRealm(Value(message), realm);
  } else {
    duk_push_undefined(ctx);
    argument = DukValue::take_from_stack(ctx, -1);
  }
  dukglue_pcall_method<DukValue>(ctx, object, name, argument);
}

}  // namespace kelo
