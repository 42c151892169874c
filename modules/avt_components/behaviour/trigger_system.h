// A scene's trigger store: the trigger components its instances' mesh bundles registered, each a
// copy of its own, by instance entity and mesh object, and the global tables every trigger file may
// name; an enable flag and the host callback come with the run-time triggers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "modules/avt_components/behaviour/trigger_component.h"
#include "modules/avt_components/behaviour/trigger_records.h"

namespace Controller {

class MeshComponentObject;

class TriggerSystem {
 public:
  using Key = std::pair<uint32_t, const MeshComponentObject*>;

  TriggerSystem() = default;

  // Events and actions every mesh package's trigger file may name without defining. They start
  // empty and nothing fills them yet.
  std::unordered_map<std::string, TriggerEvent> m_global_events;
  std::unordered_map<std::string, TriggerAction> m_global_actions;

  // Replaces what the pair registered before.
  void AddComponentTriggers(uint32_t entity, const MeshComponentObject* object, const TriggerComponent& triggers) {
    m_components.insert_or_assign(Key{entity, object}, triggers);
  }
  // False when the pair registered nothing.
  bool DeleteComponentTriggers(uint32_t entity, const MeshComponentObject* object) {
    return m_components.erase(Key{entity, object}) > 0;
  }
  const TriggerComponent* FindComponentTriggers(uint32_t entity, const MeshComponentObject* object) const {
    const auto it = m_components.find(Key{entity, object});
    return it == m_components.end() ? nullptr : &it->second;
  }
  size_t ComponentCount() const { return m_components.size(); }

 private:
  std::map<Key, TriggerComponent> m_components;
};

}  // namespace Controller
