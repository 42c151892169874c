// The entity script classes and the two lookup functions on the "Vantelisk" object.
#pragma once

#include "script/duk_value.h"

// Registers Transform, Sprite, Script, AnimCurves, Collision2D and GameObject, then
// Vantelisk.GetGameObjectByName and Vantelisk.GetGameObjectById. Runs after the module that
// creates "Vantelisk"; without that object the classes are still registered, an error is
// logged and it returns 0; else 1.
int ECS_module_init(DukValue::jscontext context);
