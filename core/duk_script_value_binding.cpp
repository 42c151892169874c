/*
 * Lets code that sees only void pointers hold script values, query them and call their methods, by
 * casting each pointer back to the DukValue it must address.
 */
#include "core/duk_script_value_binding.h"

#include "core/item_script.h"
#include "script/duk_value.h"

namespace kelo {

namespace {
const DukValue& AsValue(const void* p) { return *static_cast<const DukValue*>(p); }
}  // namespace

std::shared_ptr<void> DukScriptValueBinding::Hold(const void* value) const {
  if (!value) return nullptr;
  // The shared pointer remembers how to destroy a DukValue, although the caller sees only void.
  return std::make_shared<DukValue>(AsValue(value));
}

bool DukScriptValueBinding::IsObject(const void* held) const { return held && AsValue(held).is_object(); }

bool DukScriptValueBinding::HasProperty(const void* held, const char* name) const {
  return held && ScriptHasProperty(AsValue(held), name);
}

// held must not be null here, unlike in the queries above; a null message gives a call without
// arguments.
void DukScriptValueBinding::CallMethod(const void* held, const char* name, const void* message) const {
  const DukValue& target = AsValue(held);
  if (message) target.CallMethod(name, DukValue(AsValue(message)));
  else target.CallMethod(name);
}

}  // namespace kelo
