// The AI script module: 49 native functions on the global object "Vantelisk".
#pragma once

#include "utils/kelo_api.h"
#include "script/duk_value.h"

// Registers the functions; the global object must exist. Returns 1.
KELO_C_API int VKAI_module_init(DukValue::jscontext ctx);
KELO_C_API int VKAI_module_destory(void);

namespace kelo::ai {
// The script names in registration order.
int ScriptFunctionCount();
const char* ScriptFunctionName(int i);
}  // namespace kelo::ai
