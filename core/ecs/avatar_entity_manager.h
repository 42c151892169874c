// The avatar controller's entity allocator: the scene allocator's identifier rule, with
// single-entity operations, a liveness test and a hash set of listeners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <tsl/robin_set.h>

#include "core/ecs/entity.h"
#include "core/ecs/entity_id_allocator.h"

namespace Kelo {

class FEntityManager;

class EntityManager {
 public:
  class Listener {
   public:
    virtual void entitiesDestroyed(size_t n, const Entity* entities) = 0;

   protected:
    ~Listener() = default;
  };

  // The process-wide instance, destroyed at exit.
  static FEntityManager& Get();

  Entity Create();
  void Create(size_t n, Entity* entities);
  void Destroy(Entity e);
  void Destroy(size_t n, const Entity* entities);
  bool IsAlive(Entity e) const;
  uint8_t GetGenerationForIndex(size_t index) const;  // index below 131,072
  void RegisterListener(Listener* listener);
  void UnregisterListener(Listener* listener);
  std::vector<Listener*> GetListeners() const;

  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

 protected:
  EntityManager() = default;
  ~EntityManager() = default;
};

class FEntityManager : public EntityManager {
 public:
  FEntityManager() = default;
  ~FEntityManager() = default;

  static FEntityManager& Get() { return EntityManager::Get(); }

 private:
  friend class EntityManager;
  ::kelo::EntityIdAllocator ids_;
  mutable std::mutex listenerMutex_;
  tsl::robin_set<Listener*> listeners_;
};

}  // namespace Kelo
