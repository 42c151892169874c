// The avatar C API's instance and camera-animation queries: silent look-ups, neutral answers
// (0, 0.0, false) for anything missing, and array answers copied up to the caller's capacity.
#include <algorithm>
#include <cstring>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

// No buffer, or no room in it, answers false: the caller would learn nothing.
namespace {

// Copies the shorter of answer and buffer, and does not report how many values were written. For
// 10 values, a capacity of 4 receives the first 4, while a capacity of 20 receives 10 and keeps
// its last 10 floats unchanged. An empty answer returns true and writes nothing.
bool CopyAnswer(const std::vector<float>& answer, float* out, int capacity) {
  // Negative capacities must be caught before the cast below: as size_t, -1 becomes a huge number,
  // and the copy would then run past the caller's buffer.
  if (!out || capacity <= 0) return false;
  const size_t n = std::min(answer.size(), static_cast<size_t>(capacity));
  if (n > 0) std::memcpy(out, answer.data(), n * sizeof(float));
  return true;
}

// The registry's animation component of that bundle handle, or null.
const AnimationComponent* RegisteredAnimation(const ControllerGlobalParams* globals, int handle) {
  if (!globals) return nullptr;
  const auto found = globals->allComponentList.find(handle);
  if (found == globals->allComponentList.end() || !found->second) return nullptr;
  // A handle of another component type yields null here, so callers treat it like an unknown one.
  // The pointer is borrowed from the registry and must not be kept beyond the entry's lifetime.
  return dynamic_cast<const AnimationComponent*>(found->second.get());
}

}  // namespace

// The returned shared pointer keeps the instance alive for the caller even if it is dropped from
// its scene meanwhile.
std::shared_ptr<Instance> ControllerManager::FindInstance(unsigned int handle) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return nullptr;
  return instance;
}

std::shared_ptr<SceneParams> ControllerManager::FindScene(unsigned int handle) const {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return nullptr;
  return scene;
}

bool ControllerManager::GetInstanceFacepupArray(unsigned int instance, float* out, int capacity) {
  const std::shared_ptr<Instance> target = FindInstance(instance);
  if (!target) return false;
  // This has to run before the copy, because CopyAnswer reads the array from the instance's state.
  target->ComputeFacepupArray();
  return CopyAnswer(target->state->facepup_array, out, capacity);
}

// Looks up the scene as well as the instance because the facepup_map belongs to the scene. A
// result of 0.0 can be a real value or a failed look-up; the caller cannot tell them apart.
float ControllerManager::GetInstanceFacepupOriginalValue(unsigned int instance, const char* key) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!key || !QuerySceneAndInstanceByInstanceHandle(scene, target, instance) || !target) return 0.0f;
  float value = 0.0f;
  return target->GetFacepupOriginalValue(scene->facepup_map, key, value) ? value : 0.0f;
}

// The instance only has to exist: the number comes from the shared registry, so it is the same for
// each valid instance, whether or not the animation is bound to it.
int ControllerManager::GetInstanceAnimationFrameNumber(unsigned int instance, int anim) const {
  if (!FindInstance(instance)) return 0;
  const AnimationComponent* animation = RegisteredAnimation(m_global_params.get(), anim);
  return animation ? animation->anim_data.frame_num : 0;
}

float ControllerManager::GetInstanceAnimationProgress(unsigned int instance, int anim) const {
  const std::shared_ptr<Instance> target = FindInstance(instance);
  // The handle must name a registered animation before the animator is asked, so handles of other
  // components answer 0.0.
  if (!target || !target->state->animator || !RegisteredAnimation(m_global_params.get(), anim)) return 0.0f;
  return target->state->animator->GetAnimationProgress(anim, ANIMATION_LAYER_TYPE::Normal);
}

float ControllerManager::GetInstanceAnimationTransitionProgress(unsigned int instance, int anim) const {
  const std::shared_ptr<Instance> target = FindInstance(instance);
  if (!target || !target->state->animator || !RegisteredAnimation(m_global_params.get(), anim)) return 0.0f;
  return target->state->animator->GetAnimationTransitionProgress(anim, ANIMATION_LAYER_TYPE::Normal);
}

// Camera animations are looked up in the scene's own camera_components, not in the shared registry
// that the instance queries use.
int ControllerManager::GetCameraAnimationFrameNumber(unsigned int scene, int anim) const {
  const std::shared_ptr<SceneParams> target = FindScene(scene);
  if (!target) return 0;
  const auto found = target->camera_components.find(anim);
  return found != target->camera_components.end() && found->second ? found->second->frame_num : 0;
}

// Unlike the instance version, this passes anim to the mixer without checking it first.
float ControllerManager::GetCameraAnimationProgress(unsigned int scene, int anim) const {
  const std::shared_ptr<SceneParams> target = FindScene(scene);
  return target && target->camera_clip_mixer ? target->camera_clip_mixer->GetAnimationProgress(anim) : 0.0f;
}

// Takes no animation handle, since the mixer is asked for one transition value for the whole
// scene.
float ControllerManager::GetCameraAnimationTransitionProgress(unsigned int scene) const {
  const std::shared_ptr<SceneParams> target = FindScene(scene);
  return target && target->camera_clip_mixer ? target->camera_clip_mixer->GetAnimationLerpProgress() : 0.0f;
}

}  // namespace Controller
