// Animation components and nine-slice sprite layers are made from their bundles; the other kinds
// cannot be made in this build yet: their builders refuse, and the camera mixer is never handed one.
#include "modules/avt_components/controller/bundle_builders.h"

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/scene/nine_slice_sprite_component.h"

#include "utils/log.h"

namespace Controller {
namespace {

template <typename T>
std::shared_ptr<T> NotBuilt(const char* kind) {
  KLOGW(LOG_MODULE_AVT, "{} bundles are not available in this build", kind);
  return nullptr;
}

}  // namespace

std::shared_ptr<Component> MakeAnimationComponent(DukValue& description) {
  return MakeGLReleasable<AnimationComponent>(description);
}

std::shared_ptr<Component> AnimationAsComponent(const std::shared_ptr<AnimationComponent>& animation) {
  return animation;
}

std::shared_ptr<CameraComponent> MakeCameraComponent(DukValue&) { return NotBuilt<CameraComponent>("camera"); }

void BindCameraToMixer(const std::shared_ptr<CameraComponent>&, const std::shared_ptr<SceneParams>&) {}

void UnbindCameraFromMixer(const std::shared_ptr<CameraComponent>&, const std::shared_ptr<SceneParams>&) {}

std::shared_ptr<SpriteComponent> MakeBackgroundComponent(DukValue&, bool) {
  return NotBuilt<SpriteComponent>("background");
}

std::shared_ptr<SpriteComponent> MakeSprite9Component(DukValue& description, bool use_low_resolution_tex) {
  return MakeGLReleasable<Sprite9Component>(description, use_low_resolution_tex);
}

}  // namespace Controller
