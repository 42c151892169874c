// Switching the scene entities of listed items in and out of a render call, and the textures
// their sprite frames name.
#include "core/ecs/state_manager.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "utils/log.h"

namespace {

void SetStateFlag(kelo::StateManager& states, const std::vector<kelo::Entity>& entities, kelo::eEcsStateType type,
                  bool on) {
  for (kelo::Entity e : entities) states.setActive(states.getInstance(e), type, on);
}

}  // namespace

bool KeloContext::ActivateBundles(int count, const int* handles, kelo::eEcsStateType type) {
  if (count <= 0) return true;
  if (!handles) {
    KLOGE(LOG_MODULE_PIPE, "ActivateBundles: no handle list for {} handles", count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    auto it = m_scene_entities.find(handles[i]);
    if (it != m_scene_entities.end()) SetStateFlag(*m_state_manager, it->second, type, true);
  }
  return true;
}

bool KeloContext::DeactivateBundles(int count, const int* handles, kelo::eEcsStateType type) {
  if (count <= 0) return true;
  if (!handles) {
    KLOGE(LOG_MODULE_PIPE, "DeactivateBundles: no handle list for {} handles", count);
    return false;
  }
  if (m_scene_entities.empty()) return false;
  for (int i = 0; i < count; ++i) {
    auto it = m_scene_entities.find(handles[i]);
    // Stops at the first item that never had a scene; later items keep the flag.
    if (it == m_scene_entities.end()) return false;
    SetStateFlag(*m_state_manager, it->second, type, false);
  }
  return true;
}
