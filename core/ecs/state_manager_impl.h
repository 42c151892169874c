/*
 * Declares the flag store: a dense record array, a map from entity to slot, and lookups that fall
 * back to the defaults in slot 0.
 */
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "core/ecs/state_manager.h"

namespace kelo {

class StateManagerImpl {
 public:
  using Instance = StateManager::Instance;

  struct StateComponent {
    // These values serve twice: as the start of a new record and, in slot 0, as the answer for
    // entities without one.
    std::array<bool, kEcsStateCount> flags{true, false, true, true, true, true};
    Entity entity;
  };

  StateManagerImpl();

  bool hasComponent(Entity e) const noexcept { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const noexcept;
  void create(Entity e);
  void destroy(Entity e) noexcept;
  void setActive(Instance i, eEcsStateType type, bool active) noexcept;
  bool getActive(Instance i, eEcsStateType type) const noexcept;
  bool getActiveInHierarchy(Instance i, eEcsStateType type, const TransformManager& transforms) const noexcept;

 private:
  // An instance past the end is read as slot 0, so reads need no check of their own.
  const StateComponent& record(Instance i) const noexcept {
    return i.asValue() < records_.size() ? records_[i.asValue()] : records_[0];
  }

  std::unordered_map<Entity, Instance> map_;
  std::vector<StateComponent> records_;
};

}  // namespace kelo
