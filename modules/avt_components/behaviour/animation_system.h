// A scene's animators by entity. Each instance owns its animator component; the scene's record
// shares it, so the scene reaches an instance's animator through the entity alone. Animations
// reach an animator through the animation bundle component.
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
    : public Kelo::FBaseManager<std::shared_ptr<AnimatorComponent>, Kelo::ComponentInstance<AnimationSystem, false>>,
      public AnimationSystem {
 public:
  explicit FAnimationSystem(Kelo::FEngine& engine) : FBaseManager(engine) {}

  // The entity's record shares the animator; the null entity gets none.
  void AddAnimator(Kelo::Entity e, const std::shared_ptr<AnimatorComponent>& animator) {
    const ComponentInstance instance = FCreate(e);
    if (instance.asValue() != 0) FGetData(instance) = animator;
  }
  // The entity's animator, or null without a record.
  std::shared_ptr<AnimatorComponent> AnimatorOf(Kelo::Entity e) const { return FGetData(FGetInstance(e)); }

  // The animation system binds nothing itself: these change nothing, and the two binds say so.
  void AddAnimation(const std::shared_ptr<AnimatorComponent>&, const std::shared_ptr<AnimationComponent>&,
                    const std::shared_ptr<SceneParams>&) {}
  bool BindAnimationBundle(uint32_t, const std::shared_ptr<AnimationComponent>&) { return false; }
  bool UnbindAnimationBundle(uint32_t, const std::shared_ptr<AnimationComponent>&) { return false; }
};

}  // namespace Controller
