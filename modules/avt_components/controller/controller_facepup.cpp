// The controller's face-shape operations by instance handle: facepup mode and weights, named
// deformation values and per-bone deformation offsets.
#include <algorithm>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/facepup.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// A null name pointer reads as the empty name, which no table holds.
std::string NameOf(const char* name) { return name ? std::string(name) : std::string(); }

}  // namespace

// An unknown handle returns before the log line, so the line appears only once an instance was
// found. It is written whether or not the mode change succeeded; the returned value alone tells
// that.
bool ControllerManager::EnableInstanceFacepupMode(unsigned int instance, int enable) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  const bool done = enable > 0 ? EnterFacepupMode_Impl(target) : QuitFacepupMode_Impl(target);
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "EnableInstanceFacepupMode", enable);
  return done;
}

// The name goes through NameOf because building a std::string straight from a null pointer is
// undefined behaviour.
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

// Common first step of the three per-bone setters below. The returned pointer is not owning: the
// local shared_ptr ends here, so it stays usable only while the scene keeps the instance, and
// callers should use it at once and not store it. A null bone ends the call before the lookup,
// which lets the setters pass bone on without testing it again.
AnimatorComponent* ControllerManager::DeformationTarget(unsigned int instance, const char* bone) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!bone || !QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return nullptr;
  return target->state->animator.get();
}

bool ControllerManager::SetInstanceDeformationRotation(unsigned int instance, const char* bone, float x, float y,
                                                       float z) {
  AnimatorComponent* animator = DeformationTarget(instance, bone);
  // The chain runs left to right: no animator, then unusable numbers, each stop it before the
  // Euler angles are converted, so a refused call never reaches the animator.
  return animator && UsableNumbers("SetInstanceDeformationRotation", {x, y, z}) &&
         animator->SetDeformationRotation(bone, DeformationRotationFromEuler(x, y, z));
}

bool ControllerManager::SetInstanceDeformationTranslation(unsigned int instance, const char* bone, float x, float y,
                                                          float z) {
  AnimatorComponent* animator = DeformationTarget(instance, bone);
  return animator && UsableNumbers("SetInstanceDeformationTranslation", {x, y, z}) &&
         animator->SetDeformationTranslation(bone, glm::vec3(x, y, z));
}

bool ControllerManager::SetInstanceDeformationScale(unsigned int instance, const char* bone, float x, float y,
                                                    float z) {
  AnimatorComponent* animator = DeformationTarget(instance, bone);
  return animator && UsableNumbers("SetInstanceDeformationScale", {x, y, z}) &&
         animator->SetDeformationScale(bone, glm::vec3(x, y, z));
}

bool ControllerManager::GetInstanceFacepupArray(unsigned int instance, float* out, int count) {
  // No buffer, or no room in it: the caller would learn nothing.
  if (!out || count <= 0) return false;
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  // The weights are computed into the instance's state first, since the copy below reads them from
  // there.
  target->ComputeFacepupArray();
  const std::vector<float>& values = target->state->facepup_array;
  // The smaller size wins and the caller isn't told which: with 5 weights and a count of 8, 5
  // floats are written, out[5] to out[7] keep their old contents and the result is still true. The
  // cast relies on the check for count <= 0 above, as a negative count would turn into a huge
  // size_t.
  std::copy_n(values.begin(), std::min(values.size(), static_cast<size_t>(count)), out);
  return true;
}

// A result of 0 is ambiguous: it stands for a null name, an unknown handle, a name without a
// value, or an original value that really is 0.
float ControllerManager::GetInstanceFacepupOriginalValue(unsigned int instance, const char* name) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  float value = 0.0f;
  if (!name || !QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return 0.0f;
  return target->GetFacepupOriginalValue(scene->facepup_map, name, value) ? value : 0.0f;
}

}  // namespace Controller
