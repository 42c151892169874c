// The colour rows every controller binds, and the material parameter a JSON key without a row
// reaches. Instance colours and mesh materials are not in this build yet: those handlers check
// their target and report that nothing was applied.
#include <string_view>

#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

bool NotApplied(const char* what, const std::string& key) {
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} are not available in this build", key, what);
  return false;
}

}  // namespace

bool ControllerManager::ParamSetterColor(const std::string& key, std::vector<float>&) {
  if (!TargetInstance(key)) return false;
  return NotApplied("instance colours", key);
}

bool ControllerManager::ParamSetterColorIntensity(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return false;
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  return SetterInstanceColorIntensity_Impl(scene, scene->instance_current, key, values);
}

bool ControllerManager::SetterInstanceColorIntensity_Impl(std::shared_ptr<SceneParams> scene,
                                                          std::shared_ptr<Instance> instance, const std::string& name,
                                                          std::vector<float>& values) {
  constexpr std::string_view kSuffix = "_intensity";
  if (!scene || !instance || values.empty()) return false;
  if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return false;
  Instance::State& state = *instance->state;
  ColorChangeItem& item = state.color_change_items[name.substr(0, name.size() - kSuffix.size())];
  item.name = name;
  item.intensity = values[0];
  item.mode = 2;
  state.appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}({}): value = {}", "SetterInstanceColorIntensity_Impl", name, values[0]);
  return true;
}

bool ControllerManager::ParamSetterOther(const std::string& key, std::vector<float>&) {
  if (!TargetInstance(key)) return false;
  return NotApplied("mesh materials", key);
}

}  // namespace Controller
