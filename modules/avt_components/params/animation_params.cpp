// Parameters that move avatars: the scene clock, animation playback and layer settings of the
// current instance, head-rotation weights, dynamic bones, the scene's camera animation, debug
// dumps and the facepup and deformation keys. Cloth keys are accepted and do nothing, since no
// cloth is simulated.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/facepup.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/params/param_key.h"
#include "modules/avt_components/params/param_values.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Exactly 0.5 and NaN both count as off, since neither compares greater than 0.5. The first
// element is read unchecked, so callers run HasParamValue beforehand, directly or through
// TargetAnimator.
bool Flag(const std::vector<float>& values) { return values[0] > 0.5f; }
// The mode keys take 0.5 itself (and NaN) as on.
bool FlagFromHalf(const std::vector<float>& values) { return !(values[0] < 0.5f); }

}  // namespace

// Fills the two setter maps from one table, so a key and its C-API name always lead to the same
// handler.
void ControllerManager::RegisterAnimationParams() {
  using M = ControllerManager;
  // Several rows may share a handler, which then tells its keys apart by comparing the key text.
  // Renaming a key here therefore means renaming it inside that handler too, or the call falls
  // into the wrong branch.
  static const struct {
    const char* key;
    const char* capi;  // null: no C-API row
    FloatSetter handler;
  } kRows[] = {
      {"switch_to_background", "vkPauseTimeUpdate", &M::ParamSetterSwitchToBackground},
      {"enable_set_time", "vkEnableControlTimeUpdate", &M::ParamSetterEnableSetTime},
      {"animation_time_current", "vkSetCurrentTime", &M::ParamSetterAnimationTimeCurrent},
      {"play_animation", "vkPlayInstanceAnimation", &M::ParamSetterPlayAnimation},
      {"play_animation_once", "vkPlayInstanceAnimationOnce", &M::ParamSetterPlayAnimationOnce},
      {"start_animation", "vkStartInstanceAnimation", &M::ParamSetterStartAnimation},
      {"pause_animation", "vkPauseInstanceAnimation", &M::ParamSetterPauseAnimation},
      {"stop_animation", "vkStopInstanceAnimation", &M::ParamSetterStopAnimation},
      {"reset_animation", "vkResetInstanceAnimation", &M::ParamSetterResetAnimation},
      {"animation_transition_time", "vkSetInstanceAnimationTransitionTime", &M::ParamSetterAnimationTransitionTime},
      {"animation_internal_lerp", "vkEnableInstanceAnimationInternalLerp", &M::ParamSetterAnimationInternalLerp},
      {"animation_head_rotate_weights", nullptr, &M::ParamSetterAnimationHeadRotateWeights},
      {"enable_animation_track", nullptr, &M::ParamSetterEnableAnimationTrack},
      {"enable_load_child_animation", nullptr, &M::ParamSetterEnableLoadChildAnimation},
      {"animation_trigger_layer_weight", nullptr, &M::ParamSetterTriggerSwitch},
      {"can_invoke_trigger", nullptr, &M::ParamSetterTriggerSwitch},
      {"animator_Print", nullptr, &M::ParamSetterAnimationPrint},
      {"Bone_Print", nullptr, &M::ParamSetterAnimationPrint},
      {"BlendShape_Print", nullptr, &M::ParamSetterAnimationPrint},
      {"dynamicBone_Print", nullptr, &M::ParamSetterAnimationPrint},
      {"Camera_Print", nullptr, &M::ParamSetterAnimationPrint},
      {"camera_clipmixer_Print", nullptr, &M::ParamSetterAnimationPrint},
      {"enable_dynamicbone", "vkEnableDynamicBone", &M::ParamSetterEnableDynamicBone},
      {"dynamicBone_TeleportMode", "vkEnableInstanceDynamicBoneTeleportMode", &M::ParamSetterDynamicBoneTeleportMode},
      {"dynamicBone_RootTranslateSpeedLimitMode", "vkEnableInstanceDynamicBoneRootTranslationSpeedLimitMode",
       &M::ParamSetterDynamicBoneRootTranslateSpeedLimitMode},
      {"dynamicBone_RootRotateSpeedLimitMode", "vkEnableInstanceDynamicBoneRootRotationSpeedLimitMode",
       &M::ParamSetterDynamicBoneRootRotateSpeedLimitMode},
      {"dynamicBone_Refresh", nullptr, &M::ParamSetterDynamicBoneRefreshOrReset},
      {"dynamicBone_Reset", nullptr, &M::ParamSetterDynamicBoneRefreshOrReset},
      {"dynamicBone_Delay_Refresh", nullptr, &M::ParamSetterDynamicBoneRefreshOrReset},
      {"dynamicBone_Delay_Reset", nullptr, &M::ParamSetterDynamicBoneRefreshOrReset},
      {"enable_single_dynamicbone", nullptr, &M::ParamSetterSingleDynamicBone},
      {"disable_single_dynamicbone", nullptr, &M::ParamSetterSingleDynamicBone},
      {"enable_nvcloth", nullptr, &M::ParamSetterNvCloth},
      {"enable_single_nvcloth", nullptr, &M::ParamSetterNvCloth},
      {"disable_single_nvcloth", nullptr, &M::ParamSetterNvCloth},
      {"nvcloth_TeleportMode", nullptr, &M::ParamSetterNvCloth},
      {"nvcloth_Refresh", nullptr, &M::ParamSetterNvCloth},
      {"active_camera_animation", "vkEnableCameraAnimation", &M::ParamSetterCameraAnimation},
      {"play_camera_animation", "vkPlayCameraAnimation", &M::ParamSetterCameraAnimation},
      {"play_camera_animation_once", "vkPlayCameraAnimationOnce", &M::ParamSetterCameraAnimation},
      {"start_camera_animation", "vkStartCameraAnimation", &M::ParamSetterCameraAnimation},
      {"pause_camera_animation", "vkPauseCameraAnimation", &M::ParamSetterCameraAnimation},
      {"reset_camera_animation", "vkResetCameraAnimation", &M::ParamSetterCameraAnimation},
      {"camera_animation_transition_time", "vkSetCameraAnimationTransitionTime", &M::ParamSetterCameraAnimation},
      {"camera_animation_internal_lerp", "vkEnableCameraAnimationInternalLerp", &M::ParamSetterCameraAnimation},
      {"set_camera_animation_use_progress", nullptr, &M::ParamSetterCameraAnimation},
      {"set_camera_animation_progress", nullptr, &M::ParamSetterCameraAnimation},
      {"set_camera_animation_use_transition_progress", nullptr, &M::ParamSetterCameraAnimation},
      {"set_camera_animation_transition_progress", nullptr, &M::ParamSetterCameraAnimation},
      {"enter_facepup_mode", nullptr, &M::ParamSetterFacepupMode},
      {"quit_facepup_mode", nullptr, &M::ParamSetterFacepupMode},
      {"facepup", nullptr, &M::ParamSetterFacepup},
      {"deformation", nullptr, &M::ParamSetterDeformation},
      {"enable_deformation", nullptr, &M::ParamSetterEnableDeformation},
  };
  for (const auto& row : kRows) {
    // Assignment through operator[] replaces an entry already stored under the same key, so the
    // last registration wins.
    m_param_setters[row.key] = row.handler;
    // Of the handlers that serve several keys, only the camera one has C-API names. It translates
    // them back with CameraCApiKey before it compares.
    if (row.capi) m_capi_setters[row.capi] = row.handler;
  }
}

