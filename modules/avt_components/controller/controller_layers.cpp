// The host's settings of a scene's background and sprite layers: each finds the scene silently
// and hands the call to the scene, which finds the layer.
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

// Here scene is the numeric handle and target the scene found for it. Only the four floats pass
// through UsableNumbers; the bundle handle and the two integer switches reach the scene as given.
bool ControllerManager::SetBackgroundParams(unsigned int scene, int bundle, float x_size, float y_size,
                                            float x_offset, float y_offset, int is_foreground,
                                            int scale_to_screen_aspect) {
  std::shared_ptr<SceneParams> target;
  // The lookup must stay first in the chain, since it fills target and the last operand
  // dereferences it.
  return QuerySceneBySceneHandle(target, scene) &&
         UsableNumbers("SetBackgroundParams", {x_size, y_size, x_offset, y_offset}) &&
         target->SetBackgroundAllParams(bundle, x_size, y_size, x_offset, y_offset, is_foreground,
                                        scale_to_screen_aspect);
}

// False covers both an unknown scene handle and a refusal by the scene, so a caller can't tell the
// two apart from the result.
bool ControllerManager::SetSpriteUsage(unsigned int scene, int bundle, int usage) {
  std::shared_ptr<SceneParams> target;
  return QuerySceneBySceneHandle(target, scene) && target->SetSpriteUsage(bundle, usage);
}

bool ControllerManager::ResetBackgroundAnimation(unsigned int scene, int bundle) {
  std::shared_ptr<SceneParams> target;
  return QuerySceneBySceneHandle(target, scene) && target->ResetBackgroundAnimation(bundle);
}

bool ControllerManager::EnableBackgroundAnimationLoop(unsigned int scene, int bundle, bool enable) {
  std::shared_ptr<SceneParams> target;
  return QuerySceneBySceneHandle(target, scene) && target->EnableBackgroundAnimationLoop(bundle, enable);
}

}  // namespace Controller

namespace Controller {

bool ControllerManager::SetSprite9Params(unsigned int scene, int bundle, int slice0, int slice1, int slice2, int slice3,
                                         float x_size, float y_size, float x_offset, float y_offset,
                                         int is_foreground) {
  std::shared_ptr<SceneParams> target;
  // The extra test of target turns a lookup that answers true with an empty pointer into false
  // instead of a null dereference.
  return QuerySceneBySceneHandle(target, scene) && target &&
         UsableNumbers("SetSprite9Params", {x_size, y_size, x_offset, y_offset}) &&
         target->SetSprite9AllParams(bundle, slice0, slice1, slice2, slice3, x_size, y_size, x_offset, y_offset,
                                     is_foreground);
}

// Neither pixels nor the size is examined here: a null pointer or a zero side travels on to the
// scene, whose answer becomes the result.
bool ControllerManager::UpdateBackgroundTexture(unsigned int scene, int bundle, const void* pixels, int width,
                                                int height) {
  std::shared_ptr<SceneParams> target;
  return QuerySceneBySceneHandle(target, scene) && target &&
         target->UpdateBackgroundTexture(bundle, pixels, width, height);
}

// Follows the same path as UpdateBackgroundTexture, but the bundle handle is looked for among the
// sprite-9 layers by the scene's own operation.
bool ControllerManager::UpdateSprite9Texture(unsigned int scene, int bundle, const void* pixels, int width,
                                             int height) {
  std::shared_ptr<SceneParams> target;
  return QuerySceneBySceneHandle(target, scene) && target && target->UpdateSprite9Texture(bundle, pixels, width, height);
}

}  // namespace Controller
