// The controller's face-shape operations by instance handle: facepup mode and weights, named
// deformation values, per-bone deformation offsets, and the blend colour of a face-detail layer.
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/facepup.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/log.h"

namespace Controller {
namespace {

// A null name pointer reads as the empty name, which no table holds.
std::string NameOf(const char* name) { return name ? std::string(name) : std::string(); }

// One named setting of the instance's first face-detail layer of that bundle, re-derived and
// composed again at the next frame.
bool SetFaceDetailParam(Instance& instance, int bundle, const std::string& param, const std::vector<float>& values) {
  for (const auto& component : instance.face_detail_components) {
    if (!component || component->m_handle != bundle) continue;
    component->m_params[param] = values;
    if (param == "blend_color") component->m_blend_color_set = true;
    component->Update();
    instance.state->composition_dirty = true;
    KLOGI(LOG_MODULE_AVT, "{}: param = {}, value = {}", "SetFaceBeautyComponentParam", param, VectorToString(values));
    return true;
  }
  return false;
}

}  // namespace

bool ControllerManager::EnableInstanceFacepupMode(unsigned int instance, int enable) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  const bool done = enable > 0 ? EnterFacepupMode_Impl(target) : QuitFacepupMode_Impl(target);
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "EnableInstanceFacepupMode", enable);
  return done;
}

bool ControllerManager::SetInstanceFacepup(unsigned int instance, const char* name, float value) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  return SetInstanceFacepup_Impl(scene, target, NameOf(name), value);
}

bool ControllerManager::SetInstanceDeformation(unsigned int instance, const char* name, float value) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  return SetInstanceDeformation_Impl(target, NameOf(name), value);
}

AnimatorComponent* ControllerManager::DeformationTarget(unsigned int instance, const char* bone) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!bone || !QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return nullptr;
  return target->state->animator.get();
}

bool ControllerManager::SetInstanceDeformationRotation(unsigned int instance, const char* bone, float x, float y,
                                                       float z) {
  AnimatorComponent* animator = DeformationTarget(instance, bone);
  return animator && animator->SetDeformationRotation(bone, DeformationRotationFromEuler(x, y, z));
}

bool ControllerManager::SetInstanceDeformationTranslation(unsigned int instance, const char* bone, float x, float y,
                                                          float z) {
  AnimatorComponent* animator = DeformationTarget(instance, bone);
  return animator && animator->SetDeformationTranslation(bone, glm::vec3(x, y, z));
}

bool ControllerManager::SetInstanceDeformationScale(unsigned int instance, const char* bone, float x, float y,
                                                    float z) {
  AnimatorComponent* animator = DeformationTarget(instance, bone);
  return animator && animator->SetDeformationScale(bone, glm::vec3(x, y, z));
}

bool ControllerManager::SetInstanceFaceBeautyColor(unsigned int instance, int bundle, int red, int green, int blue) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  return SetFaceDetailParam(
      *target, bundle, "blend_color",
      {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f});
}

}  // namespace Controller