// ---- Scene clock ----

bool ControllerManager::ParamSetterSwitchToBackground(const std::string& key, std::vector<float>& values) {
  // Acts on the whole scene: a value above 0.5 pauses and any other starts again. The resync below
  // is requested in both directions.
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  // The time spent in the background is no step: a whole scene time at once would fling the
  // dynamic bones.
  scene->time_resync = true;
  const bool pause = Flag(values);
  // Every instance of the scene is visited, not just the current one. Only animators are paused or
  // started; the UV flip-books that ControlAnimation also drives are left alone here.
  for (const auto& [entity, instance] : scene->instances) {
    if (!instance || !instance->state->animator) continue;
    if (pause) instance->state->animator->PauseAnimator();
    else instance->state->animator->StartAnimator();
  }
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
  return true;
}

bool ControllerManager::ParamSetterEnableSetTime(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  scene->enable_set_time = Flag(values);
  // Both times are cleared together, whichever way the switch goes, so the difference between them
  // is 0 and a time left over from the previous mode cannot show up as a step.
  scene->time_current = 0.0;
  scene->time_last = 0.0;
  // Back on the steady clock, the next step starts from that frame's own time.
  if (!scene->enable_set_time) scene->time_resync = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): g_scene_params->enable_set_time = {}", key,
        scene->enable_set_time);
  return true;
}

