// The controller item's script functions on "Vantelisk". Each reads its arguments from position
// 1 on (position 0 is the script's own first argument, which none of them uses), hands the work
// to the controller and answers 1; what the controller's operation throws is logged and the
// function answers nothing. Called from an item that does not own the controller, each answers
// 0 (ControllerGetParam undefined) and leaves the controller alone.
#include "modules/avt_components/controller/controller_wrapper.h"

#include <exception>
#include <utility>

#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {
namespace {

ControllerManager& Manager() { return ControllerManager::GetInstance(); }

// Runs the operation and pushes 1; 0 values when it threw.
template <typename F>
int Answering1(DukValue::jscontext& ctx, const char* function, F&& operation) {
  try {
    operation();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", function, e.what());
    return 0;
  }
  duk_push_int(ctx.get(), 1);
  return 1;
}

// A call from an item that does not own the controller: 0, the controller untouched.
int Refused(DukValue::jscontext& ctx) {
  duk_push_int(ctx.get(), 0);
  return 1;
}

// Runs the operation for the controller's own item only. The frame's items the operation calls
// into become current on the way; the item current before (the controller's item, in a call for
// it) is current again when it returns.
template <typename F>
int Owned(DukValue::jscontext& ctx, const char* function, F&& operation) {
  if (!Manager().CalledByOwner(function)) return Refused(ctx);
  CRawItem* const before = g_context.m_current_item;
  const int pushed = Answering1(ctx, function, std::forward<F>(operation));
  g_context.SetCurrentItem(before);
  return pushed;
}

std::string KeyArgument(DukValue::jscontext& ctx) {
  DukValue key = ctx.Param(1);
  return key.type() == DukValue::STRING ? key.as_string() : std::string();
}

}  // namespace

int ControllerCreate(DukValue::jscontext ctx) {
  if (!Manager().MayCreate()) return Refused(ctx);
  return Answering1(ctx, "ControllerCreate", [] { Manager().Init(g_context.ScriptItem()); });
}

int ControllerDestroy(DukValue::jscontext ctx) {
  return Owned(ctx, "ControllerDestroy", [] { Manager().Destroy(); });
}

int ControllerOnBind(DukValue::jscontext ctx) {
  return Owned(ctx, "ControllerOnBind", [&] {
    DukValue item = ctx.Param(1);
    Manager().OnBind(item);
  });
}

int ControllerOnUnbind(DukValue::jscontext ctx) {
  return Owned(ctx, "ControllerOnUnbind", [&] {
    DukValue item = ctx.Param(1);
    Manager().OnUnbind(item);
  });
}

int ControllerRender(DukValue::jscontext ctx) {
  return Owned(ctx, "ControllerRender", [] { Manager().MainLoop(); });
}

int ControllerSetParam(DukValue::jscontext ctx) {
  return Owned(ctx, "ControllerSetParam", [&] { Manager().SetParam(KeyArgument(ctx), ctx.Param(2)); });
}

int ControllerGetParam(DukValue::jscontext ctx) {
  if (!Manager().CalledByOwner("ControllerGetParam")) {
    duk_push_undefined(ctx.get());
    return 1;
  }
  const duk_idx_t top = duk_get_top(ctx.get());
  try {
    return Manager().GetParam(ctx, KeyArgument(ctx));
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "ControllerGetParam", e.what());
    duk_set_top(ctx.get(), top);
    return 0;
  }
}

int ControllerSetCallBack(DukValue::jscontext ctx) {
  return Owned(ctx, "ControllerSetCallBack", [&] { Manager().SetCallback(ctx.Param(1)); });
}

}  // namespace Controller

void controller_module_init(void* context) {
  auto& ctx = *static_cast<DukValue::jscontext*>(context);
  DukValue vantelisk = ctx["Vantelisk"];
  vantelisk["ControllerCreate"] = Controller::ControllerCreate;
  vantelisk["ControllerDestroy"] = Controller::ControllerDestroy;
  vantelisk["ControllerOnBind"] = Controller::ControllerOnBind;
  vantelisk["ControllerOnUnbind"] = Controller::ControllerOnUnbind;
  vantelisk["ControllerRender"] = Controller::ControllerRender;
  vantelisk["ControllerSetParam"] = Controller::ControllerSetParam;
  vantelisk["ControllerGetParam"] = Controller::ControllerGetParam;
  vantelisk["ControllerSetCallBack"] = Controller::ControllerSetCallBack;
}
