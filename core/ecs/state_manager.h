// Per-entity on/off flags that decide which components take part in a step.
#pragma once

#include <memory>

#include "core/ecs/ecs_state_type.h"
#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace kelo {

class StateManagerImpl;
class TransformManager;

class StateManager {
 public:
  using Instance = EntityInstance<StateManager, false>;

  StateManager();
  ~StateManager();
  StateManager(const StateManager&) = delete;
  StateManager& operator=(const StateManager&) = delete;

  bool hasComponent(Entity e) const noexcept;
  Instance getInstance(Entity e) const noexcept;
  // A new record has every flag on but ECS_STATE_GAME_OBJECT; a second create turns
  // ECS_STATE_BUNDLE back on.
  void create(Entity e);
  void destroy(Entity e) noexcept;

  // Instance 0 (no record) reads the shared default flags and never writes them.
  void setActive(Instance i, eEcsStateType type, bool active) noexcept;
  bool getActive(Instance i, eEcsStateType type) const noexcept;
  bool getActiveInHierarchy(Instance i, eEcsStateType type, const TransformManager& transforms) const noexcept;

 private:
  std::unique_ptr<StateManagerImpl> impl_;
};

// The rule every switchable component follows: the entity's ECS_STATE_BUNDLE,
// ECS_STATE_GAME_OBJECT and own flag all on; false once the state manager is gone.
bool IsEntityActive(const std::weak_ptr<StateManager>& states, Entity e, eEcsStateType own) noexcept;

}  // namespace kelo
