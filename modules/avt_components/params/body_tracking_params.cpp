// Parameters and operations of body tracking: whether a scene asks for body tracking or hand
// detection, which 3D body type, where an instance's body motion comes from, its retargeter's
// settings, the scene's BVH input and the transition times of the tracking-driven layers.
#include <algorithm>
#include <cmath>

#include "core/api/kelo_ai_types.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/body_tracking.h"
#include "modules/avt_components/params/param_values.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {

namespace {


constexpr uint64_t kHandGestureBit = uint64_t{1} << 3;
constexpr uint64_t kSelfieBit = uint64_t{1} << 33;
constexpr uint64_t kDanceBit = uint64_t{1} << 34;

uint64_t WithBit(uint64_t mask, uint64_t bit, bool on) { return on ? mask | bit : mask & ~bit; }

float NotNegative(float t) { return t < 0.0f ? 0.0f : t; }

// Applies one setting to the instance's retargeter; true when it reached the library retargeter.
template <typename Set>
bool Retarget(const std::shared_ptr<Instance>& instance, Set&& set) {
  if (!instance || !instance->state) return false;
  Rigging::Retargeter& retargeter = instance->state->retargeter;
  set(retargeter);
  return retargeter.Ready();
}

// The instance a handle names, or null.
std::shared_ptr<Instance> InstanceOf(const ControllerManager& controller, unsigned int handle) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!controller.QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return nullptr;
  return instance;
}

// The scene a scene handle names, or null.
std::shared_ptr<SceneParams> SceneOf(const ControllerManager& controller, unsigned int handle) {
  std::shared_ptr<SceneParams> scene;
  if (!controller.QuerySceneBySceneHandle(scene, handle)) return nullptr;
  return scene;
}

}  // namespace

bool EnableHumanProcessor_Impl(std::shared_ptr<SceneParams> scene, bool enable) {
  if (!scene) return false;
  scene->human_processor_is_open = enable;
  scene->camera_dirty = true;
  if (enable) {
    scene->human_processor_fov_sent = false;
    scene->human_ai_type = (scene->human_ai_type & ~(kSelfieBit | kDanceBit)) | kDanceBit;
    for (const auto& [handle, instance] : scene->instances)
      if (instance && instance->state) instance->state->appearance_dirty = true;
    return true;
  }
  for (const auto& [handle, instance] : scene->instances) {
    if (!instance || !instance->state) continue;
    Instance::State& state = *instance->state;
    state.appearance_dirty = true;
    state.body_tracked = 0;
    state.body_pose_data.clear();
    state.human_matrix = glm::mat4(1.0f);
    state.gesture_types.assign(2, 0);
    if (state.animator) state.animator->ResetTransitionSystem(ANIMATION_LAYER_TYPE::HumanProcessor);
  }
  scene->human_ai_type &= ~(kSelfieBit | kDanceBit);
  return true;
}

bool SetInstanceHumanProcessorType_Impl(std::shared_ptr<Instance> instance, int type) {
  if (!instance || !instance->state) return false;
  if (type == 0 || type == 1)
    instance->state->human_processor_type = static_cast<uint32_t>(type);
  else
    KLOGW(LOG_MODULE_AVT, "{}: Unsupported human_processor_type: {}, nothing happend!",
          "SetInstanceHumanProcessorType_Impl", type);
  return true;
}

bool SetInstanceRiggingRetargeterFollowMode_Impl(std::shared_ptr<Instance> instance, int mode) {
  if (!instance || !instance->state) return false;
  if (static_cast<unsigned>(mode) >= static_cast<unsigned>(VKAIHUMAN_FOLLOW_MODE_COUNT)) {
    KLOGW(LOG_MODULE_AVT, "{}: Unsupported follow_mode: {}", "SetInstanceRiggingRetargeterFollowMode_Impl", mode);
    return false;
  }
  instance->state->retargeter.SetTargetFollowMode(mode);
  return true;
}

bool SetInstanceRiggingRetargeterBonemap_Impl(std::shared_ptr<Instance> instance, const std::vector<char>& bytes,
                                              unsigned long hash_code) {
  if (!instance || !instance->state) return false;
  instance->state->retargeter.SetTargetBonemap(std::string(bytes.begin(), bytes.end()), hash_code);
  return true;
}

