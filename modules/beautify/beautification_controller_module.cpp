// The script class "BeautificationController": made with new and no arguments, owned by its
// script object, with the ten methods in their registration order.
#include "modules/beautify/beautification_controller.h"
#include "modules/module_initialisers.h"
#include "script/dukglue/dukglue.h"

int Beautification_Controller_module_init(void* context) {
  duk_context* ctx = static_cast<DukValue::jscontext*>(context)->get();
  using C = BeautificationController;
  dukglue_register_constructor<C>(ctx, "BeautificationController");
  dukglue_register_method(ctx, &C::LoadResource, "LoadResource");
  dukglue_register_method(ctx, &C::FilterImage, "FilterImage");
  dukglue_register_method(ctx, &C::FilterImage2, "FilterImage2");
  dukglue_register_method(ctx, &C::CheckBackgroundGreen, "CheckBackgroundGreen");
  dukglue_register_method(ctx, &C::CheckBackgroundGreen2, "CheckBackgroundGreen2");
  dukglue_register_method(ctx, &C::FaceWarp, "FaceWarp");
  dukglue_register_method(ctx, &C::BeautifyImage, "BeautifyImage");
  dukglue_register_method(ctx, &C::VideoFilters, "VideoFilters");
  dukglue_register_method(ctx, &C::SetParamD, "SetParamD");
  dukglue_register_method(ctx, &C::SetParamS, "SetParamS");
  return 1;
}

int Beautification_Controller_module_destory() { return 1; }
