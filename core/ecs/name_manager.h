// A name per entity, and the entities carrying each name.
#pragma once

#include <functional>
#include <memory>

#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace kelo {

class NameManagerImpl;

class NameManager {
 public:
  using Instance = EntityInstance<NameManager, false>;

  NameManager();
  ~NameManager();
  NameManager(const NameManager&) = delete;
  NameManager& operator=(const NameManager&) = delete;

  bool hasComponent(Entity e) const noexcept;
  Instance getInstance(Entity e) const noexcept;
  // Adds a record, or renames the one the entity has (with a warning). A null name stores ""
  // for a new record and indexes nothing; for an existing one it keeps the stored name but
  // takes the entity out of the index.
  void create(Entity e, const char* name);
  void destroy(Entity e) noexcept;

  void setName(Instance i, const char* name);
  const char* getName(Instance i) const noexcept;  // null for instance 0; valid until the next change
  Entity getEntity(Instance i) const noexcept;
  // The lowest identifier carrying the name (of those `accept` takes, when given), or the null
  // entity.
  Entity findEntityByName(const char* name, const std::function<bool(Entity)>& accept = nullptr) const;

 private:
  std::unique_ptr<NameManagerImpl> impl_;
};

}  // namespace kelo
