/*
 * Hands out and retires entity identifiers through one process-wide manager and tells registered
 * listeners about destroyed entities. The public base class reaches its state by casting itself to
 * the derived class that holds the allocator, the listener set and its mutex.
 */
#include "core/ecs/avatar_entity_manager.h"

namespace Kelo {

namespace {
// Valid only while the object really is an FEntityManager; the base's protected constructor
// prevents creating a bare one.
FEntityManager& impl(EntityManager* m) { return *static_cast<FEntityManager*>(m); }
const FEntityManager& impl(const EntityManager* m) { return *static_cast<const FEntityManager*>(m); }
}  // namespace

FEntityManager& EntityManager::Get() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static FEntityManager& instance = *new FEntityManager;
  return instance;
}

Entity EntityManager::Create() {
  Entity e;
  Create(1, &e);
  return e;
}

void EntityManager::Create(size_t n, Entity* entities) { impl(this).ids_.create(n, entities); }

void EntityManager::Destroy(Entity e) { Destroy(1, &e); }

void EntityManager::Destroy(size_t n, const Entity* entities) {
  impl(this).ids_.destroy(n, entities);
  // Identifiers are retired before listeners hear of it. The loop runs over a copy with the mutex
  // released, so a callback may register or unregister listeners without deadlock.
  for (Listener* l : GetListeners()) l->entitiesDestroyed(n, entities);
}

bool EntityManager::IsAlive(Entity e) const { return impl(this).ids_.isAlive(e); }

uint8_t EntityManager::GetGenerationForIndex(size_t index) const {
  // An index out of range reports generation 0 and does not reach the allocator.
  if (index >= Entity::kIndexCount) return 0;
  return impl(this).ids_.generationForIndex(index);
}

void EntityManager::RegisterListener(Listener* listener) {
  FEntityManager& m = impl(this);
  std::lock_guard<std::mutex> lock(m.listenerMutex_);
  m.listeners_.insert(listener);
}

void EntityManager::UnregisterListener(Listener* listener) {
  FEntityManager& m = impl(this);
  std::lock_guard<std::mutex> lock(m.listenerMutex_);
  m.listeners_.erase(listener);
}

std::vector<EntityManager::Listener*> EntityManager::GetListeners() const {
  const FEntityManager& m = impl(this);
  std::lock_guard<std::mutex> lock(m.listenerMutex_);
  return {m.listeners_.begin(), m.listeners_.end()};
}

}  // namespace Kelo
