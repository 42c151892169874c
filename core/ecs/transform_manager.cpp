/*
 * Stores transforms in a dense array whose records are linked by slot number into parent,
 * first-child and sibling lists, with 0 meaning no link. Changing a local matrix recomputes that
 * record's world matrix and then its whole subtree, so reading a world matrix costs nothing extra.
 * Links change only through insertNode, removeNode and the slot move in destroy, and acceptsParent
 * keeps them free of cycles, which the walks up and down the tree depend on.
 */
#include "core/ecs/transform_manager.h"

#include <utility>

#include "core/ecs/transform_manager_impl.h"
#include "utils/log.h"

namespace kelo {

// ---- facade: works on the implementation's data directly ----

TransformManagerImpl& TransformManager::impl() noexcept { return static_cast<TransformManagerImpl&>(*this); }
// The cast is unchecked. It relies on the protected constructor, which leaves a TransformManager
// to exist only as the base of a derived object, here TransformManagerImpl.
const TransformManagerImpl& TransformManager::impl() const noexcept {
  return static_cast<const TransformManagerImpl&>(*this);
}

bool TransformManager::hasComponent(Entity e) const noexcept { return impl().hasComponent(e); }
TransformManager::Instance TransformManager::getInstance(Entity e) const noexcept { return impl().getInstance(e); }
void TransformManager::create(Entity e, Instance parent, const glm::mat4& local) { impl().create(e, parent, local); }
void TransformManager::create(Entity e, Instance parent) { impl().create(e, parent); }
void TransformManager::destroy(Entity e) noexcept { impl().destroy(e); }
void TransformManager::setTransform(Instance i, const glm::mat4& m) noexcept { impl().setTransform(i, m); }
void TransformManager::translate(Instance i, const glm::vec3& v) noexcept { impl().translate(i, v); }
const glm::mat4& TransformManager::getTransform(Instance i) const noexcept { return impl().getTransform(i); }
const glm::mat4& TransformManager::getWorldTransform(Instance i) const noexcept {
  return impl().getWorldTransform(i);
}
Entity TransformManager::getParent(Instance i) const noexcept { return impl().getParent(i); }
void TransformManager::setParent(Instance i, Instance p) noexcept { impl().setParent(i, p); }
size_t TransformManager::getChildCount(Instance i) const noexcept { return impl().getChildCount(i); }
size_t TransformManager::getChildren(Instance i, Entity* out, size_t capacity) const noexcept {
  return impl().getChildren(i, out, capacity);
}
TransformManager::children_iterator TransformManager::getChildrenBegin(Instance p) const noexcept {
  return impl().getChildrenBegin(p);
}
TransformManager::children_iterator TransformManager::getChildrenEnd(Instance p) const noexcept {
  return impl().getChildrenEnd(p);
}

TransformManager::children_iterator& TransformManager::children_iterator::operator++() {
  const auto& m = static_cast<const TransformManagerImpl&>(*manager_);
  // An invalid position steps to instance 0, the end, so advancing past the end stays there. The
  // manager pointer must be set, which a default-constructed iterator lacks.
  current_ = m.isValid(current_) ? Instance(m.records_[current_.asValue()].next) : Instance();
  return *this;
}

// ---- implementation ----

TransformManagerImpl::TransformManagerImpl() {
  records_.emplace_back();  // sentinel: identity matrices, no links, entity 0
  map_.max_load_factor(1.0f);
}

TransformManager::Instance TransformManagerImpl::getInstance(Entity e) const noexcept {
  auto it = map_.find(e);
  return it == map_.end() ? Instance() : it->second;
}

void TransformManagerImpl::create(Entity e) { create(e, Instance(), glm::mat4(1.0f)); }

// For an entity that already has a record, the local matrix is replaced even when the new parent
// is refused; the old parent then stays.
void TransformManagerImpl::create(Entity e, Instance parent, const glm::mat4& local) {
  if (e.isNull()) return;
  uint32_t p = parent.asValue();
  auto it = map_.find(e);
  if (it != map_.end()) {
    const uint32_t i = it->second.asValue();
    KLOGW(LOG_MODULE_ECS, "Entity:{} already comtains a Transform component:{}", e, i);
    if (!acceptsParent(i, p)) {
      KLOGW(LOG_MODULE_ECS, "Entity:{} cannot take transform parent:{}, parent unchanged", e, p);
    } else if (records_[i].parent != p) {
      removeNode(i);
      insertNode(i, p);
    }
    records_[i].local = local;
    updateNodeTransform(Instance(i));
    return;
  }
  const uint32_t i = static_cast<uint32_t>(records_.size());
  // The new record will take slot i, so a parent of i would be the record itself and anything
  // above it does not exist yet.
  if (p >= i) {
    KLOGW(LOG_MODULE_ECS, "Entity:{} given unknown transform parent:{}, made a root", e, p);
    p = 0;
  }
  // The reference is taken after the append, which may have moved the array; the calls below do
  // not grow it.
  TransformComponent& r = records_.emplace_back();
  r.local = local;
  r.entity = e;
  map_.emplace(e, Instance(i));
  insertNode(i, p);
  // Has to follow insertNode, because the world matrix is built from the parent link.
  updateNodeTransform(Instance(i));
}

// Unlinks the record, frees its children, then closes the gap with the last record. The freed
// children keep their last world matrices until their own or an ancestor's local matrix is set
// again.
void TransformManagerImpl::destroy(Entity e) noexcept {
  auto it = map_.find(e);
  if (it == map_.end()) return;
  const uint32_t i = it->second.asValue();
  removeNode(i);
  // Children become roots: no record keeps a link to the freed slot.
  for (uint32_t c = records_[i].firstChild; c != 0;) {
    TransformComponent& child = records_[c];
    // Saved before the links are cleared, or the walk would stop at the first child.
    const uint32_t next = child.next;
    child.parent = child.next = child.prev = 0;
    c = next;
  }
  // Nothing links to record i any more, so the last record can take its slot.
  const uint32_t last = static_cast<uint32_t>(records_.size() - 1);
  if (i != last) {
    // After the swap the dying record is in the last slot and the survivor in slot i, but the
    // survivor's relatives still refer to its old slot; updateNode corrects them.
    swapNode(i, last);
    updateNode(i);
  }
  records_.pop_back();
  map_.erase(e);
}

void TransformManagerImpl::setTransform(Instance i, const glm::mat4& local) noexcept {
  if (!isValid(i)) return;
  records_[i.asValue()].local = local;
  updateNodeTransform(i);
}

// Adds the offset to the fourth column of the local matrix, so it is measured along the parent's
// axes and not affected by the record's own rotation or scale.
void TransformManagerImpl::translate(Instance i, const glm::vec3& offset) noexcept {
  if (!isValid(i)) return;
  glm::mat4& m = records_[i.asValue()].local;
  m[3][0] += offset.x;
  m[3][1] += offset.y;
  m[3][2] += offset.z;
  updateNodeTransform(i);
}

Entity TransformManagerImpl::getParent(Instance i) const noexcept {
  const uint32_t p = record(i).parent;
  return p == 0 ? Entity() : records_[p].entity;
}

void TransformManagerImpl::setParent(Instance i, Instance parent) noexcept {
  if (!isValid(i)) return;
  const uint32_t n = i.asValue(), p = parent.asValue();
  // Refuses an unknown parent, the record itself and its descendants; the existing link is
  // untouched.
  if (!acceptsParent(n, p)) {
    KLOGW(LOG_MODULE_ECS, "Entity:{} cannot take transform parent:{}", records_[n].entity, p);
    return;
  }
  if (records_[n].parent == p) return;
  removeNode(n);
  insertNode(n, p);
}

size_t TransformManagerImpl::getChildCount(Instance i) const noexcept {
  size_t count = 0;
  for (uint32_t c = record(i).firstChild; c != 0; c = records_[c].next) ++count;
  return count;
}

// Writes at most capacity entities and returns the number written, so a result equal to capacity
// may mean there are more. The most recently linked child comes first.
size_t TransformManagerImpl::getChildren(Instance i, Entity* children, size_t capacity) const noexcept {
  size_t written = 0;
  for (uint32_t c = record(i).firstChild; c != 0 && written < capacity; c = records_[c].next) {
    children[written++] = records_[c].entity;
  }
  return written;
}

TransformManager::children_iterator TransformManagerImpl::getChildrenBegin(Instance parent) const noexcept {
  return children_iterator(this, Instance(record(parent).firstChild));
}

// The end is instance 0 for any parent, which is why the argument is unused.
TransformManager::children_iterator TransformManagerImpl::getChildrenEnd(Instance) const noexcept {
  return children_iterator(this, Instance());
}

void TransformManagerImpl::updateNodeTransform(Instance i) noexcept {
  if (!isValid(i)) return;
  TransformComponent& r = records_[i.asValue()];
  // For a root the parent is slot 0, whose world matrix is the identity, so world equals local
  // without a separate case.
  r.world = records_[r.parent].world * r.local;
  if (r.firstChild != 0) transformChildren(i.asValue());
}

// Depth-first over the subtree below root, parents before children, without recursion.
void TransformManagerImpl::transformChildren(uint32_t root) noexcept {
  // Take root 1 with children 2 and 3, and 4 under 2. The walk visits 2, goes down to 4, climbs
  // back to 2, moves on to 3, then climbs to 1 and stops.
  uint32_t c = records_[root].firstChild;
  while (c != 0) {
    TransformComponent& r = records_[c];
    r.world = records_[r.parent].world * r.local;
    if (r.firstChild != 0) {
      c = r.firstChild;
      continue;
    }
    while (c != root && records_[c].next == 0) c = records_[c].parent;
    // Stopping at root keeps the walk away from root's own siblings, which lie outside the
    // subtree.
    c = (c == root) ? 0 : records_[c].next;
  }
}

bool TransformManagerImpl::isInSubtree(uint32_t node, uint32_t ancestor) const noexcept {
  // Parent chains are acyclic (acceptsParent guards every link), so this ends.
  for (uint32_t n = node; n != 0; n = records_[n].parent) {
    // The node itself is compared first, so a record counts as part of its own subtree and cannot
    // become its own parent.
    if (n == ancestor) return true;
  }
  return false;
}

bool TransformManagerImpl::acceptsParent(uint32_t i, uint32_t parent) const noexcept {
  if (parent == 0) return true;
  if (parent >= records_.size()) return false;
  return !isInSubtree(parent, i);
}

// Puts the record at the head of the parent's child list, which needs no walk. It overwrites the
// old links, so a linked record must go through removeNode first. Roots are not linked to one
// another.
void TransformManagerImpl::insertNode(uint32_t i, uint32_t parent) noexcept {
  TransformComponent& r = records_[i];
  r.parent = parent;
  r.prev = 0;
  r.next = 0;
  if (parent == 0) return;
  TransformComponent& p = records_[parent];
  r.next = p.firstChild;
  if (p.firstChild != 0) records_[p.firstChild].prev = i;
  p.firstChild = i;
}

// Joins the neighbours around record i but leaves i's own links as they were; callers then either
// relink it with insertNode or discard it.
void TransformManagerImpl::removeNode(uint32_t i) noexcept {
  if (!isValid(Instance(i))) return;
  const TransformComponent& r = records_[i];
  if (r.prev != 0) {
    records_[r.prev].next = r.next;
  } else if (r.parent != 0) {
    // No previous sibling but a parent means i is the first child, so the parent's list now starts
    // at the next one.
    records_[r.parent].firstChild = r.next;
  }
  if (r.next != 0) records_[r.next].prev = r.prev;
}

// Repairs what points at a record that has just arrived in slot i: the previous sibling or parent,
// the next sibling, and the parent link of its children.
void TransformManagerImpl::updateNode(uint32_t i) noexcept {
  if (!isValid(Instance(i))) return;
  const TransformComponent& r = records_[i];
  if (r.prev != 0) {
    records_[r.prev].next = i;
  } else if (r.parent != 0) {
    records_[r.parent].firstChild = i;
  }
  // The next sibling's back link too: left on the old slot, a later unlink would write there.
  if (r.next != 0) records_[r.next].prev = i;
  for (uint32_t c = r.firstChild; c != 0; c = records_[c].next) records_[c].parent = i;
}

void TransformManagerImpl::swapNode(uint32_t i, uint32_t j) noexcept {
  if (!isValid(Instance(i)) || !isValid(Instance(j)) || i == j) return;
  // The map is changed before the swap, while slots i and j still hold their old entities. Links
  // in other records are left to the caller.
  map_[records_[i].entity] = Instance(j);
  map_[records_[j].entity] = Instance(i);
  std::swap(records_[i], records_[j]);
}

}  // namespace kelo
