// The controller's animation operations by handle: the per-mesh dynamic-bone switch, deferred or
// immediate dynamic-bone resets, self collision, host-given UV flip-book frames, and the frame
// counts and progress of skeletal and camera animations.
#include <algorithm>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
// Gives null for an unknown handle, an empty entry or a component of another type, so callers need
// a single test. The pointer is borrowed from the registry's shared component and must not be kept
// beyond that component's life.
const AnimationComponent* ControllerManager::FindAnimationComponent(int bundle) const {
  if (!m_global_params) return nullptr;
  const auto it = m_global_params->allComponentList.find(bundle);
  if (it == m_global_params->allComponentList.end() || !it->second || it->second->m_type != ComponentType::Animation)
    return nullptr;
  return dynamic_cast<const AnimationComponent*>(it->second.get());
}

bool ControllerManager::EnableInstanceSingleDynamicBone(unsigned int instance, int mesh, int enable) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  // A mesh handle the instance does not have is no failure: false is kept for an instance handle
  // that names nothing.
  if (!target->FindMeshComponentObjectByBundleHandle(mesh)) return true;
  // Only a value above 0 enables: -1 counts as off here, while EnableInstanceSelfCollision takes
  // -1 as on.
  if (target->state->animator)
    target->state->animator->SetDynamicBoneControl(target->entity.getId(), mesh,
                                                   DYNAMIC_BONE_CONTROL_TYPE::SingleBundle, enable > 0);
  KLOGI(LOG_MODULE_AVT, "{}: mesh_handle = {}, enable = {}", "EnableInstanceSingleDynamicBone", mesh, enable > 0);
  return true;
}

bool ControllerManager::ResetInstanceDynamicBone(unsigned int instance, int immediate) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  // Only a value above 0 asks for the immediate reset; 0 and negative values ask for the other
  // form. RefreshInstanceDynamicBone reads its argument the same way.
  target->ResetDynamicBone(immediate > 0);
  KLOGI(LOG_MODULE_AVT, "{}: immediate = {}", "ResetInstanceDynamicBone", immediate);
  return true;
}

bool ControllerManager::RefreshInstanceDynamicBone(unsigned int instance, int immediate) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  target->RefreshDynamicBone(immediate > 0);
  KLOGI(LOG_MODULE_AVT, "{}: immediate = {}", "RefreshInstanceDynamicBone", immediate);
  return true;
}

bool ControllerManager::EnableInstanceSelfCollision(unsigned int instance, int enable) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  // Any non-zero value, a negative one too, switches it on.
  target->state->self_collision_enabled = enable != 0;
  KLOGI(LOG_MODULE_AVT, "{}: enable = {}", "EnableInstanceSelfCollision", target->state->self_collision_enabled);
  return true;
}

bool ControllerManager::SetInstanceUVAnimArray(unsigned int instance, const int* values, int count) {
  // A null array is accepted with a count of 0 or less. No element is read then, and if there are
  // names, an empty map is set on the host layer.
  if (!values && count > 0) return false;
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  // The host's frame ids pair with the blendshape map's flip-book names by position.
  const std::vector<std::string>& names = target->state->bs_map.m_uv_dc_name_array;
  if (names.empty()) return true;
  UVFrameIdMap frames;
  // The shorter of the two lists decides: 5 values for 3 names use the first 3, and 2 values for 3
  // names leave the third name out of the map. A negative count has to be caught before the cast,
  // as -1 would become the largest size_t and every name would be paired with a value that is not
  // there.
  const size_t used = count > 0 ? std::min(static_cast<size_t>(count), names.size()) : 0;
  for (size_t i = 0; i < used; ++i) frames[names[i]] = values[i];
  auto& uv = scene->uv_animation_manager;
  uv.SetFrameIDMap(uv.FGetInstance(target->entity), UVAnimLayer::Host, frames);
  return true;
}

// A handle that names no animation component gives 0 too, so 0 does not prove an animation without
// frames.
int ControllerManager::GetAnimationFrameNumber(int bundle) const {
  const AnimationComponent* animation = FindAnimationComponent(bundle);
  return animation ? animation->anim_data.frame_num : 0;
}

int ControllerManager::GetInstanceAnimationFrameNumber(unsigned int instance, int bundle) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  // The instance only has to exist. The count comes from the shared component in the registry, and
  // whether that animation is bound to this instance is not checked.
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return 0;
  return GetAnimationFrameNumber(bundle);
}

float ControllerManager::GetAnimationProgress(const std::shared_ptr<Instance>& instance, int bundle) const {
  // The registry is checked first, so the animator is asked only about handles of animation
  // components; the progress returned is that of the normal layer.
  if (!instance || !instance->state->animator || !FindAnimationComponent(bundle)) return 0.0f;
  return instance->state->animator->GetAnimationProgress(bundle, ANIMATION_LAYER_TYPE::Normal);
}

float ControllerManager::GetInstanceAnimationProgress(unsigned int instance, int bundle) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return 0.0f;
  return GetAnimationProgress(target, bundle);
}

float ControllerManager::GetAnimationTransitionProgress(const std::shared_ptr<Instance>& instance, int bundle) const {
  if (!instance || !instance->state->animator || !FindAnimationComponent(bundle)) return 0.0f;
  return instance->state->animator->GetAnimationTransitionProgress(bundle, ANIMATION_LAYER_TYPE::Normal);
}

float ControllerManager::GetInstanceAnimationTransitionProgress(unsigned int instance, int bundle) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return 0.0f;
  return GetAnimationTransitionProgress(target, bundle);
}

int ControllerManager::GetCameraAnimationFrameNumber(const std::shared_ptr<SceneParams>& scene, int bundle) const {
  if (!scene) return 0;
  // The map's key is not the handle looked for: each camera is matched by its animation_handle,
  // and the first match in map order gives the count.
  for (const auto& [handle, camera] : scene->camera_components)
    if (camera && camera->animation_handle == bundle) return camera->frame_num;
  return 0;
}

int ControllerManager::GetCameraAnimationFrameNumber(unsigned int scene, int bundle) const {
  std::shared_ptr<SceneParams> found;
  if (!QuerySceneBySceneHandle(found, scene)) return 0;
  return GetCameraAnimationFrameNumber(found, bundle);
}

float ControllerManager::GetCameraAnimationProgress(unsigned int scene, int bundle) const {
  std::shared_ptr<SceneParams> found;
  // A missing scene and a scene without a mixer both give 0 here.
  // GetCameraAnimationTransitionProgress tells them apart, with 0 for the first and -1 for the
  // second.
  if (!QuerySceneBySceneHandle(found, scene) || !found->camera_clip_mixer) return 0.0f;
  return found->camera_clip_mixer->GetAnimationProgress(bundle);
}

float ControllerManager::GetCameraAnimationTransitionProgress(unsigned int scene) const {
  std::shared_ptr<SceneParams> found;
  if (!QuerySceneBySceneHandle(found, scene)) return 0.0f;
  return found->camera_clip_mixer ? found->camera_clip_mixer->GetAnimationLerpProgress() : -1.0f;
}

}  // namespace Controller
