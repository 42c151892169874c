/*
 * Joins the identifier allocator with the set of destroy listeners; each has its own mutex, so
 * creating entities does not wait for a registration.
 */
#pragma once

#include <mutex>
#include <set>
#include <vector>

#include "core/ecs/entity_id_allocator.h"
#include "core/ecs/entity_manager.h"

namespace kelo {

class EntityManagerImpl : public EntityManager {
 public:
  EntityManagerImpl() = default;
  ~EntityManagerImpl() = default;

  void create(size_t n, Entity* entities) { ids_.create(n, entities); }
  void destroy(size_t n, const Entity* entities);
  void registerListener(Listener* listener) noexcept;
  void unregisterListener(Listener* listener) noexcept;
  std::vector<Listener*> getListeners() const;

  bool isAlive(Entity e) const { return ids_.isAlive(e); }

 private:
  EntityIdAllocator ids_;
  mutable std::mutex listenerMutex_;
  // A set, so registering the same listener twice still gives one call per destroy.
  std::set<Listener*> listeners_;
};

}  // namespace kelo
