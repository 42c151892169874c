/*
 * Forwards the non-virtual public interface to the single implementation object and runs the
 * destroy notification. Identifiers are freed first, so by the time a listener runs they already
 * count as dead.
 */
#include "core/ecs/entity_manager.h"

#include "core/ecs/entity_manager_impl.h"

namespace kelo {

namespace {
// The cast relies on get() being the place where the object is made, always as an
// EntityManagerImpl.
EntityManagerImpl& upcast(EntityManager* m) { return *static_cast<EntityManagerImpl*>(m); }
}  // namespace

EntityManager& EntityManager::get() {
  // Held by a pointer that is not deleted, so other static objects can still use it while the
  // process exits.
  static EntityManagerImpl* const instance = new EntityManagerImpl();
  return *instance;
}

void EntityManager::create(size_t n, Entity* entities) { upcast(this).create(n, entities); }
void EntityManager::destroy(size_t n, const Entity* entities) { upcast(this).destroy(n, entities); }
void EntityManager::registerListener(Listener* l) noexcept { upcast(this).registerListener(l); }
void EntityManager::unregisterListener(Listener* l) noexcept { upcast(this).unregisterListener(l); }

void EntityManagerImpl::destroy(size_t n, const Entity* entities) {
  ids_.destroy(n, entities);
  // Called after both locks are released, so a listener may create or destroy entities.
  for (Listener* l : getListeners()) l->entitiesDestroyed(n, entities);
}

void EntityManagerImpl::registerListener(Listener* listener) noexcept {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  listeners_.insert(listener);
}

void EntityManagerImpl::unregisterListener(Listener* listener) noexcept {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  listeners_.erase(listener);
}

// Returns a copy, so a listener removed during a notification round may still be called in that
// round and must stay alive until it ends.
std::vector<EntityManager::Listener*> EntityManagerImpl::getListeners() const {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  return {listeners_.begin(), listeners_.end()};
}

}  // namespace kelo
