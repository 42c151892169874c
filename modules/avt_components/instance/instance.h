// One avatar of a scene. Only what components read of it is here yet (its entity); the instance
// record and its state come with the avatar records.
#pragma once

#include "core/ecs/entity.h"

namespace Controller {

class Instance {
 public:
  // The avatar's entity: its handle in the avatar API and the key of its bindings.
  Kelo::Entity entity;
};

}  // namespace Controller
