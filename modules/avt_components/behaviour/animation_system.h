// A scene's animator records by entity. Instances own their animator components themselves, so
// the store holds only its default record; animations reach an animator through the animation
// bundle component.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ecs/avatar_engine.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/base_component_manager.h"

namespace Controller {

class AnimationComponent;
class SceneParams;

class AnimationSystem : public Kelo::PrivateAPI {};

class FAnimationSystem final
    : public Kelo::FBaseManager<AnimatorComponent, Kelo::ComponentInstance<AnimationSystem, false>>,
      public AnimationSystem {
 public:
  explicit FAnimationSystem(Kelo::FEngine& engine) : FBaseManager(engine) {}

  // The animation system binds nothing itself: these change nothing, and the two binds say so.
  void AddAnimation(const std::shared_ptr<AnimatorComponent>&, const std::shared_ptr<AnimationComponent>&,
                    const std::shared_ptr<SceneParams>&) {}
  bool BindAnimationBundle(uint32_t, const std::shared_ptr<AnimationComponent>&) { return false; }
  bool UnbindAnimationBundle(uint32_t, const std::shared_ptr<AnimationComponent>&) { return false; }
};

}  // namespace Controller