bool SetInstanceEnableHumanAnimDriver_Impl(std::shared_ptr<Instance> instance, bool enable) {
  if (!instance || !instance->state) return false;
  instance->state->enable_human_anim_driver = enable;
  return true;
}

bool SetInstanceRiggingRetargeterFixModeTransScale_Impl(std::shared_ptr<Instance> instance, float x, float y, float z) {
  if (!UsableNumbers(kelo::OperationName("vkSetInstanceRiggingRetargeterAvatarFixModeTransScale",
                                         "SetInstanceRiggingRetargeterFixModeTransScale"),
                     {x, y, z}))
    return false;
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetTargetFixModeTransScale(x, y, z); });
}

bool SetInstanceRiggingRetargeterTwistInfo_Impl(std::shared_ptr<Instance> instance, const std::vector<char>& twist_info) {
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetTargetTwistInfo(twist_info); });
}

bool SetInstanceRiggingRetargeterMapping_Impl(std::shared_ptr<Instance> instance, const std::vector<char>& mapping_data) {
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetRetargetMapping(mapping_data); });
}

bool SetInstanceRiggingRetargeterUseCollision_Impl(std::shared_ptr<Instance> instance, bool use) {
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetTargetUseCollision(use); });
}

bool SetInstanceRiggingRetargeterCollisionConfig_Impl(std::shared_ptr<Instance> instance,
                                                      const std::vector<char>& collision_config) {
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetTargetCollisionConfig(collision_config); });
}

bool SetInstanceRiggingRetargeterUseEulerLimits_Impl(std::shared_ptr<Instance> instance, bool use) {
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetTargetUseEulerLimits(use); });
}

bool SetInstanceRiggingRetargeterEulerLimitConfig_Impl(std::shared_ptr<Instance> instance,
                                                       const std::vector<char>& euler_limit_config) {
  return Retarget(instance, [&](Rigging::Retargeter& r) { r.SetTargetEulerLimitConfig(euler_limit_config); });
}

bool EnableRiggingBVHInputProcessor_Impl(std::shared_ptr<SceneParams> scene, bool enable) {
  if (!scene) return false;
  scene->bvh_input_processor.enabled = enable;
  return true;
}

bool SetRiggingBVHInputProcessorBVHHeader_Impl(std::shared_ptr<SceneParams> scene, const std::vector<char>& bvh_header) {
  return scene && scene->bvh_input_processor.SetSourceSkeleton(bvh_header);
}

bool SetRiggingBVHInputProcessorRetargetMapping_Impl(std::shared_ptr<SceneParams> scene,
                                                     const std::vector<char>& retarget_mapping) {
  return scene && scene->bvh_input_processor.SetSourceRetargetMapping(retarget_mapping);
}

bool FeedRiggingBVHInputProcessorMotionFrame_Impl(std::shared_ptr<SceneParams> scene,
                                                  const std::vector<float>& motion_frame) {
  return scene &&
         UsableNumbers(kelo::OperationName("vkRiggingBVHInputProcessorFeedMotionFrame",
                                           "FeedRiggingBVHInputProcessorMotionFrame"),
                       motion_frame) &&
         scene->bvh_input_processor.FeedMotionFrame(motion_frame);
}

