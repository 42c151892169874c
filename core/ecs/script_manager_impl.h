/*
 * Splits the script manager into an abstract interface, which the facade calls through, and an
 * implementation over script values. Records sit in a dense array addressed by instance, with a
 * map from entity to instances beside it; create and destroy must change the two together.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/ecs/script_manager.h"

namespace kelo {

class ScriptManagerImpl {
 public:
  using Instance = ScriptManager::Instance;

  // Virtual because the facade deletes the implementation through this base.
  virtual ~ScriptManagerImpl() = default;
  virtual bool hasComponent(Entity e) const = 0;
  virtual Instance getInstance(Entity e) const = 0;
  virtual std::vector<Instance> getInstanceArray(Entity e) const = 0;
  virtual void create(Entity e, void* scriptValue) = 0;
  virtual void destroy(Entity e) = 0;
  virtual void broadcastMessage(const char* name, void* value, bool force) = 0;
  virtual void sendMessageToEntity(Entity e, const char* name, void* value) = 0;
  virtual void* getScriptObj(Instance i) = 0;
  virtual Entity getEntity(Instance i) const = 0;
  virtual bool IsActive(Entity e) = 0;
  virtual void SetStateManager(const std::shared_ptr<StateManager>& states) = 0;
  KELO_SCRIPT_EVENT_MEMBERS(virtual, = 0;)
};

class JavaScriptManager final : public ScriptManagerImpl {
 public:
  struct JavaScriptComponent {
    std::shared_ptr<void> script;  // the held script value; null stands for undefined
    bool created = false;          // false only for the sentinel
    Entity entity;
    uint64_t serial = 0;  // tells a record apart from whatever later takes its slot
  };

  explicit JavaScriptManager(std::shared_ptr<const ScriptValueBinding> binding);
  ~JavaScriptManager() override;

  bool hasComponent(Entity e) const override { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const override;
  std::vector<Instance> getInstanceArray(Entity e) const override;
  void create(Entity e, void* scriptValue) override;
  void destroy(Entity e) override;
  void broadcastMessage(const char* name, void* value, bool force) override;
  void sendMessageToEntity(Entity e, const char* name, void* value) override;
  void* getScriptObj(Instance i) override;
  Entity getEntity(Instance i) const override;
  bool IsActive(Entity e) override;
  void SetStateManager(const std::shared_ptr<StateManager>& states) override { states_ = states; }
  KELO_SCRIPT_EVENT_MEMBERS(, override {})

  size_t getComponentCount() const { return records_.size() - 1; }

 private:
  std::shared_ptr<const ScriptValueBinding> binding_;
  // Slot 0 is the sentinel and the real records follow without gaps, so an index can be relied on
  // only until the next destroy.
  std::vector<JavaScriptComponent> records_;
  // An entity has an entry only while it has records: create makes it and destroy erases it whole,
  // and hasComponent relies on that.
  std::unordered_map<Entity, std::vector<Instance>> map_;
  // Weak, so the script manager doesn't keep the state manager alive.
  std::weak_ptr<StateManager> states_;
  // Starts at 1, so no real record shares the sentinel's serial 0.
  uint64_t nextSerial_ = 1;
};

// Delivers one message to one record; false when the handler raised an error.
bool sendMessageToEntityHelper(const ScriptValueBinding* binding, const JavaScriptManager::JavaScriptComponent& record,
                               const char* name, const void* value);

}  // namespace kelo
