/*
 * Decides whether the calling script may use an entity, by comparing the item that owns the entity
 * with the caller's item captured by OfCaller.
 */
#include "modules/ecs_jsbinding/entity_reach.h"

#include <algorithm>
#include <memory>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/ecs_jsbinding/item_bindings.h"

namespace kelo {
namespace {

bool AvatarBound(const CRawItem& avatar, const CRawItem* item) {
  const auto& bound = avatar.m_avatar_bound_items;
  return std::any_of(bound.begin(), bound.end(), [item](const auto& b) { return b.get() == item; });
}

}  // namespace

EntityReach EntityReach::OfCaller() {
  const KeloContext::ScriptCaller caller = g_context.CallingScript();
  return EntityReach(caller.item, caller.gone);
}

bool EntityReach::Reaches(Entity e) const {
  // Tested before item_, since a null item_ alone would mean every entity.
  if (none_) return false;
  if (!item_) return true;
  const std::shared_ptr<CRawItem> owner = g_context.ItemAt(g_context.GetHandleByEntity(e));
  if (!owner) return false;
  // An avatar lists its bound items on its own side, so both directions are asked.
  return owner.get() == item_ || BoundWith(owner.get(), item_) || AvatarBound(*owner, item_) ||
         AvatarBound(*item_, owner.get());
}

}  // namespace kelo
