// Of these components only nine-slice sprite layers can be made from a bundle in this build: the
// other builders refuse, and the camera mixer is never handed one.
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

std::shared_ptr<Component> MakeAnimationComponent(DukValue&) { return NotBuilt<Component>("animation"); }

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