bool ControllerManager::ParamSetterAnimationTimeCurrent(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  // The number is checked before it is stored, so a refused value leaves the scene clock as it
  // was.
  if (!scene || !HasParamValue(key, values) || !UsableNumbers(key.c_str(), values, 1)) return false;
  scene->time_current = values[0];
  // Keeps time_last from lying ahead of time_current. With time_last at 5, setting 2 pulls
  // time_last back to 2, a difference of 0 instead of -3; setting 6 leaves it at 5, a difference
  // of 1.
  if (scene->time_current < scene->time_last) scene->time_last = scene->time_current;
  return true;
}

// ---- Playback on the current instance ----

const AnimationComponent* ControllerManager::PlayableAnimation(int bundle) const {
  // Resolves a bundle id to the animation it can play, or null when the id is unknown, its entry
  // is empty or the bundle is of another type. The pointer is borrowed: the component list keeps
  // ownership, so callers should use it at once and not store it.
  if (!m_global_params) return nullptr;
  const auto it = m_global_params->allComponentList.find(bundle);
  if (it == m_global_params->allComponentList.end() || !it->second) return nullptr;
  const Component* component = it->second.get();
  // The type tag is tested before the cast, and the cast still gives null if the object does not
  // match its tag.
  if (component->m_type == ComponentType::Animation) return dynamic_cast<const AnimationComponent*>(component);
  // A mesh bundle plays the last of the animations it carries.
  if (component->m_type != ComponentType::Mesh) return nullptr;
  const auto* mesh = dynamic_cast<const MeshComponent*>(component);
  // A mesh bundle without animations gives null, which PlayAnimation reports as not found. The
  // emptiness test must come first, because back() on an empty vector is undefined.
  return mesh && !mesh->m_animations.empty() ? mesh->m_animations.back().get() : nullptr;
}

// Shared body of the looping and the play-once key. The first value is a bundle id sent as a
// float, and it is rounded back to an integer before the lookup.
bool ControllerManager::PlayAnimation(const std::string& key, std::vector<float>& values, bool loop) {
  Instance* instance = TargetInstance(key);
  int id = 0;
  if (!instance || !HasParamValue(key, values)) return false;
  // A number that cannot be turned into an id and an id with nothing to play end the same way: a
  // log line and false, with the current playback untouched.
  const AnimationComponent* animation = RoundedParamInt(values[0], id) ? PlayableAnimation(id) : nullptr;
  if (!animation) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): find no animation id = {}", key, id);
    return false;
  }
  // The handle comes from the animation that was found, not from the id passed in, because for a
  // mesh bundle the id names the mesh while the handle belongs to the animation it carries.
  const int handle = animation->m_uuid;
  // An instance without an animator is no error: the UV flip-book below is still started with the
  // same handle, and the call returns true.
  if (instance->state->animator) instance->state->animator->PlayAnimation(handle, ANIMATION_LAYER_TYPE::Normal, loop);
  // The current scene is used without a check of its own; this relies on TargetInstance having
  // returned an instance above.
  auto& uv = m_current_scene->uv_animation_manager;
  uv.PlayAnimation(uv.FGetInstance(instance->entity), handle, loop);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): animation id = {}", key, handle);
  return true;
}

bool ControllerManager::ParamSetterPlayAnimation(const std::string& key, std::vector<float>& values) {
  return PlayAnimation(key, values, true);
}

bool ControllerManager::ParamSetterPlayAnimationOnce(const std::string& key, std::vector<float>& values) {
  return PlayAnimation(key, values, false);
}

