/*
 * Declares the storage behind NameManager: a dense record vector and two lookups into it, by
 * entity and by name. The three must change together, or a lookup leads to the wrong record.
 */
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ecs/name_manager.h"

namespace kelo {

class NameManagerImpl {
 public:
  using Instance = NameManager::Instance;

  struct NameComponent {
    std::string name;
    Entity entity;
  };

  NameManagerImpl();

  bool hasComponent(Entity e) const noexcept { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const noexcept;
  void create(Entity e, const char* name);
  void destroy(Entity e) noexcept;
  void setName(Instance i, const char* name);
  const char* getName(Instance i) const noexcept;
  Entity getEntity(Instance i) const noexcept;
  Entity findEntityByName(const char* name, const std::function<bool(Entity)>& accept = nullptr) const;

  size_t indexEntryCount() const noexcept { return index_.size(); }

 private:
  // Checks the range only; it cannot tell whether the slot has since passed to another entity.
  bool isValid(Instance i) const noexcept { return i.asValue() != 0 && i.asValue() < records_.size(); }
  void rename(uint32_t i, const char* name);
  void unindex(const std::string& name, Entity e) noexcept;

  std::vector<NameComponent> records_;
  std::unordered_map<Entity, Instance> map_;
  // The inner set is ordered, and findEntityByName relies on that to return the lowest identifier.
  std::unordered_map<std::string, std::set<Entity>> index_;
};

}  // namespace kelo
