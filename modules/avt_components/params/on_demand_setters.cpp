// Parameter rows added while bundles are bound: the transition parameters a scene's
// transitions declare and the alpha names of a data bundle. Like every row they act on the
// controller's current scene and its current instance at the time of the call.
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {

void ControllerManager::BindTransitionParamSetterTo(std::string name) {
  const auto it = m_param_setters.find(name);
  if (it != m_param_setters.end() && it->second != &ControllerManager::ParamSetterTransitionParam) {
    // A bundle's names never take a parameter over: the controller's own keys stay theirs.
    KLOGW(LOG_MODULE_AVT, "{}: {} is a parameter of its own, no transition setter is added",
          "BindTransitionParamSetterTo", name);
    return;
  }
  KLOGI(LOG_MODULE_AVT, "{}: add transition param setter {}", "BindTransitionParamSetterTo", name);
  m_param_setters[std::move(name)] = &ControllerManager::ParamSetterTransitionParam;
}

void ControllerManager::BindAlphaSetterTo(std::string name) {
  if (name.empty() || m_param_setters.count(name) != 0) return;
  KLOGI(LOG_MODULE_AVT, "{}:register alpha setter: {}", "BindAlphaSetterTo", name);
  m_param_setters.emplace(std::move(name), &ControllerManager::ParamSetterAlpha);
}

bool ControllerManager::ParamSetterTransitionParam(const std::string& key, std::vector<float>& values) {
  // The transitions belong to the scene, yet a call without a current instance sets nothing.
  if (!m_current_scene || !m_current_scene->instance_current || values.empty()) return false;
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  KLOGI(LOG_MODULE_AVT, "{}: set transition param {} {}", "ParamSetterTransitionParam", key, values[0]);
  return scene->transition_system.SetParam(key, values[0]);
}

bool ControllerManager::ParamSetterAlpha(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene || !m_current_scene->instance_current || !UsableNumbers(key.c_str(), values, 1)) return false;
  const std::shared_ptr<Instance> instance = m_current_scene->instance_current;
  return instance->SetAlpha(key, values);
}

}  // namespace Controller
