// A scene's avatar item and render-order records, one per entity. Only the construction and the
// record creation a new instance asks for are here yet; the store comes with the item rules.
#pragma once

#include "core/ecs/avatar_engine.h"
#include "core/ecs/entity.h"

namespace Controller {

class FAvatarSystem {
 public:
  explicit FAvatarSystem(Kelo::FEngine& engine) : m_engine(engine) {}

  // Adds the entity's record.
  void FCreate(Kelo::Entity) {}

 private:
  [[maybe_unused]] Kelo::FEngine& m_engine;
};

}  // namespace Controller
