// Script classes over the GL objects: the "GLTexture" constructor, render-target properties and
// binding methods, and the technique methods. Run once per script heap by the module set-up.
#pragma once

#include "script/duk_value.h"

int GLTechnique_module_init(DukValue::jscontext* ctx);
int GLTechnique_module_destory();
