// Local and world transforms of entities in a parent-child hierarchy.
#pragma once

#include <cstddef>
#include <iterator>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace kelo {

class TransformManagerImpl;

// A facade without data: the context makes a TransformManagerImpl and hands it out as this.
class TransformManager {
 public:
  using Instance = EntityInstance<TransformManager, false>;

  // Walks a child list: first child, then next siblings; the end has instance 0.
  class children_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Instance;
    using difference_type = std::ptrdiff_t;
    using pointer = const Instance*;
    using reference = Instance;

    children_iterator() = default;
    children_iterator(const TransformManager* manager, Instance current) : manager_(manager), current_(current) {}
    Instance operator*() const { return current_; }
    children_iterator& operator++();
    children_iterator operator++(int) {
      children_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const children_iterator& other) const { return current_ == other.current_; }

   private:
    const TransformManager* manager_ = nullptr;
    Instance current_;
  };

  bool hasComponent(Entity e) const noexcept;
  Instance getInstance(Entity e) const noexcept;

  // Adds the entity's record, or updates the parent link and local matrix of the one it has.
  void create(Entity e, Instance parent, const glm::mat4& local);
  void create(Entity e, Instance parent);  // identity local matrix
  void destroy(Entity e) noexcept;

  void setTransform(Instance i, const glm::mat4& local) noexcept;
  void translate(Instance i, const glm::vec3& offset) noexcept;
  const glm::mat4& getTransform(Instance i) const noexcept;
  const glm::mat4& getWorldTransform(Instance i) const noexcept;

  Entity getParent(Instance i) const noexcept;
  // Moves the record under another parent (0: a root). World matrices are left as they are.
  void setParent(Instance i, Instance parent) noexcept;
  size_t getChildCount(Instance i) const noexcept;
  size_t getChildren(Instance i, Entity* children, size_t capacity) const noexcept;
  children_iterator getChildrenBegin(Instance parent) const noexcept;
  children_iterator getChildrenEnd(Instance parent) const noexcept;

  TransformManager(const TransformManager&) = delete;
  TransformManager& operator=(const TransformManager&) = delete;

 protected:
  TransformManager() = default;
  ~TransformManager() = default;

 private:
  TransformManagerImpl& impl() noexcept;
  const TransformManagerImpl& impl() const noexcept;
};

}  // namespace kelo
