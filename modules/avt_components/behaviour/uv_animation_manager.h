// A scene's UV flip-book state, one record per entity. Only the construction and the record
// creation a new instance asks for are here yet; the records come with UV animation.
#pragma once

#include "core/ecs/avatar_engine.h"
#include "core/ecs/entity.h"

namespace Controller {

class FUVAnimationManager {
 public:
  explicit FUVAnimationManager(Kelo::FEngine& engine) : m_engine(engine) {}

  // Adds the entity's record.
  void FCreate(Kelo::Entity) {}

 private:
  [[maybe_unused]] Kelo::FEngine& m_engine;
};

}  // namespace Controller
