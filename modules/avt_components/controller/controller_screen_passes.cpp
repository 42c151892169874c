// The scene switches and settings of the avatar frame's bloom and depth-of-field passes.
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {

namespace {

int32_t Switch(int enable) { return enable > 0 ? 1 : 0; }

}  // namespace

bool ControllerManager::EnableBloom(unsigned int handle, int enable) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  scene->enable_bloom = Switch(enable);
  KLOGI(LOG_MODULE_AVT, "{}: enable_bloom = {}", "EnableBloom", scene->enable_bloom);
  return true;
}

bool ControllerManager::SetBloomParam(unsigned int handle, float threshold, float intensity) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  scene->bloom_highlight_threshold = threshold;
  scene->bloom_intensity = intensity;
  KLOGI(LOG_MODULE_AVT, "{}: set_bloom_parameters = {}", "SetBloomParam", threshold);
  return true;
}

bool ControllerManager::EnableDof(unsigned int handle, int enable) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  scene->enable_dof = Switch(enable);
  KLOGI(LOG_MODULE_AVT, "{}: enable_dof = {}", "EnableDof", scene->enable_dof);
  return true;
}

bool ControllerManager::EnableDofDebug(unsigned int handle, int enable) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  scene->enable_dof_debug = Switch(enable);
  KLOGI(LOG_MODULE_AVT, "{}: enable_dof_debug = {}", "EnableDofDebug", scene->enable_dof_debug);
  return true;
}

bool ControllerManager::SetDofParam(unsigned int handle, float focalLength, float focusDistance, float maxCoC,
                                    float aperture, int kernelSize) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  scene->dof_focal_length = focalLength;
  scene->dof_focus_distance = focusDistance;
  scene->dof_max_coc = maxCoC;
  scene->dof_aperture = aperture;
  scene->dof_kernel_size = kernelSize;
  KLOGI(LOG_MODULE_AVT, "{}: set_dof_parameters = {}", "SetDofParam", focalLength);
  return true;
}

}  // namespace Controller