// Applies one playback action to both the skeleton animator and the UV flip-books, so the two stay
// in the same state. The action is an index into the table below.
bool ControllerManager::ControlAnimation(const std::string& key, int action) {
  // Start, pause, stop and reset: the animator first, then the instance's UV flip-books.
  static const struct {
    // Each row pairs the two member functions of one action. The row order is fixed by the numbers
    // 0 to 3 that the four setters after this method pass; inserting or moving a row means
    // changing those numbers as well.
    void (AnimatorComponent::*animator)();
    bool (FUVAnimationManager::*uv)(FUVAnimationManager::Index);
  } kActions[] = {
      {&AnimatorComponent::StartAnimator, &FUVAnimationManager::StartAnimation},
      {&AnimatorComponent::PauseAnimator, &FUVAnimationManager::PauseAnimation},
      {&AnimatorComponent::StopAnimator, &FUVAnimationManager::StopAnimation},
      {&AnimatorComponent::ResetAnimator, &FUVAnimationManager::ResetAnimation},
  };
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  // The index is not checked, so it must be 0 to 3. For example, ParamSetterPauseAnimation passes
  // 1 and so reaches PauseAnimator and PauseAnimation.
  const auto& row = kActions[action];
  // The member pointer is applied to the raw pointer, since the standard smart pointers provide no
  // ->* operator.
  if (instance->state->animator) (instance->state->animator.get()->*row.animator)();
  auto& manager = m_current_scene->uv_animation_manager;
  (manager.*row.uv)(manager.FGetInstance(instance->entity));
  // The result of the UV call is dropped, so true means that a current instance was found, not
  // that something was playing on it.
  return true;
}

bool ControllerManager::ParamSetterStartAnimation(const std::string& key, std::vector<float>&) {
  return ControlAnimation(key, 0);
}

bool ControllerManager::ParamSetterPauseAnimation(const std::string& key, std::vector<float>&) {
  return ControlAnimation(key, 1);
}

bool ControllerManager::ParamSetterStopAnimation(const std::string& key, std::vector<float>&) {
  return ControlAnimation(key, 2);
}

bool ControllerManager::ParamSetterResetAnimation(const std::string& key, std::vector<float>&) {
  return ControlAnimation(key, 3);
}

// Common lookup for setters that work on the current instance's animator. Pass the values to have
// them checked by HasParamValue as well; pass null when the key needs no value or the setter
// checks the list itself. Null comes back for a missing instance, a refused value or a missing
// animator, so callers need a single test.
AnimatorComponent* ControllerManager::TargetAnimator(const std::string& key, const std::vector<float>* values) const {
  Instance* instance = TargetInstance(key);
  if (!instance || (values && !HasParamValue(key, *values))) return nullptr;
  if (!instance->state->animator) KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no animator", key);
  return instance->state->animator.get();
}

bool ControllerManager::ParamSetterAnimationTransitionTime(const std::string& key, std::vector<float>& values) {
  AnimatorComponent* animator = TargetAnimator(key, &values);
  if (!animator || !UsableNumbers(key.c_str(), values, 1)) return false;
  // Negative times become 0: -2 is stored as 0, while 0.3 stays 0.3. The limit is applied after
  // the number check, so an unusable number is refused and not turned into 0.
  const float seconds = values[0] > 0.0f ? values[0] : 0.0f;
  animator->SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE::Normal, seconds);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}):animation_transition_time = {}",
        "ParamSetterAnimationTransitionTime", seconds);
  return true;
}

bool ControllerManager::ParamSetterAnimationInternalLerp(const std::string& key, std::vector<float>& values) {
  AnimatorComponent* animator = TargetAnimator(key, &values);
  if (!animator) return false;
  // Flag may read the first value here because TargetAnimator was given the list and has already
  // checked it.
  animator->SetAnimationLayerInternalLerp(ANIMATION_LAYER_TYPE::Normal, Flag(values));
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, Flag(values));
  return true;
}

bool ControllerManager::ParamSetterAnimationHeadRotateWeights(const std::string& key, std::vector<float>& values) {
  AnimatorComponent* animator = TargetAnimator(key, nullptr);
  // This key takes a list of weights instead of one value, so the whole vector is checked and
  // handed over. The animator's own answer becomes the result, so it can still refuse a list that
  // passed the number check.
  return animator && UsableNumbers(key.c_str(), values) && animator->SetFaceProcessorRotationAnimationWeight(values);
}

bool ControllerManager::ParamSetterEnableAnimationTrack(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasParamValue(key, values)) return false;
  // Stored in the state of the current instance, so other instances keep their own setting.
  instance->state->enable_animation_track = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, instance->state->enable_animation_track);
  return true;
}

