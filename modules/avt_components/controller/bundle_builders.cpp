// Animation components (also those of mesh packages), camera components and nine-slice sprite
// layers are made from their bundles; backgrounds cannot be made in this build yet: their builder
// refuses.
#include "modules/avt_components/controller/bundle_builders.h"

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/nine_slice_sprite_component.h"

#include "utils/log.h"

namespace Controller {
namespace {

// The type parameter only gives the null pointer its type. Callers get null rather than an error,
// so they have to test the result.
template <typename T>
std::shared_ptr<T> NotBuilt(const char* kind) {
  KLOGW(LOG_MODULE_AVT, "{} bundles are not available in this build", kind);
  return nullptr;
}

}  // namespace

// The description is handed on as it is; the new component is returned through its base class.
std::shared_ptr<Component> MakeAnimationComponent(DukValue& description) {
  return MakeGLReleasable<AnimationComponent>(description);
}

// The conversion to the base needs the full class definition, which is included here. The result
// shares ownership with the argument, and null stays null.
std::shared_ptr<Component> AnimationAsComponent(const std::shared_ptr<AnimationComponent>& animation) {
  return animation;
}

std::shared_ptr<CameraComponent> MakeCameraComponent(DukValue& description) {
  return MakeGLReleasable<CameraComponent>(description);
}

// Does nothing without a scene or when the scene has no mixer; the camera itself is passed on
// unchecked.
void BindCameraToMixer(const std::shared_ptr<CameraComponent>& camera, const std::shared_ptr<SceneParams>& scene) {
  if (scene && scene->camera_clip_mixer) scene->camera_clip_mixer->BindComponent(camera, scene);
}

// The counterpart of BindCameraToMixer, with the same conditions, so it may be called even if the
// mixer is already gone.
void UnbindCameraFromMixer(const std::shared_ptr<CameraComponent>& camera, const std::shared_ptr<SceneParams>& scene) {
  if (scene && scene->camera_clip_mixer) scene->camera_clip_mixer->UnBindComponent(camera, scene);
}

// Ignores its arguments, logs a warning and returns null.
std::shared_ptr<SpriteComponent> MakeBackgroundComponent(DukValue&, bool) {
  return NotBuilt<SpriteComponent>("background");
}

std::shared_ptr<SpriteComponent> MakeSprite9Component(DukValue& description, bool use_low_resolution_tex) {
  return MakeGLReleasable<Sprite9Component>(description, use_low_resolution_tex);
}

// Uses the constructor that takes a package item, with the fixed name "animation";
// MakeAnimationComponent builds the same class from a script description.
std::shared_ptr<AnimationComponent> MakePackageAnimation(CRawItem* item, const std::string& folder, bool start_silent) {
  return MakeGLReleasable<AnimationComponent>(item, "animation", folder, start_silent);
}

std::shared_ptr<BackgroundComponent> MakePackageBackground(CRawItem*, const std::string&, bool, bool,
                                                           const std::string&, glm::vec3) {
  return NotBuilt<BackgroundComponent>("background");
}

}  // namespace Controller
