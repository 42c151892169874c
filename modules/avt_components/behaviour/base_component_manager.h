// The dense per-entity record store of the avatar entity systems: one record per entity, all side
// by side, found through the entity id. Record 0 is a default record that belongs to no entity.
// A removal moves the last record into the freed place, so an instance is valid only until the
// next removal; callers ask for it right before each use.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <tsl/robin_map.h>

#include "core/ecs/avatar_engine.h"
#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace Kelo {

// The empty base of every system's interface class.
class PrivateAPI {};

// The position of an entity's record in system S's store; 0 means none.
template <typename S, bool kUnused>
using ComponentInstance = ::kelo::EntityInstance<S, kUnused>;

template <typename T>
class BaseComponentManager {
 public:
  BaseComponentManager() { components.emplace_back(); }

  // The entity's index; an entity that has a record keeps it untouched. 0 for the null entity.
  uint32_t AddComponent(Entity e) {
    if (e.isNull()) return 0;
    if (const auto found = entity_to_index.find(e); found != entity_to_index.end()) return found->second;
    const auto index = static_cast<uint32_t>(components.size());
    components.emplace_back();
    try {
      entity_to_index.emplace(e, index);
      try {
        index_to_entity.emplace(index, e);
      } catch (...) {
        entity_to_index.erase(e);
        throw;
      }
    } catch (...) {
      components.pop_back();
      throw;
    }
    return index;
  }

  // The index freed at the end of the array (where the moved record came from); 0 without a record.
  uint32_t RemoveComponent(Entity e) noexcept {
    const auto found = entity_to_index.find(e);
    if (found == entity_to_index.end()) return 0;
    const uint32_t index = found->second;
    const auto last = static_cast<uint32_t>(components.size() - 1);
    if (index != last) {
      components[index] = std::move(components[last]);
      const Entity moved = index_to_entity.at(last);
      index_to_entity[index] = moved;
      entity_to_index[moved] = index;
    }
    entity_to_index.erase(e);
    index_to_entity.erase(last);
    components.pop_back();
    return last;
  }

  uint32_t IndexOf(Entity e) const noexcept {
    const auto found = entity_to_index.find(e);
    return found == entity_to_index.end() ? 0 : found->second;
  }

  // Record count, the default record included.
  uint32_t Size() const noexcept { return static_cast<uint32_t>(components.size()); }

  T& At(uint32_t index) { return components.at(index); }
  const T& At(uint32_t index) const { return components.at(index); }
  // Unchecked, for walks over 1 .. Size() - 1.
  T& operator[](uint32_t index) noexcept { return components[index]; }

 private:
  // Destroyed in reverse: the records (the default one included), then the two maps.
  tsl::robin_map<Entity, uint32_t> entity_to_index;
  tsl::robin_map<uint32_t, Entity> index_to_entity;
  std::vector<T> components;
};

// A system over the store, built on the engine it keeps and never calls. Systems are destroyed
// through their own type, so the destructor is not virtual.
template <typename T, typename I>
class FBaseManager {
 public:
  using ComponentInstance = I;

  explicit FBaseManager(FEngine& engine) : m_engine(engine) {}

  // The record at an instance that FCreate or FGetInstance gave since the last removal; instance 0
  // is the default record. An instance past the end raises std::out_of_range.
  virtual T& FGetData(I instance) { return m_store.At(instance.asValue()); }
  virtual const T& FGetData(I instance) const { return m_store.At(instance.asValue()); }
  virtual bool FHasComponent(Entity e) const { return m_store.IndexOf(e) != 0; }
  virtual I FGetInstance(Entity e) const { return I(m_store.IndexOf(e)); }
  virtual I FCreate(Entity e) { return I(m_store.AddComponent(e)); }
  virtual uint32_t FDestroy(Entity e) noexcept { return m_store.RemoveComponent(e); }

 protected:
  ~FBaseManager() = default;

  BaseComponentManager<T> m_store;
  FEngine& m_engine;
};

}  // namespace Kelo
