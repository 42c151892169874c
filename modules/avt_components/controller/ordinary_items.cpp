// The ordinary items bound to the current scene (effects that are no avatar bundle) get the
// per-frame callbacks that items outside the controller get from the frame driver: OnUpdate, then
// Preprocess and their RenderNonFace passes, named and ordered as the driver names its own.
#include "script/script_realm.h"
#include "core/api/api_guard.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/item_script_passes.h"
#include "script/item_script.h"

namespace Controller {

bool ControllerManager::ResolveOrdinaryItems() {
  if (!m_current_scene) return false;
  const std::vector<int32_t>& handles = m_current_scene->bundle_handles;
  // Entries that name no live item with a script object are left out and take no pass number.
  g_context.getActiveItems(static_cast<int>(handles.size()), handles.data(), m_ordinary.items);
  return !m_ordinary.items.empty();
}

bool ControllerManager::KeloBundlesOnUpdate() {
  if (m_controller_handle == 0) return false;
  if (!ResolveOrdinaryItems()) return true;
  const DukValue update = kelo::LibraryObject(g_context.m_jscontext.get());
  for (const auto& [item, script] : m_ordinary.items) {
    g_context.switchCurrentItem(item);
    if (!kelo::ScriptHasProperty(*script, "OnUpdate")) continue;
    // One item's error costs only its own call.
    kelo::GuardedScriptCall(LOG_MODULE_AVT, item,
                            [&, &script = script] { script->CallMethod("OnUpdate", kelo::RealmCopyOf(update)); });
  }
  m_ordinary.items.clear();
  return true;
}

bool ControllerManager::KeloBundlesRenderNonFace(int frame_id, int face_count, float focal_length) {
  if (m_controller_handle == 0) return false;
  if (!ResolveOrdinaryItems()) return true;
  m_ordinary.frame.clear();
  m_ordinary.frame.push_back(
      kelo::MakeFrameObject(frame_id, g_context.g_image_w, g_context.g_image_h, face_count, focal_length));
  const DukValue preprocess = kelo::LibraryObject(g_context.m_jscontext.get());
  kelo::MakePassKeys(m_ordinary.items, preprocess, m_ordinary.pass_keys);
  DoRender(m_ordinary.frame, m_ordinary.pass_keys, m_ordinary.items, nullptr, "RenderNonFace");
  // Script values, item pointers and the keys' charges are the call's; the lists keep their storage.
  m_ordinary.frame.clear();
  m_ordinary.items.clear();
  m_ordinary.pass_keys.Release();
  return true;
}

}  // namespace Controller
