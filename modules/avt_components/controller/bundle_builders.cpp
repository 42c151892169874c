// None of these component classes is in this build yet, so no such component can exist: the
// builders refuse and the conversions have nothing to convert.
#include "modules/avt_components/controller/bundle_builders.h"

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

std::shared_ptr<Component> AnimationAsComponent(const std::shared_ptr<AnimationComponent>&) { return nullptr; }

std::shared_ptr<CameraComponent> MakeCameraComponent(DukValue&) { return NotBuilt<CameraComponent>("camera"); }

void BindCameraToMixer(const std::shared_ptr<CameraComponent>&, const std::shared_ptr<SceneParams>&) {}

void UnbindCameraFromMixer(const std::shared_ptr<CameraComponent>&, const std::shared_ptr<SceneParams>&) {}

std::shared_ptr<SpriteComponent> MakeBackgroundComponent(DukValue&, bool) {
  return NotBuilt<SpriteComponent>("background");
}

std::shared_ptr<SpriteComponent> MakeSprite9Component(DukValue&, bool) { return NotBuilt<SpriteComponent>("sprite9"); }

}  // namespace Controller
