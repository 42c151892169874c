/*
 * Implements the name component and the search by name. The public class only forwards; the
 * implementation keeps records in a dense vector, a map from entity to record index, and an index
 * from name to entities. Every change of a name goes through unindex and then an insertion, which
 * keeps the index in step with the records.
 */
#include "core/ecs/name_manager.h"

#include "core/ecs/name_manager_impl.h"
#include "utils/log.h"

namespace kelo {

NameManager::NameManager() : impl_(std::make_unique<NameManagerImpl>()) {}
NameManager::~NameManager() = default;

bool NameManager::hasComponent(Entity e) const noexcept { return impl_->hasComponent(e); }
NameManager::Instance NameManager::getInstance(Entity e) const noexcept { return impl_->getInstance(e); }
void NameManager::create(Entity e, const char* name) { impl_->create(e, name); }
void NameManager::destroy(Entity e) noexcept { impl_->destroy(e); }
void NameManager::setName(Instance i, const char* name) { impl_->setName(i, name); }
const char* NameManager::getName(Instance i) const noexcept { return impl_->getName(i); }
Entity NameManager::getEntity(Instance i) const noexcept { return impl_->getEntity(i); }
Entity NameManager::findEntityByName(const char* name, const std::function<bool(Entity)>& accept) const {
  return impl_->findEntityByName(name, accept);
}

NameManagerImpl::NameManagerImpl() {
  // A placeholder takes slot 0, so real records start at 1 and instance 0 can mean no component.
  records_.emplace_back();
  map_.max_load_factor(1.0f);
}

NameManager::Instance NameManagerImpl::getInstance(Entity e) const noexcept {
  auto it = map_.find(e);
  return it == map_.end() ? Instance() : it->second;
}

void NameManagerImpl::create(Entity e, const char* name) {
  if (e.isNull()) return;
  auto it = map_.find(e);
  if (it != map_.end()) {
    KLOGW(LOG_MODULE_ECS, "Entity:{} already comtains a Name component:{}", e, it->second);
    rename(it->second.asValue(), name);
    return;
  }
  const Instance i(static_cast<uint32_t>(records_.size()));
  records_.push_back(NameComponent{name ? name : "", e});
  map_.emplace(e, i);
  // A null name is stored as "" but not indexed, whereas an explicit "" is indexed and can be
  // found.
  if (name) index_[name].insert(e);
}

// Removes by moving the last record into the gap. With entities A, B, C in slots 1, 2, 3,
// destroying A puts C in slot 1 and points its map entry there. An Instance held for C from before
// is then out of date.
void NameManagerImpl::destroy(Entity e) noexcept {
  auto it = map_.find(e);
  if (it == map_.end()) return;
  const size_t i = it->second.asValue(), last = records_.size() - 1;
  // Must come before the move below, which overwrites the name this lookup needs.
  unindex(records_[i].name, e);
  if (i != last) {
    records_[i] = std::move(records_[last]);
    map_[records_[i].entity] = Instance(static_cast<uint32_t>(i));
  }
  records_.pop_back();
  map_.erase(e);
}

void NameManagerImpl::setName(Instance i, const char* name) {
  if (isValid(i)) rename(i.asValue(), name);
}

// The pointer leads into the record's own string, so a rename, or a create or destroy that moves
// records, can invalidate it.
const char* NameManagerImpl::getName(Instance i) const noexcept {
  return isValid(i) ? records_[i.asValue()].name.c_str() : nullptr;
}

Entity NameManagerImpl::getEntity(Instance i) const noexcept {
  return isValid(i) ? records_[i.asValue()].entity : Entity();
}

Entity NameManagerImpl::findEntityByName(const char* name, const std::function<bool(Entity)>& accept) const {
  if (!name) return Entity();
  auto it = index_.find(name);
  if (it == index_.end()) return Entity();
  // The set is ordered by identifier, so the first accepted entity is the lowest. The predicate
  // must not rename or destroy entities, since that could alter the set being walked.
  for (Entity e : it->second)
    if (!accept || accept(e)) return e;
  return Entity();
}

void NameManagerImpl::rename(uint32_t i, const char* name) {
  NameComponent& r = records_[i];
  // The entity leaves the entry of its stored name whatever that name is (the empty one
  // included), so no entry ever lists an entity that no longer carries its name.
  unindex(r.name, r.entity);
  if (!name) return;
  r.name = name;
  index_[r.name].insert(r.entity);
}

void NameManagerImpl::unindex(const std::string& name, Entity e) noexcept {
  auto it = index_.find(name);
  if (it == index_.end()) return;
  // Erasing an entity that is not listed does nothing, which covers records created or renamed
  // with a null name.
  it->second.erase(e);
  // Dropping emptied entries stops the index from growing with names that nobody carries any more.
  if (it->second.empty()) index_.erase(it);
}

}  // namespace kelo