void ControllerManager::RegisterBodyTrackingParams() {
  using M = ControllerManager;
  const std::pair<const char*, FloatSetter> script_rows[] = {
      {"enable_human_anim_driver", &M::ParamSetterEnableHumanAnimDriver},
      {"enable_bvhinput_processor", &M::ParamSetterEnableRiggingBVHInputProcessor},
      {"enable_human_processor", &M::ParamSetterEnableHumanProcessor},
      {"human_3d_track_dde_rotation_weight", &M::ParamSetterHuman3DTrackDDERotationWeight},
      {"human_3d_track_set_scene", &M::ParamSetterHumanProcessorSet3DScene},
      {"anim_transition_max_time_gesture_track", &M::ParamSetterAnimTransitionMaxTimeGestureTrack},
      {"anim_transition_max_time_human_3d_track", &M::ParamSetterAnimTransitionMaxTimeHuman3DTrack},
      {"anim_transition_max_time_face_track", &M::ParamSetterAnimTransitionMaxTimeFaceTrack},
      {"set_human_processor_type", &M::ParamSetterSetHumanProcessorType},
      {"feed_rigging_bvhinput_motion_data", &M::ParamSetterRiggingBVHInputProcessorMotionFrame},
      {"set_rigging_retargeter_avatar_follow_mode", &M::ParamSetterSetRiggingRetargeterAvatarFollowMode},
      {"set_rigging_retargeter_avatar_fix_mode_trans_scale", &M::ParamSetterSetRiggingRetargeterAvatarFixModeTransScale},
      {"enable_hand_detector", &M::ParamSetterEnableHandDetector},
  };
  for (const auto& [key, handler] : script_rows) m_param_setters[key] = handler;
  m_capi_setters["vkEnableHumanProcessor"] = &M::ParamSetterEnableHumanProcessor;
  m_capi_setters["vkHumanProcessorSet3DScene"] = &M::ParamSetterHumanProcessorSet3DScene;
  m_capi_setters["vkEnableHandDetetor"] = &M::ParamSetterEnableHandDetector;
  m_string_setters["set_rigging_bvhinput_bvh_header"] = &M::ParamSetterRiggingBVHInputProcessorBVHHeader;
  m_string_setters["set_rigging_bvhinput_retarget_mapping"] = &M::ParamSetterRiggingBVHInputProcessorRetargetMapping;
}

bool ControllerManager::ParamSetterRiggingBVHInputProcessorBVHHeader(const std::string& key, std::string value) {
  SceneParams* scene = TargetScene(key);
  if (!scene) return false;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
  return scene->bvh_input_processor.SetSourceSkeleton(std::vector<char>(value.begin(), value.end()));
}

bool ControllerManager::ParamSetterRiggingBVHInputProcessorRetargetMapping(const std::string& key,
                                                                          std::string value) {
  SceneParams* scene = TargetScene(key);
  if (!scene) return false;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
  return scene->bvh_input_processor.SetSourceRetargetMapping(std::vector<char>(value.begin(), value.end()));
}

bool ControllerManager::ParamSetterEnableHumanAnimDriver(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state) return false;
  state->enable_human_anim_driver = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->enable_human_anim_driver = {}", key,
        state->enable_human_anim_driver);
  return true;
}

bool ControllerManager::ParamSetterEnableRiggingBVHInputProcessor(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  scene->bvh_input_processor.enabled = ParamFlag(values);
  return true;
}

bool ControllerManager::ParamSetterEnableHumanProcessor(const std::string& key, std::vector<float>& values) {
  if (!TargetScene(key) || !HasParamValue(key, values)) return false;
  EnableHumanProcessor_Impl(m_current_scene, ParamFlag(values));
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->human_processor_is_open = {}", key,
        m_current_scene->human_processor_is_open);
  return true;
}

bool ControllerManager::ParamSetterHuman3DTrackDDERotationWeight(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !state->animator || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->animator->SetHumanFaceProcessorWeight(values[0]);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->human_3d_track_dde_rotation_weight = {}",
        key, values[0]);
  return true;
}

bool ControllerManager::ParamSetterHumanProcessorSet3DScene(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  if (!scene->human_processor_is_open) return true;
  const float v = values[0];
  if (!(std::fabs(v) < 2147483648.0f)) return false;
  const int n = static_cast<int>(v);
  scene->human_ai_type = (scene->human_ai_type & ~(kSelfieBit | kDanceBit)) | (n == 0 ? kSelfieBit : kDanceBit);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) value = {}", key, n);
  return true;
}

bool ControllerManager::ParamSetterAnimTransitionMaxTimeGestureTrack(const std::string& key,
                                                                     std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !state->animator) return false;
  const float t = NotNegative(values[0]);
  AnimatorComponent& animator = *state->animator;
  animator.SetTransitionSystemMaxTransitionTime(ANIMATION_LAYER_TYPE::GestureLeft, t);
  animator.SetTransitionSystemMaxTransitionTime(ANIMATION_LAYER_TYPE::GestureRight, t);
  animator.SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE::GestureLeft, t);
  animator.SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE::GestureRight, t);
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "ParamSetterAnimTransitionMaxTimeGestureTrack", t);
  return true;
}