bool ControllerManager::ParamSetterEnableLoadChildAnimation(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  // Stored on the scene, unlike the track switch above, so it needs no current instance.
  scene->enable_load_child_animation = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, scene->enable_load_child_animation);
  return true;
}

bool ControllerManager::ParamSetterTriggerSwitch(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  // These two switch on above 0, not above 0.5.
  const bool on = values[0] > 0.0f;
  // The key decides which of the two scene switches is set. With the threshold at 0, a value of
  // 0.3 turns either of them on, where the keys read through Flag would take it as off.
  if (key == "can_invoke_trigger") scene->EnableTriggerSystem(on);
  else scene->EnableTriggerSkeletonAnimation(on);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, on);
  return true;
}

bool ControllerManager::ParamSetterAnimationPrint(const std::string& key, std::vector<float>&) {
  // The two camera dumps read the scene's clip mixer and work without a current instance. The
  // other dumps need an animator, so they are handled after this block.
  if (key == "Camera_Print" || key == "camera_clipmixer_Print") {
    SceneParams* scene = TargetScene(key);
    if (!scene || !scene->camera_clip_mixer) return false;
    const CameraClipMixer& mixer = *scene->camera_clip_mixer;
    if (key == "Camera_Print") {
      PrintCamera(mixer.camera_uid, 1);
      KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): camera_uid = {}", key, mixer.camera_uid);
    } else {
      KLOGI(LOG_MODULE_AVT, "PrintClipMixer clipmixer_uid_Perspective");
      PrintClipMixer(mixer.clipmixer_uid_Perspective, 1);
      KLOGI(LOG_MODULE_AVT, "PrintClipMixer clipmixer_uid_Orthographic");
      PrintClipMixer(mixer.clipmixer_uid_Orthographic, 1);
      KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
    }
    return true;
  }
  AnimatorComponent* animator = TargetAnimator(key, nullptr);
  if (!animator) return false;
  if (key == "animator_Print") {
    animator->PrintAnimator();
  } else if (key == "Bone_Print") {
    animator->PrintSkeletonTree();
  } else if (key == "BlendShape_Print") {
    animator->PrintBlendShapeTree();
  } else {
    // Reached by elimination for dynamicBone_Print. Another dump key routed to this handler would
    // land here too unless it gets a branch above.
    animator->PrintDynamicBone();
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
  }
  return true;
}

// ---- Dynamic bones ----

bool ControllerManager::ParamSetterEnableDynamicBone(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  // This is the scene-wide switch; ParamSetterSingleDynamicBone controls one mesh bundle of the
  // current instance.
  scene->enable_dynamicbone = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) value = {}", key, scene->enable_dynamicbone);
  return true;
}

// Shared body of the three mode keys, which differ only in the animator method passed as the last
// argument.
bool ControllerManager::SetDynamicBoneMode(const std::string& key, std::vector<float>& values,
                                           void (AnimatorComponent::*set)(int)) {
  AnimatorComponent* animator = TargetAnimator(key, &values);
  if (!animator) return false;
  // The animator receives only 0 or 1, whatever number came in: 0.49 gives 0, while 0.5 and 2 both
  // give 1.
  const int mode = FlagFromHalf(values) ? 1 : 0;
  (animator->*set)(mode);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): mode = {}", key, mode);
  return true;
}

bool ControllerManager::ParamSetterDynamicBoneTeleportMode(const std::string& key, std::vector<float>& values) {
  return SetDynamicBoneMode(key, values, &AnimatorComponent::SetDynamicBoneTeleportMode);
}

bool ControllerManager::ParamSetterDynamicBoneRootTranslateSpeedLimitMode(const std::string& key,
                                                                          std::vector<float>& values) {
  return SetDynamicBoneMode(key, values, &AnimatorComponent::SetDynamicBoneRootTranslateSpeedLimitMode);
}

bool ControllerManager::ParamSetterDynamicBoneRootRotateSpeedLimitMode(const std::string& key,
                                                                       std::vector<float>& values) {
  return SetDynamicBoneMode(key, values, &AnimatorComponent::SetDynamicBoneRootRotateSpeedLimitMode);
}

