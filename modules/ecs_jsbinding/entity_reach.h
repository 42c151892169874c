// The entities the script that calls an entity native reaches: its own item's and those of the
// items bound with it (vkBindItems, avatar binding). Another item's entity is to it as one that
// does not exist. The library's own calls outside any item reach every entity, as the host does;
// a script whose item is gone reaches none.
#pragma once

#include "core/ecs/entity.h"

class CRawItem;

namespace kelo {

class EntityReach {
 public:
  // For the script running now.
  static EntityReach OfCaller();

  bool Reaches(Entity e) const;
  // e itself when reached, else the null entity.
  Entity Filter(Entity e) const { return Reaches(e) ? e : Entity(); }

 private:
  EntityReach(const CRawItem* item, bool none) : item_(item), none_(none) {}

  const CRawItem* item_;  // null: every entity
  bool none_;
};

}  // namespace kelo
