// Small operations on item script objects shared by the context's item operations.
#pragma once

#include "script/duk_value.h"

namespace kelo {

// An object with an own or inherited property of that name; false for any other value.
bool ScriptHasProperty(const DukValue& value, const char* name);
// value[name] = flag on an object; a script error comes back as DukErrorException.
void ScriptSetBool(const DukValue& value, const char* name, bool flag);
// A callback result as an int: a boolean 1 or 0, a number truncated toward zero (NaN and values
// outside the int range give INT_MIN), anything else 0.
int ScriptResultToInt(const DukValue& result);

}  // namespace kelo
