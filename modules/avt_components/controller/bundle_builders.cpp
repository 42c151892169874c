// Animation components (also those of mesh packages), camera components, backgrounds, the
// background images of mesh packages and nine-slice sprite layers are made from their bundles.
#include "modules/avt_components/controller/bundle_builders.h"

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/nine_slice_sprite_component.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

std::shared_ptr<Component> MakeAnimationComponent(DukValue& description) {
  return MakeGLReleasable<AnimationComponent>(description);
}

std::shared_ptr<Component> AnimationAsComponent(const std::shared_ptr<AnimationComponent>& animation) {
  return animation;
}

std::shared_ptr<CameraComponent> MakeCameraComponent(DukValue& description) {
  return MakeGLReleasable<CameraComponent>(description);
}

void BindCameraToMixer(const std::shared_ptr<CameraComponent>& camera, const std::shared_ptr<SceneParams>& scene) {
  if (scene && scene->camera_clip_mixer) scene->camera_clip_mixer->BindComponent(camera, scene);
}

void UnbindCameraFromMixer(const std::shared_ptr<CameraComponent>& camera, const std::shared_ptr<SceneParams>& scene) {
  if (scene && scene->camera_clip_mixer) scene->camera_clip_mixer->UnBindComponent(camera, scene);
}

std::shared_ptr<SpriteComponent> MakeBackgroundComponent(DukValue& description, bool use_low_resolution_tex) {
  return MakeGLReleasable<BackgroundComponent>(description, use_low_resolution_tex);
}

std::shared_ptr<BackgroundComponent> MakePackageBackground(CRawItem* item, const std::string& texture, bool foreground,
                                                           bool change_color, const std::string& mask,
                                                           glm::vec3 average_color) {
  return MakeGLReleasable<BackgroundComponent>(item, texture, foreground, change_color, mask, average_color);
}

std::shared_ptr<SpriteComponent> MakeSprite9Component(DukValue& description, bool use_low_resolution_tex) {
  return MakeGLReleasable<Sprite9Component>(description, use_low_resolution_tex);
}

std::shared_ptr<AnimationComponent> MakePackageAnimation(CRawItem* item, const std::string& folder, bool start_silent) {
  return MakeGLReleasable<AnimationComponent>(item, "animation", folder, start_silent);
}

}  // namespace Controller