bool ControllerManager::ParamSetterAnimTransitionMaxTimeHuman3DTrack(const std::string& key,
                                                                     std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !state->animator) return false;
  const float t = NotNegative(values[0]);
  state->animator->SetTransitionSystemMaxTransitionTime(ANIMATION_LAYER_TYPE::HumanProcessor, t);
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "ParamSetterAnimTransitionMaxTimeHuman3DTrack", t);
  return true;
}

bool ControllerManager::ParamSetterAnimTransitionMaxTimeFaceTrack(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !state->animator) return false;
  const float t = NotNegative(values[0]);
  state->animator->SetHumanFaceProcessorMaxTransitionTime(t);
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "ParamSetterAnimTransitionMaxTimeFaceTrack", t);
  return true;
}

bool ControllerManager::ParamSetterSetHumanProcessorType(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  int n = 0;
  if (!instance || !RoundedFirstParam(key, values, n)) return false;
  SetInstanceHumanProcessorType_Impl(m_current_scene->instance_current, n);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} -> {}", key, values[0],
        instance->state->human_processor_type);
  return true;
}

bool ControllerManager::ParamSetterRiggingBVHInputProcessorMotionFrame(const std::string& key,
                                                                      std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  return scene && UsableNumbers(key.c_str(), values) && scene->bvh_input_processor.FeedMotionFrame(values);
}

bool ControllerManager::ParamSetterSetRiggingRetargeterAvatarFollowMode(const std::string& key,
                                                                       std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  int n = 0;
  if (!instance || !RoundedFirstParam(key, values, n)) return false;
  const bool taken = SetInstanceRiggingRetargeterFollowMode_Impl(m_current_scene->instance_current, n);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {}", key, values[0]);
  return taken && instance->state->retargeter.Ready();
}

bool ControllerManager::ParamSetterSetRiggingRetargeterAvatarFixModeTransScale(const std::string& key,
                                                                              std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  if (values.size() != 3) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value must be of size 3! Nothing happened!", key);
    return false;
  }
  if (!UsableNumbers(key.c_str(), values)) return false;
  instance->state->retargeter.SetTargetFixModeTransScale(values[0], values[1], values[2]);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {}, {}, {}", key, values[0], values[1], values[2]);
  return instance->state->retargeter.Ready();
}

bool ControllerManager::ParamSetterEnableHandDetector(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  const bool on = ParamFlag(values);
  scene->enable_hand_detector = on;
  scene->hand_ai_type = WithBit(scene->hand_ai_type, kHandGestureBit, on);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, on);
  return true;
}

// ---- Operations by handle ----

// Each resolves its handle and does its work through the step of the same name above; a retargeter
// setting reports whether it reached the library retargeter.

// The instance's retargeter when the handle names an instance.
Rigging::Retargeter* ControllerManager::InstanceRetargeter(unsigned int handle) const {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  return instance && instance->state ? &instance->state->retargeter : nullptr;
}

bool ControllerManager::SetInstanceEnableHumanAnimDriver(unsigned int handle, bool enable) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  SetInstanceEnableHumanAnimDriver_Impl(instance, enable);
  KLOGI(LOG_MODULE_AVT, "{}: {}", "SetInstanceEnableHumanAnimDriver", enable);
  return true;
}

bool ControllerManager::SetInstanceHumanProcessorType(unsigned int handle, int type) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  SetInstanceHumanProcessorType_Impl(instance, type);
  KLOGI(LOG_MODULE_AVT, "{}: {} -> {}", "SetInstanceHumanProcessorType", type, instance->state->human_processor_type);
  return true;
}

bool ControllerManager::SetInstanceRiggingRetargeterFollowMode(unsigned int handle, int follow_mode) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool taken = SetInstanceRiggingRetargeterFollowMode_Impl(instance, follow_mode);
  KLOGI(LOG_MODULE_AVT, "{}: {}", "SetInstanceRiggingRetargeterFollowMode", follow_mode);
  return taken && instance->state->retargeter.Ready();
}

