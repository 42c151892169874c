#include "modules/global/passes/render_pass_support.h"

#include "script/item_script.h"
#include "core/kelo_context.h"

namespace kelo {

// The global binding read directly: the same value as evaluating its name, without compiling
// a script every frame.
DukValue VanteliskObject() {
  duk_context* ctx = g_context.m_jscontext.get();
  duk_get_global_string(ctx, "Vantelisk");
  return DukValue::take_from_stack(ctx, -1);
}

bool FrameIsBgra(const DukValue& vantelisk) {
  const int code = ScriptGetInt(vantelisk, "m_is_bgra");
  return code == 1 || code == 4;
}

}  // namespace kelo
