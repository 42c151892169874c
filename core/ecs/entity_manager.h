// The allocator of item-scene entities. One process-wide instance, never destroyed.
#pragma once

#include <cstddef>

#include "core/ecs/entity.h"

namespace kelo {

class EntityManager {
 public:
  class Listener {
   public:
    virtual void entitiesDestroyed(size_t n, const Entity* entities) = 0;

   protected:
    ~Listener() = default;
  };

  // Built on first use (thread-safe, also during static initialisation).
  static EntityManager& get();

  void create(size_t n, Entity* entities);
  // Frees the live identifiers among them, then tells every listener, in ascending pointer
  // order, with the caller's count and array unchanged.
  void destroy(size_t n, const Entity* entities);
  void registerListener(Listener* listener) noexcept;
  void unregisterListener(Listener* listener) noexcept;

  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

 protected:
  EntityManager() = default;
  ~EntityManager() = default;
};

}  // namespace kelo