bool ControllerManager::SetInstanceRiggingRetargeterFixModeTransScale(unsigned int handle, float x, float y, float z) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterFixModeTransScale_Impl(instance, x, y, z);
  KLOGI(LOG_MODULE_AVT, "{}: {}, {}, {}", "SetInstanceRiggingRetargeterFixModeTransScale", x, y, z);
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterTwistInfo(unsigned int handle, const std::vector<char>& twist_info) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterTwistInfo_Impl(instance, twist_info);
  KLOGI(LOG_MODULE_AVT, "{}", "SetInstanceRiggingRetargeterTwistInfo");
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterBonemap(unsigned int handle, const std::vector<char>& bonemap_data,
                                                            unsigned long bonemap_hashcode) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  SetInstanceRiggingRetargeterBonemap_Impl(instance, bonemap_data, bonemap_hashcode);
  KLOGI(LOG_MODULE_AVT, "{}: bonemap_data'size({}) bonemap_hashcode({})", "SetInstanceRiggingRetargeterBonemap",
        bonemap_data.size(), bonemap_hashcode);
  return instance->state->retargeter.Ready();
}

bool ControllerManager::SetInstanceRiggingRetargeterMapping(unsigned int handle, const std::vector<char>& mapping_data) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterMapping_Impl(instance, mapping_data);
  KLOGI(LOG_MODULE_AVT, "{}: mapping_data' size {}", "SetInstanceRiggingRetargeterMapping", mapping_data.size());
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterUseCollision(unsigned int handle, bool use) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterUseCollision_Impl(instance, use);
  KLOGI(LOG_MODULE_AVT, "{}: {}", "SetInstanceRiggingRetargeterUseCollision", use);
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterCollisionConfig(unsigned int handle,
                                                                    const std::vector<char>& collision_config) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterCollisionConfig_Impl(instance, collision_config);
  KLOGI(LOG_MODULE_AVT, "{}: collision_config' size {}", "SetInstanceRiggingRetargeterCollisionConfig",
        collision_config.size());
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterUseEulerLimits(unsigned int handle, bool use) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterUseEulerLimits_Impl(instance, use);
  KLOGI(LOG_MODULE_AVT, "{}: {}", "SetInstanceRiggingRetargeterUseEulerLimits", use);
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterEulerLimitConfig(unsigned int handle,
                                                                     const std::vector<char>& euler_limit_config) {
  const std::shared_ptr<Instance> instance = InstanceOf(*this, handle);
  if (!instance) return false;
  const bool applied = SetInstanceRiggingRetargeterEulerLimitConfig_Impl(instance, euler_limit_config);
  KLOGI(LOG_MODULE_AVT, "{}: euler_limit_config' size {}", "SetInstanceRiggingRetargeterEulerLimitConfig",
        euler_limit_config.size());
  return applied;
}

bool ControllerManager::SetInstanceRiggingRetargeterFinalMirrorType(unsigned int handle, int final_mirror_type) {
  Rigging::Retargeter* retargeter = InstanceRetargeter(handle);
  if (!retargeter) return false;
  retargeter->SetTargetFinalMirror(final_mirror_type);
  KLOGI(LOG_MODULE_AVT, "{}: final_mirror_type {}", "SetInstanceRiggingRetargeterFinalMirrorType", final_mirror_type);
  return true;
}

bool ControllerManager::EnableRiggingBVHInputProcessor(unsigned int handle, bool enable) {
  return EnableRiggingBVHInputProcessor_Impl(SceneOf(*this, handle), enable);
}

bool ControllerManager::SetRiggingBVHInputProcessorConfig(unsigned int handle, const std::vector<char>& bvh_header,
                                                          const std::vector<char>& retarget_mapping) {
  const std::shared_ptr<SceneParams> scene = SceneOf(*this, handle);
  if (!scene) return false;
  // Both, in this order: the mapping applies to the skeleton the header made, or to the previous
  // one when the header is refused.
  const bool header = SetRiggingBVHInputProcessorBVHHeader_Impl(scene, bvh_header);
  const bool mapping = SetRiggingBVHInputProcessorRetargetMapping_Impl(scene, retarget_mapping);
  return header && mapping;
}

bool ControllerManager::FeedRiggingBVHInputProcessorMotionFrame(unsigned int handle,
                                                                const std::vector<float>& motion_frame) {
  return FeedRiggingBVHInputProcessorMotionFrame_Impl(SceneOf(*this, handle), motion_frame);
}

}  // namespace Controller
