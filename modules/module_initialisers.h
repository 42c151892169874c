// The script modules of every subsystem, in the shapes the registration calls them: initialisers
// take the address of the heap handle and return 1; binding functions take the handle and add
// their functions to the global "Vantelisk".
#pragma once

#include "script/duk_value.h"

extern "C" int RegisterJSModules(void* context);

// Initialisers, in registration order.
int Global_module_init(void* context);
int KeloGL_module_init(void* context);
int Beautification_Controller_module_init(void* context);
int FaceEditor_module_init(void* context);
int Makeup_Controller_module_init(void* context);
int WebGL_module_init(void* context);
int registerFaceTransfer(void* context);
int physics_module_init(void* context);

// Binding functions the global module runs, in its order (the blendshape and avatar-helper ones
// are in modules/global/blendshape/blendshape_script.h and avatar_script_helpers.h).
void bindingMakeupToJS(DukValue::jscontext& ctx);
void bindingRenderFuncToJS(DukValue::jscontext& ctx);
void bindingBeautifyToJS(DukValue::jscontext& ctx);
void controller_module_init(void* context);
void BindingAnimatorToJS(DukValue::jscontext& ctx);
void BindingFaceEditorToJS(DukValue::jscontext& ctx);

// The billboard passes' script functions, installed on "Vantelisk" by the global object.
int RenderBillBoard(DukValue::jscontext ctx);
int RenderBillBoardV2(DukValue::jscontext ctx);
