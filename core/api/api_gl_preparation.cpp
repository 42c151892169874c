// Ahead-of-time builds of the avatar's programs: the host names the items it is about to show,
// and the controller item among them lets the avatar controller queue and then build its
// programs a budget at a time.
#include <mutex>
#include <utility>
#include <vector>

#include "core/api/api_guard.h"
#include "core/api/kelo_c_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_host_call_state.h"
#include "core/gl/gl_loader.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace {

constexpr char kControllerName[] = "controller";

// The item that owns the avatar controller: "name" exactly "controller" (a string) and a
// "controller_manager" above 0 as an integer, both its own data properties. The host's call is no
// call for any item: nothing of an item's code runs, its values are read as data.
bool IsControllerItem(const DukValue& script) {
  const DukValue name = kelo::ScriptDataValue(script, "name");
  if (name.type() != DukValue::STRING || name.as_string() != kControllerName) return false;
  return kelo::ScriptDataInt(script, "controller_manager") > 0;
}

// Under the global mutex. The first controller item ends the scan.
bool HasControllerItem(int count, const int* items) {
  static auto& active = *new std::vector<std::pair<CRawItem*, DukValue*>>();  // kept: the host asks every frame
  g_context.getActiveItems(count, items, active);
  for (const auto& entry : active) {
    bool found = false;
    kelo::GuardedScriptCall(LOG_MODULE_PIPE, entry.first, [&] { found = IsControllerItem(*entry.second); });
    if (found) return true;
  }
  return false;
}

}  // namespace

extern "C" {

KELO_API void vkPrepareGLResource(int* items, int item_count) {
  kelo::GuardedApiCall(LOG_MODULE_PIPE, "vkPrepareGLResource", [&] {
    KLOGD(LOG_MODULE_PIPE, "{}", "vkPrepareGLResource");
    kelo::InitOpenGL();
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    kelo::initialGLExtentions();
    // The host's GL state comes back whole, as after every call.
    const GLHostCallState host_gl;
    if (!HasControllerItem(item_count, items)) return;
    Controller::ControllerManager::GetInstance().PrepareGLResource();
  });
}

KELO_API int vkIsGLPrepared(int* items, int item_count) {
  return kelo::LockedApiCall("vkIsGLPrepared", -1, [&] {
    const GLHostCallState host_gl;
    if (!HasControllerItem(item_count, items)) return 1;
    return Controller::ControllerManager::GetInstance().CheckPrepareGLResource();
  });
}

}  // extern "C"
