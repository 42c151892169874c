// Script components: any number of script objects per entity, reached by messages.
#pragma once

#include <memory>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace kelo {

class ScriptManagerImpl;
class ScriptValueBinding;
class StateManager;

class ScriptManager {
 public:
  using Instance = EntityInstance<ScriptManager, false>;

  // Without a binding, records hold no script value and no message is delivered.
  ScriptManager();
  explicit ScriptManager(std::shared_ptr<const ScriptValueBinding> binding);
  ~ScriptManager();
  ScriptManager(const ScriptManager&) = delete;
  ScriptManager& operator=(const ScriptManager&) = delete;

  bool hasComponent(Entity e) const;
  Instance getInstance(Entity e) const;  // the first of the entity's records
  std::vector<Instance> getInstanceArray(Entity e) const;
  void create(Entity e, void* scriptValue);  // scriptValue: a DukValue*
  void destroy(Entity e);
  // Calls method `name` with `value` (a DukValue*) on every record whose entity is active
  // (every record when forced). A throwing handler is logged and the broadcast goes on.
  void broadcastMessage(const char* name, void* value, bool force);
  void sendMessageToEntity(Entity e, const char* name, void* value);
  void* getScriptObj(Instance i);  // the record's held DukValue; null for instance 0
  void SetStateManager(const std::shared_ptr<StateManager>& states);

 private:
  ScriptManagerImpl* impl_;
};

}  // namespace kelo
