// The controller item's script functions, installed on "Vantelisk" by controller_module_init
// when a script context registers its modules.
#pragma once

#include "script/duk_value_decl.h"

namespace Controller {

int ControllerCreate(DukValue::jscontext ctx);
int ControllerDestroy(DukValue::jscontext ctx);
int ControllerOnBind(DukValue::jscontext ctx);
int ControllerOnUnbind(DukValue::jscontext ctx);
int ControllerRender(DukValue::jscontext ctx);
int ControllerSetParam(DukValue::jscontext ctx);
int ControllerGetParam(DukValue::jscontext ctx);
int ControllerSetCallBack(DukValue::jscontext ctx);

}  // namespace Controller

// Takes the address of the context's heap handle; "Vantelisk" must exist.
void controller_module_init(void* context);