bool ControllerManager::ParamSetterDynamicBoneRefreshOrReset(const std::string& key, std::vector<float>&) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  // The key alone selects one of four actions, and the values are ignored. A key containing
  // _Delay_ passes false to the instance method, the others pass true.
  const bool delayed = key.find("_Delay_") != std::string::npos;
  // Compares the last seven characters. The length test comes first because size() is unsigned and
  // a shorter key would make the subtraction wrap. For dynamicBone_Delay_Refresh, 25 characters
  // long, the comparison starts at 18 and matches, so RefreshDynamicBone(false) is called.
  if (key.size() >= 7 && key.compare(key.size() - 7, 7, "Refresh") == 0) instance->RefreshDynamicBone(!delayed);
  else instance->ResetDynamicBone(!delayed);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
  return true;
}

bool ControllerManager::ParamSetterSingleDynamicBone(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  int id = 0;
  // The value is the handle of a mesh bundle. One that cannot be rounded to an integer fails the
  // call, while a valid number that matches no mesh is accepted below.
  if (!instance || !HasParamValue(key, values) || !RoundedParamInt(values[0], id)) return false;
  const std::shared_ptr<MeshComponentObject> object = instance->FindMeshComponentObjectByBundleHandle(id);
  // A mesh the instance lacks changes nothing, as the handle operation does.
  if (!object) return true;
  // The animator is addressed with the handle of the object that was found, and the key itself
  // supplies the on or off state. Without an animator the call still succeeds and changes nothing.
  if (instance->state->animator)
    instance->state->animator->SetDynamicBoneControl(instance->entity.getId(), object->GetHandle(),
                                                     DYNAMIC_BONE_CONTROL_TYPE::SingleBundle,
                                                     key == "enable_single_dynamicbone");
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) value = {}", key, id);
  return true;
}

// No scene or instance is looked up, so these keys succeed even when there is no current one.
// Returning true keeps callers that still send them from seeing a failure.
bool ControllerManager::ParamSetterNvCloth(const std::string& key, std::vector<float>& values) {
  if (key == "nvcloth_TeleportMode" || key == "nvcloth_Refresh") {
    // The logged number depends on the key alone, 2 for the refresh and 1 for the teleport mode;
    // the value passed in is not read.
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) value = {}", key, key == "nvcloth_Refresh" ? 2 : 1);
  } else if (key != "enable_nvcloth") {
    int id = 0;
    // The list may be empty because no HasParamValue check runs here; the log then shows 0.
    if (!values.empty()) RoundedParamInt(values[0], id);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) value = {}", key, id);
  }
  return true;
}

// ---- Camera animation of the current scene ----

bool ControllerManager::ParamSetterCameraAnimation(const std::string& key, std::vector<float>& values) {
  // One handler for all camera animation keys. It works on the current scene's clip mixer and
  // fails when the scene has none.
  SceneParams* scene = TargetScene(key);
  if (!scene || !scene->camera_clip_mixer) return false;
  CameraClipMixer& mixer = *scene->camera_clip_mixer;
  // The key can also arrive as a C-API name. The translated name chooses the branch below, while
  // the log lines print the key as it came.
  const std::string name = key.rfind("vk", 0) == 0 ? CameraCApiKey(key) : key;
  // These three need no value, so they are handled before the value check; placed after it, a call
  // with an empty list would be refused.
  if (name == "start_camera_animation" || name == "pause_camera_animation" || name == "reset_camera_animation") {
    if (name == "start_camera_animation") mixer.paused = false;
    else if (name == "pause_camera_animation") mixer.Pause();
    else mixer.Reset();
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
    return true;
  }
  if (!HasParamValue(key, values)) return false;
  const float v = values[0];
  if (name == "active_camera_animation") {
    mixer.enable = v > 0.5f;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, mixer.enable);
  } else if (name == "play_camera_animation" || name == "play_camera_animation_once") {
    int id = 0;
    if (!RoundedParamInt(v, id)) return false;
    // The second argument is 1 for the repeating key and 0 for the play-once key. The id goes
    // straight to the mixer without the PlayableAnimation lookup used for instances, so an unknown
    // id is not rejected here.
    mixer.PlayAnimation(id, name == "play_camera_animation" ? 1 : 0);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, id);
  } else if (name == "camera_animation_transition_time") {
    if (!UsableNumbers(key.c_str(), values, 1)) return false;
    // Same rule as for the instance transition time: negative seconds become 0.
    const float seconds = v > 0.0f ? v : 0.0f;
    mixer.SetLerpDurationTime(seconds);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, seconds);
  } else if (name == "camera_animation_internal_lerp") {
    // The setting is a float in the mixer's default parameters, hence 1 or 0 instead of a bool. It
    // follows the rule that takes 0.5 as on, unlike the other camera switches in this method,
    // which need more than 0.5.
    mixer.default_params.internalLerp = FlagFromHalf(values) ? 1.0f : 0.0f;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, mixer.default_params.internalLerp);
  } else if (name == "set_camera_animation_use_progress") {
    mixer.use_progress = v > 0.5f;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, mixer.use_progress);
  } else if (name == "set_camera_animation_progress") {
    if (!UsableNumbers(key.c_str(), values, 1)) return false;
    // Stored as given, with no clamping at this point.
    mixer.progress = v;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, v);
  } else if (name == "set_camera_animation_use_transition_progress") {
    mixer.use_lerp_progress = v > 0.5f;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, mixer.use_lerp_progress);
  } else {
    // The last branch serves set_camera_animation_transition_progress without comparing the name.
    // A new key registered for this handler needs its own branch above, otherwise its value would
    // overwrite lerp_progress.
    if (!UsableNumbers(key.c_str(), values, 1)) return false;
    mixer.lerp_progress = v;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, v);
  }
  return true;
}

