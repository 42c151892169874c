#include "modules/global/passes/render_pass_support.h"

#include "script/item_script.h"
#include "core/kelo_context.h"
#include "script/script_realm.h"

namespace kelo {

// The global binding read directly: the same value as evaluating its name, without compiling
// a script every frame.
DukValue VanteliskObject() {
  duk_context* ctx = g_context.m_jscontext.get();
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  return DukValue::take_from_stack(ctx, -1);
}

void PublishEverywhere(const char* name, double number) {
  ForEachRealm(g_context.m_jscontext.get(), [&] { ScriptPublishNumber(VanteliskObject(), name, number); });
}

void PublishEverywhere(const char* name, const DukValue& value) {
  ForEachRealm(g_context.m_jscontext.get(), [&] { ScriptPublishValue(VanteliskObject(), name, value); });
}

bool FrameIsBgra(const DukValue& vantelisk) {
  const int code = ScriptGetInt(vantelisk, "m_is_bgra");
  return code == 1 || code == 4;
}

}  // namespace kelo
