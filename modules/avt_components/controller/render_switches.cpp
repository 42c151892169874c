// The host's render switches of a scene and AR mode.
#include <algorithm>
#include <cmath>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/ar_mode.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {
namespace {

constexpr const char kArVariable[] = "builtin_ar_mode";

// The member pointer picks the flag to write, so the on/off switches below share one scene lookup
// and one log format; the result is whatever OnScene returns.
bool SetBool(const ControllerManager& c, unsigned int handle, bool value, bool SceneParams::*field,
             const char* operation, const char* name) {
  return OnScene(c, handle, [&](SceneParams& scene) {
    scene.*field = value;
    KLOGI(LOG_MODULE_AVT, "{}: {} = {}", operation, name, value);
  });
}

// Returns false only for a null scene; asking for the mode already set still returns true and
// marks the camera and instance states dirty again.
bool SetRenderMode(const std::shared_ptr<SceneParams>& scene, bool ar) {
  if (!scene) return false;
  // The result gates the recombine below: when the variable call reports false, mesh objects are
  // not flagged again.
  const bool changed = ar ? scene->avatar_system.AddVariable(kArVariable)
                          : scene->avatar_system.RemoveVariable(kArVariable);
  scene->render_mode = ar ? 1 : 0;
  scene->camera_dirty = true;
  for (auto& [handle, instance] : scene->instances) {
    if (!instance) continue;
    // An instance without state skips only these flags; its mesh objects can still be marked.
    if (instance->state) {
      instance->state->appearance_dirty = true;
      instance->state->transform_dirty = true;
    }
    if (!changed) continue;
    for (const std::shared_ptr<MeshComponentObject>& object : instance->mesh_objects)
      if (object) object->m_need_combine = true;
  }
  return true;
}

// Clamped into [low, high]; NaN gives low.
float Clamp(float value, float low, float high) { return std::isnan(value) ? low : std::clamp(value, low, high); }

}  // namespace

bool EnterARMode_Impl(std::shared_ptr<SceneParams> scene) { return SetRenderMode(scene, true); }
bool QuitARMode_Impl(std::shared_ptr<SceneParams> scene) { return SetRenderMode(scene, false); }

// Zero and negative values both switch off. Render then still returns true, but draws nothing and
// leaves an empty hand-over.
bool ControllerManager::EnableRender(unsigned int handle, int enable) {
  return SetBool(*this, handle, enable > 0, &SceneParams::enable_render, "EnableRender", "enable_render");
}

// Render draws the reflection queues only while render_mode is 0, so in AR mode the flag is kept
// without drawing them.
bool ControllerManager::EnableGroundReflection(unsigned int handle, int enable) {
  return SetBool(*this, handle, enable > 0, &SceneParams::enable_ground_reflection, "EnableGroundReflection",
                 "enable_ground_reflection");
}

// Selects the HDR target's colour format, and makes the screen chain copy every pixel outside the
// avatar stencil, even with no background drawn.
bool ControllerManager::EnableHDRRGBA16F(unsigned int handle, int enable) {
  return SetBool(*this, handle, enable > 0, &SceneParams::m_hdr_use_rgba16f, "EnableHDRRGBA16F", "m_hdr_use_rgba16f");
}

bool ControllerManager::SetGroundReflectionParam(unsigned int handle, float first, float second) {
  if (!UsableNumbers(kelo::OperationName("vkSetGroundReflectionPrameters", "SetGroundReflectionParam"),
                     {first, second}))
    return false;
  return OnScene(*this, handle, [&](SceneParams& scene) {
    // The second value has no finite upper limit: an input of (1.5, -2) is stored as (1, 0).
    scene.ground_reflection_parameters = {Clamp(first, 0.0f, 1.0f), Clamp(second, 0.0f, INFINITY)};
    KLOGI(LOG_MODULE_AVT, "{}: set_ground_reflection_parameters = {}", "SetGroundReflectionParam",
          scene.ground_reflection_parameters.x);
  });
}

bool ControllerManager::EnableARMode(unsigned int handle, int enable) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle) || !scene) return false;
  const bool result = enable > 0 ? EnterARMode_Impl(scene) : QuitARMode_Impl(scene);
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "EnableARMode", enable);
  return result;
}

bool ControllerManager::ResetLightAnimation(unsigned int handle) {
  return OnScene(*this, handle, [](SceneParams& scene) { scene.light_system.ResetAnimation(); });
}

}  // namespace Controller