std::string ControllerManager::CameraCApiKey(const std::string& capi) {
  // Built once on first use and never destroyed, so it stays usable during static destruction at
  // exit. Its entries must match the camera rows of the registration table that have a C-API name.
  static const auto& kNames = *new std::map<std::string, std::string>{
      {"vkEnableCameraAnimation", "active_camera_animation"},
      {"vkPlayCameraAnimation", "play_camera_animation"},
      {"vkPlayCameraAnimationOnce", "play_camera_animation_once"},
      {"vkStartCameraAnimation", "start_camera_animation"},
      {"vkPauseCameraAnimation", "pause_camera_animation"},
      {"vkResetCameraAnimation", "reset_camera_animation"},
      {"vkSetCameraAnimationTransitionTime", "camera_animation_transition_time"},
      {"vkEnableCameraAnimationInternalLerp", "camera_animation_internal_lerp"},
  };
  const auto it = kNames.find(capi);
  // An unknown name is returned unchanged. In ParamSetterCameraAnimation it would then match no
  // comparison and reach the final branch, so a new camera C-API row needs an entry here too.
  return it == kNames.end() ? capi : it->second;
}

// ---- Facepup and deformation ----

bool ControllerManager::ParamSetterFacepupMode(const std::string& key, std::vector<float>&) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  // Any key other than the enter key leaves the mode. The check above guarantees a current
  // instance, and the scene's instance_current is what gets passed on.
  if (key == "enter_facepup_mode") {
    EnterFacepupMode_Impl(m_current_scene->instance_current);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) enter_facepup_mode", key);
  } else {
    QuitFacepupMode_Impl(m_current_scene->instance_current);
  }
  return true;
}

bool ControllerManager::ParamSetterFacepup(const std::string& key, std::vector<float>& values) {
  if (!TargetInstance(key) || !HasParamValue(key, values)) return false;
  // The key carries more than its name: the text under "param" is parsed out of it and says what
  // to change, while the first value says by how much. The result of the implementation is
  // returned, so an unknown name can still fail.
  return SetInstanceFacepup_Impl(m_current_scene, m_current_scene->instance_current, KeyText(ParsedKey(key), "param"),
                                 values[0]);
}

bool ControllerManager::ParamSetterDeformation(const std::string& key, std::vector<float>& values) {
  if (!TargetInstance(key) || !HasParamValue(key, values)) return false;
  // Reads its target from the key in the same way as facepup, but the implementation takes only
  // the instance and not the scene.
  return SetInstanceDeformation_Impl(m_current_scene->instance_current, KeyText(ParsedKey(key), "param"), values[0]);
}

bool ControllerManager::ParamSetterEnableDeformation(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  // Switches deformation for the scene as a whole; this setter does not touch the amounts set
  // through the deformation key.
  scene->enable_deformation = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, scene->enable_deformation);
  return true;
}

}  // namespace Controller
