#pragma once

#include <unordered_map>
#include <vector>

#include "core/ecs/transform_manager.h"

namespace kelo {

class EntityManager;

class TransformManagerImpl : public TransformManager {
 public:
  struct TransformComponent {
    glm::mat4 local{1.0f};
    glm::mat4 world{1.0f};
    uint32_t parent = 0;
    uint32_t firstChild = 0;
    uint32_t next = 0;
    uint32_t prev = 0;
    Entity entity;
  };

  TransformManagerImpl();
  ~TransformManagerImpl() = default;

  bool hasComponent(Entity e) const noexcept { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const noexcept;

  void create(Entity e);  // identity, no parent: the scene loader's call
  void create(Entity e, Instance parent, const glm::mat4& local);
  void create(Entity e, Instance parent) { create(e, parent, glm::mat4(1.0f)); }
  void destroy(Entity e) noexcept;

  void setTransform(Instance i, const glm::mat4& local) noexcept;
  void translate(Instance i, const glm::vec3& offset) noexcept;
  const glm::mat4& getTransform(Instance i) const noexcept { return record(i).local; }
  const glm::mat4& getWorldTransform(Instance i) const noexcept { return record(i).world; }

  Entity getParent(Instance i) const noexcept;
  void setParent(Instance i, Instance parent) noexcept;
  size_t getChildCount(Instance i) const noexcept;
  size_t getChildren(Instance i, Entity* children, size_t capacity) const noexcept;
  children_iterator getChildrenBegin(Instance parent) const noexcept;
  children_iterator getChildrenEnd(Instance parent) const noexcept;

  // world = parent's world x local for the record and everything below it.
  void updateNodeTransform(Instance i) noexcept;

  // Node operations on the child-list links; create, setParent and destroy move records with
  // them. Each does nothing for instance 0 or an instance past the end.
  // Unlinks record i from its parent's child list; i keeps its own links.
  void removeNode(uint32_t i) noexcept;
  // Re-points the links that lead to record i after it was moved into slot i.
  void updateNode(uint32_t i) noexcept;
  // Exchanges two records whole, with their entities' map entries; no other link changes, so
  // updateNode of both follows when neither links to the other.
  void swapNode(uint32_t i, uint32_t j) noexcept;

  // Nothing to release or collect: records leave only through destroy.
  void terminate() noexcept {}
  void gc(EntityManager&) noexcept {}
  // No matrices are kept besides the records' own.
  std::vector<glm::mat4> getWorldTransforms() const { return {}; }

  size_t getComponentCount() const noexcept { return records_.size() - 1; }

 private:
  friend class TransformManager::children_iterator;

  bool isValid(Instance i) const noexcept { return i.asValue() != 0 && i.asValue() < records_.size(); }
  const TransformComponent& record(Instance i) const noexcept {
    return isValid(i) ? records_[i.asValue()] : records_[0];
  }
  // Whether `node` is `ancestor` or lies below it.
  bool isInSubtree(uint32_t node, uint32_t ancestor) const noexcept;
  // A parent that may be linked to record i: 0 or a live record outside i's subtree.
  bool acceptsParent(uint32_t i, uint32_t parent) const noexcept;
  void insertNode(uint32_t i, uint32_t parent) noexcept;  // at the front of parent's child list
  void transformChildren(uint32_t root) noexcept;

  std::vector<TransformComponent> records_;
  std::unordered_map<Entity, Instance> map_;
};

}  // namespace kelo
