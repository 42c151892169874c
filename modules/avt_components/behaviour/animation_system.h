// A scene's animator components by entity. Only the construction a scene asks for is here yet;
// the store comes with the animator runtime.
#pragma once

#include "core/ecs/avatar_engine.h"

namespace Controller {

class FAnimationSystem {
 public:
  explicit FAnimationSystem(Kelo::FEngine& engine) : m_engine(engine) {}

 private:
  [[maybe_unused]] Kelo::FEngine& m_engine;
};

}  // namespace Controller
