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

// The engine-event entry points, by argument shape; X(name, b, a) for each. They do nothing:
// events reach scripts as messages (broadcastMessage, sendMessageToEntity).
#define KELO_SCRIPT_EVENTS(X, b, a)                                                                  \
  X(Awake, b, a) X(OnEnable, b, a) X(Start, b, a) X(FixedUpdate, b, a) X(Update, b, a)               \
  X(LateUpdate, b, a) X(OnWillRenderObject, b, a) X(OnPreCull, b, a) X(OnBecomeVisible, b, a)        \
  X(OnBecomeInvisible, b, a) X(OnPreRender, b, a) X(OnRenderObject, b, a) X(OnPostRender, b, a)      \
  X(OnRenderImage, b, a) X(OnGUI, b, a) X(OnApplicationPause, b, a) X(OnDisable, b, a) X(OnDestroy, b, a)
// (entity, other entity, message value)
#define KELO_SCRIPT_PAIR_EVENTS(X, b, a) \
  X(OnTrigerEnter, b, a) X(OnTrigerStay, b, a) X(OnCollisionEnter, b, a) X(OnCollisionStay, b, a)
// (entity, other entity)
#define KELO_SCRIPT_PAIR_EXIT_EVENTS(X, b, a) X(OnTrigerExit, b, a) X(OnCollisionExit, b, a)

// Declares every entry point as `before` void ProcessScriptEvent<name>(...) `after`.
#define KELO_SCRIPT_EVENT_MEMBER(name, b, a) b void ProcessScriptEvent##name() a
#define KELO_SCRIPT_PAIR_EVENT_MEMBER(name, b, a) b void ProcessScriptEvent##name(Entity, Entity, void*) a
#define KELO_SCRIPT_PAIR_EXIT_EVENT_MEMBER(name, b, a) b void ProcessScriptEvent##name(Entity, Entity) a
#define KELO_SCRIPT_EVENT_MEMBERS(before, after)                            \
  KELO_SCRIPT_EVENTS(KELO_SCRIPT_EVENT_MEMBER, before, after)               \
  KELO_SCRIPT_PAIR_EVENTS(KELO_SCRIPT_PAIR_EVENT_MEMBER, before, after)     \
  KELO_SCRIPT_PAIR_EXIT_EVENTS(KELO_SCRIPT_PAIR_EXIT_EVENT_MEMBER, before, after)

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
  Entity getEntity(Instance i) const;  // the record's entity; the null entity for instance 0
  void SetStateManager(const std::shared_ptr<StateManager>& states);

  KELO_SCRIPT_EVENT_MEMBERS(, ;)

 private:
  ScriptManagerImpl* impl_;
};

}  // namespace kelo
