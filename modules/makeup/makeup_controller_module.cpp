// The script class "MakeUpController": made with new and no arguments, owned by its script object,
// with its seven methods in their registration order, and the module's teardown entry.
#include "core/gl/gl_texture.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/module_initialisers.h"
#include "script/dukglue/dukglue.h"

int Makeup_Controller_module_init(void* context) {
  duk_context* ctx = static_cast<DukValue::jscontext*>(context)->get();
  using C = MakeUpController;
  dukglue_register_constructor<C>(ctx, "MakeUpController");
  dukglue_register_method(ctx, &C::LoadResource, "LoadResource");
  dukglue_register_method(ctx, &C::MakeupFilter, "MakeupFilter");
  dukglue_register_method(ctx, &C::SetParamD, "SetParamD");
  dukglue_register_method(ctx, &C::SetParamDV, "SetParamDV");
  dukglue_register_method(ctx, &C::SetParamTex, "SetParamTex");
  dukglue_register_method(ctx, &C::GetParamTex, "GetParamTex");
  dukglue_register_method(ctx, &C::Clear, "Clear");
  return 1;
}

// The controllers belong to their script objects, so the module holds nothing to release.
int Makeup_Controller_module_destory() { return 1; }
