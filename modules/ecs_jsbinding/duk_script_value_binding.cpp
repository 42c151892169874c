#include "modules/ecs_jsbinding/duk_script_value_binding.h"

#include "script/dukglue/dukglue.h"

namespace kelo {

namespace {
const DukValue& Value(const void* held) { return *static_cast<const DukValue*>(held); }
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
  // A default DukValue belongs to no heap; the handler then gets undefined.
  DukValue argument;
  if (message && Value(message).context()) {
    argument = Value(message);
  } else {
    duk_push_undefined(ctx);
    argument = DukValue::take_from_stack(ctx, -1);
  }
  dukglue_pcall_method<DukValue>(ctx, object, name, argument);
}

}  // namespace kelo
