/*
 * Keeps a set of on/off flags per entity and answers whether a component should take part in a
 * step. Records sit in a dense array whose slot 0 holds the default flags, and lookups for
 * entities without a record end there. IsEntityActive combines three flags of one entity, while
 * getActiveInHierarchy follows one flag up the transform parents.
 */
#include "core/ecs/state_manager.h"

#include "core/ecs/state_manager_impl.h"
#include "core/ecs/transform_manager.h"
#include "utils/log.h"

namespace kelo {

StateManager::StateManager() : impl_(std::make_unique<StateManagerImpl>()) {}
StateManager::~StateManager() = default;

bool StateManager::hasComponent(Entity e) const noexcept { return impl_->hasComponent(e); }
StateManager::Instance StateManager::getInstance(Entity e) const noexcept { return impl_->getInstance(e); }
void StateManager::create(Entity e) { impl_->create(e); }
void StateManager::destroy(Entity e) noexcept { impl_->destroy(e); }
void StateManager::setActive(Instance i, eEcsStateType t, bool v) noexcept { impl_->setActive(i, t, v); }
bool StateManager::getActive(Instance i, eEcsStateType t) const noexcept { return impl_->getActive(i, t); }
bool StateManager::getActiveInHierarchy(Instance i, eEcsStateType t, const TransformManager& tm) const noexcept {
  return impl_->getActiveInHierarchy(i, t, tm);
}

bool IsEntityActive(const std::weak_ptr<StateManager>& states, Entity e, eEcsStateType own) noexcept {
  std::shared_ptr<StateManager> sm = states.lock();
  if (!sm) return false;
  // An entity without a state record gets instance 0, whose ECS_STATE_GAME_OBJECT flag is off, so
  // it counts as inactive.
  const StateManager::Instance i = sm->getInstance(e);
  return sm->getActive(i, ECS_STATE_BUNDLE) && sm->getActive(i, ECS_STATE_GAME_OBJECT) && sm->getActive(i, own);
}

StateManagerImpl::StateManagerImpl() {
  records_.emplace_back();
  map_.max_load_factor(1.0f);
}

StateManager::Instance StateManagerImpl::getInstance(Entity e) const noexcept {
  auto it = map_.find(e);
  return it == map_.end() ? Instance() : it->second;
}

void StateManagerImpl::create(Entity e) {
  if (e.isNull()) return;
  auto it = map_.find(e);
  if (it != map_.end()) {
    records_[it->second.asValue()].flags[ECS_STATE_BUNDLE] = true;
    KLOGW(LOG_MODULE_ECS, "Entity:{} already comtains a State component:{}", e, it->second);
    return;
  }
  const Instance i(static_cast<uint32_t>(records_.size()));
  // Only the entity is given; the flags keep the defaults declared in StateComponent.
  records_.push_back(StateComponent{.entity = e});
  map_.emplace(e, i);
}

// Fills the gap with the last record, so the entity that owned it gets a new instance and one held
// from before is stale. An entity without a record is ignored.
void StateManagerImpl::destroy(Entity e) noexcept {
  auto it = map_.find(e);
  if (it == map_.end()) return;
  const size_t i = it->second.asValue(), last = records_.size() - 1;
  if (i != last) {
    records_[i] = records_[last];
    // This key is already in the map, so the assignment replaces its slot and inserts nothing.
    map_[records_[i].entity] = Instance(static_cast<uint32_t>(i));
  }
  records_.pop_back();
  map_.erase(e);
}

void StateManagerImpl::setActive(Instance i, eEcsStateType type, bool active) noexcept {
  // The default record in slot 0 is shared by every entity without a state record:
  // writing it would switch all of them at once.
  if (i.asValue() == 0 || i.asValue() >= records_.size() || type >= kEcsStateCount) return;
  records_[i.asValue()].flags[type] = active;
}

bool StateManagerImpl::getActive(Instance i, eEcsStateType type) const noexcept {
  // The type is checked first because it indexes the fixed-size flag array; an unknown type reads
  // as off.
  return type < kEcsStateCount && record(i).flags[type];
}

// Checks the entity, then its parent and so on to the root, stopping at the first flag that is
// off. With child on, parent off and grandparent on, the result is false after two steps. An
// ancestor without a state record is judged by the default flags.
bool StateManagerImpl::getActiveInHierarchy(Instance i, eEcsStateType type,
                                            const TransformManager& transforms) const noexcept {
  Entity e = record(i).entity;
  // Slot 0 has no entity, so an instance without a record counts as active here, whatever the
  // type.
  if (e.isNull()) return true;
  bool f = true;
  // Transform parent chains are acyclic; the bound only guards against a foreign manager.
  for (size_t steps = 0; f && !e.isNull() && steps < Entity::kIndexCount; ++steps) {
    f = getActive(getInstance(e), type);
    e = transforms.getParent(transforms.getInstance(e));
  }
  return f;
}

}  // namespace kelo
