// Small operations on item script objects shared by the context's item operations.
#pragma once

#include <string>

#include "script/duk_value.h"

namespace kelo {

// An object with an own or inherited property of that name; false for any other value.
bool ScriptHasProperty(const DukValue& value, const char* name);
// value[name] = flag on an object, as its own property; a script error comes back as
// DukErrorException.
void ScriptSetBool(const DukValue& value, const char* name, bool flag);
// value[name] as the engine's 32-bit integer conversion; 0 for a value that is not an object and
// for a missing, undefined or null property.
int ScriptGetInt(const DukValue& value, const char* name);
// value[name] as text; empty for a value that is not an object and for a missing, undefined or
// null property.
std::string ScriptGetString(const DukValue& value, const char* name);
// value[name] whatever it holds; undefined for a value that is not an object.
DukValue ScriptGetValue(const DukValue& value, const char* name);
// value[name] read as data: the object's own data property, undefined for an accessor, an
// inherited or missing property and a value that is not an object. No getter or proxy trap runs,
// so the library reads an item's values this way outside any call for that item.
DukValue ScriptDataValue(const DukValue& value, const char* name);
// The same as the engine's 32-bit integer conversion of a plain value; 0 for an object.
int ScriptDataInt(const DukValue& value, const char* name);
// The library's own keys on an item's object ("UUID", "is_controller_resource_bundle"), read
// from the object alone: nothing inherited counts (script/own_properties.h).
bool ScriptHasOwnProperty(const DukValue& value, const char* name);
int ScriptGetOwnInt(const DukValue& value, const char* name);
// Strict writes of value[name] on an object (nothing for other values), as its own property:
// nothing inherited runs or refuses them. A script error, such as a write to a frozen object,
// comes back as DukErrorException.
void ScriptSetInt(const DukValue& value, const char* name, int number);
void ScriptSetNumber(const DukValue& value, const char* name, double number);
void ScriptSetString(const DukValue& value, const char* name, const std::string& text);
void ScriptSetValue(const DukValue& value, const char* name, const DukValue& property);
// Values the library publishes on an object it made or shares (the frame's values on "Vantelisk",
// a frame's record): value[name] becomes a plain writable data property even where a script froze
// or sealed the object, or made the property read-only or an accessor, so what one item did to the
// object never keeps the library's values from the frame. Nothing for a value that is not an object.
void ScriptPublishNumber(const DukValue& value, const char* name, double number);
void ScriptPublishBool(const DukValue& value, const char* name, bool flag);
void ScriptPublishString(const DukValue& value, const char* name, const std::string& text);
void ScriptPublishValue(const DukValue& value, const char* name, const DukValue& property);
// A callback result as an int: a boolean 1 or 0, a number truncated toward zero (NaN and values
// outside the int range give INT_MIN), anything else 0.
int ScriptResultToInt(const DukValue& result);

}  // namespace kelo
