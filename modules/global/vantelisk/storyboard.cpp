// "StoryBoard": a script reaches the script object of the item whose scene made an entity.
#include <memory>

#include "core/kelo_context.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk_functions.h"

namespace {

// Calls method on the script of the item that owns the entity in argument 0, with argument 1,
// and pushes its result; undefined for every missing link. The owner runs as the current item.
// Between two items the argument and the result cross as data, each copied into the realm that
// receives it, so neither item gets an object of the other's. A script error of the method, or a
// value that cannot cross, comes back as DukErrorException, which the function binding raises in
// the calling script.
int CallOnEntityItem(DukValue::jscontext& ctx, const char* method) {
  const auto entity = static_cast<uint32_t>(kelo::script_args::Integer(ctx, 0, 0));
  DukValue value = ctx.Param(1);
  const int handle = g_context.GetHandleByEntity(kelo::Entity(entity));
  if (handle < 0 || static_cast<size_t>(handle) >= g_context.m_items.size()) return 0;
  const std::shared_ptr<CRawItem> item = g_context.m_items[static_cast<size_t>(handle)];
  if (!item) return 0;
  auto it = g_context.m_item_scripts.find(item.get());
  if (it == g_context.m_item_scripts.end() || !it->second) return 0;
  // Held for the call: the item may be destroyed from inside it.
  const std::shared_ptr<DukValue> script = it->second;
  if (script->type() != DukValue::OBJECT) return 0;
  script->push();
  const bool has = duk_has_prop_string(ctx, -1, method);
  duk_pop(ctx);
  if (!has) return 0;
  duk_context* caller = kelo::RealmContext(ctx);
  duk_context* owner = g_context.ItemScriptContext(item.get());
  if (owner == caller) {
    g_context.callItemMethod(item.get(), *script, method, value).push();
    return 1;
  }
  const DukValue argument = kelo::CopiedIntoRealm(value, owner, kelo::CopyNatives::kRefuse);
  const DukValue result = g_context.callItemMethod(item.get(), *script, method, argument);
  kelo::CopiedIntoRealm(result, caller, kelo::CopyNatives::kRefuse).push();
  return 1;
}

}  // namespace

int GetVariableValue(DukValue::jscontext ctx) { return CallOnEntityItem(ctx, "GetVariable"); }

int SetCollisionState(DukValue::jscontext ctx) { return CallOnEntityItem(ctx, "SetCollisionState"); }
