// The scene switches and settings of the avatar frame's bloom and depth-of-field passes.
#include <cmath>

#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {

namespace {

// A value a lens term divides by: zero, or not a number, leaves the stored one.
bool Divides(float value) { return std::isfinite(value) && value != 0.0f; }

bool SetSwitch(const ControllerManager& controller, unsigned int handle, int enable, int32_t SceneParams::*field,
               const char* operation, const char* name) {
  return OnScene(controller, handle, [&](SceneParams& scene) {
    scene.*field = enable > 0 ? 1 : 0;
    KLOGI(LOG_MODULE_AVT, "{}: {} = {}", operation, name, scene.*field);
  });
}

}  // namespace

bool ControllerManager::EnableBloom(unsigned int handle, int enable) {
  return SetSwitch(*this, handle, enable, &SceneParams::enable_bloom, "EnableBloom", "enable_bloom");
}

bool ControllerManager::EnableDof(unsigned int handle, int enable) {
  return SetSwitch(*this, handle, enable, &SceneParams::enable_dof, "EnableDof", "enable_dof");
}

bool ControllerManager::EnableDofDebug(unsigned int handle, int enable) {
  return SetSwitch(*this, handle, enable, &SceneParams::enable_dof_debug, "EnableDofDebug", "enable_dof_debug");
}

bool ControllerManager::SetBloomParam(unsigned int handle, float threshold, float intensity) {
  if (!UsableNumbers(kelo::OperationName("vkSetBloomParamters", "SetBloomParam"), {threshold, intensity})) return false;
  return OnScene(*this, handle, [&](SceneParams& scene) {
    scene.bloom_highlight_threshold = threshold;
    scene.bloom_intensity = intensity;
    KLOGI(LOG_MODULE_AVT, "{}: set_bloom_parameters = {}", "SetBloomParam", threshold);
  });
}

bool ControllerManager::SetDofParam(unsigned int handle, float focalLength, float focusDistance, float maxCoC,
                                    float aperture, int kernelSize) {
  if (!UsableNumbers(kelo::OperationName("vkSetDofParamters", "SetDofParam"),
                     {focalLength, focusDistance, maxCoC, aperture}))
    return false;
  return OnScene(*this, handle, [&](SceneParams& scene) {
    // The lens coefficient divides by (focus distance - focal length) and the aperture, the
    // circle-of-confusion terms by the largest circle: such a value keeps the previous one.
    if (Divides(focusDistance - focalLength) && std::isfinite(focalLength)) {
      scene.dof_focal_length = focalLength;
      scene.dof_focus_distance = focusDistance;
    }
    if (Divides(maxCoC)) scene.dof_max_coc = maxCoC;
    if (Divides(aperture)) scene.dof_aperture = aperture;
    scene.dof_kernel_size = kernelSize;
    KLOGI(LOG_MODULE_AVT, "{}: set_dof_parameters = {}", "SetDofParam", focalLength);
  });
}

}  // namespace Controller
