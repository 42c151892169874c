#include "modules/global/passes/render_pass_support.h"

#include "script/item_script.h"
#include "core/kelo_context.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"

namespace kelo {

// The global binding read directly: the same value as evaluating its name, without compiling
// a script every frame.
DukValue VanteliskObject(duk_context* realm) {
  duk_context* ctx = g_context.m_jscontext.get();
  kelo::PushRealmGlobal(ctx, "Vantelisk", realm);
  return DukValue::take_from_stack(ctx, -1);
}

void PublishEverywhere(const char* name, double number) {
  ForEachRealm(g_context.m_jscontext.get(),
               [&](duk_context* realm) { ScriptPublishNumber(VanteliskObject(realm), name, number); });
}

void PublishToItems(const char* name, const DukValue& value, const ActiveItems& items) {
  duk_context* ctx = g_context.m_jscontext.get();
  duk_context* library = RealmOfLibrary(ctx);
  // The library made the value: its own realm takes it as it is, each item's realm its own copy
  // (the one its callbacks are handed). Items outside the frame read none of the frame's values.
  ScriptPublishValue(VanteliskObject(library), name, value);
  const ScriptHeapState* heap = HeapStateOf(ctx);
  for (const auto& entry : items) {
    duk_context* realm = g_context.ItemScriptContext(entry.first);
    if (realm == library || !heap->RealmOfThread(realm)) continue;
    ScriptPublishValue(VanteliskObject(realm), name, RealmCopyOf(value, realm));
  }
}

bool FrameIsBgra(const DukValue& vantelisk) {
  const int code = ScriptGetInt(vantelisk, "m_is_bgra");
  return code == 1 || code == 4;
}

}  // namespace kelo
