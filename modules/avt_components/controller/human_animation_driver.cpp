// Each frame's body driving of the current scene's instances: a body pose from body tracking or
// from the scene's BVH input, retargeted onto the avatar's skeleton, lands in the instance state,
// where the skeleton update feeds it to the body-tracking animation layer.
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace Controller {

namespace {

// Both paths drive this one id, so an instance follows at most one body.
constexpr int kBodyIndex = 0;  // the tracked human, also the track id handed to the retargeter
// The BVH path passes this value to Process as it is; the body-tracking path only starts from it
// and hands on what HumanProcessorGet3DResult leaves there.
constexpr VKAI_SceneState kTrackedScene = 1;

// The state of an instance without a body: no pose, an identity matrix and exactly two gesture
// entries, both 0. The BVH path relies on those two zeros, since it passes gesture_types to
// Process without filling them itself.
void ResetBodyOutputs(Instance::State& state) {
  state.body_tracked = 0;
  state.body_pose_data.clear();
  state.gesture_types.assign(2, 0);
  state.human_matrix = glm::mat4(1.0f);
}

}  // namespace

// Goes over all instances of the scene, hidden ones included, because MainLoop calls this before
// it builds the render list. An instance with the driver switched off is skipped with its body
// state untouched.
void ControllerManager::ProcessHumanAnimationDriver() {
  if (m_controller_handle == 0 || !m_current_scene) return;
  SceneParams& scene = *m_current_scene;
  for (const auto& [id, instance] : scene.instances) {
    if (!instance || !instance->state) continue;
    Instance::State& state = *instance->state;
    if (!state.enable_human_anim_driver) continue;
    Rigging::Retargeter& retargeter = state.retargeter;
    // The outputs are cleared here so that the pose of an earlier frame does not keep driving the
    // avatar.
    if (!retargeter.Ready()) {
      ResetBodyOutputs(state);
      KLOGE(LOG_MODULE_AVT, "The rigging retargeter is not inited! Disable the human anim driver ability!");
      continue;
    }
    const bool changed = retargeter.UpdateConifig();
    int rotation = 0;
    bool mirror_a = false, mirror_b = false;
    VkAIWrapper::Instance().HumanProcessorGetRotationAndMirrorType(rotation, mirror_a, mirror_b);
    // Orientation is renewed each frame ahead of Process, which the two drive functions below
    // call.
    retargeter.SetRotationAndMirror(g_context.m_rotation_mode, rotation, mirror_a, mirror_b);
    instance->CreateBodyTrackLayer(changed);
    if (state.human_processor_type == 1)
      DriveBodyFromBVHInput(scene, *instance);
    else
      DriveBodyFromHumanProcessor(scene, *instance);
  }
}

// Reads the tracked body into the shared scratch, checks its shape and retargets it into the
// instance state. A result that fails a check is treated like a frame without a body.
void ControllerManager::DriveBodyFromHumanProcessor(SceneParams& scene, Instance& instance) {
  Instance::State& state = *instance.state;
  if (!scene.human_processor_is_open) {
    KLOGW(LOG_MODULE_AVT, "HumanProcessor is not enabled under human_processor_type(HumanProcessor)! Do nothing!");
    ResetBodyOutputs(state);
    return;
  }
  VkAIWrapper& ai = VkAIWrapper::Instance();
  // The flag belongs to the scene, so with several driven instances only the first one to get here
  // sends the field of view.
  if (!scene.human_processor_fov_sent) {
    scene.human_processor_fov_sent = true;
    ai.HumanProcessorSetFov(scene.render_fov);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::--- set render fov when first frame: {}", scene.render_fov);
  }
  // The scratch is a member shared by all instances and both drive functions; each list is
  // refilled before use so nothing of the previous instance leaks in.
  BodyReadScratch& s = m_body_read;
  VKAI_SceneState scene_state = kTrackedScene;
  s.joints.clear();
  s.foot_contacts.assign(4, 0);
  ai.HumanProcessorGet3DResult(kBodyIndex, state.body_tracked, scene_state, s.joints, state.gesture_types,
                               s.foot_contacts);
  // Each failed check sets body_tracked to 0, which sends the frame into the reset branch below
  // instead of into Process with lists of the wrong size.
  if (state.body_tracked > 0) {
    if (state.gesture_types.size() < 2) {
      KLOGW(LOG_MODULE_AVT, "VKAI HumanProcessorGet3DResult: gesture_type size = {} is invalid",
            state.gesture_types.size());
      state.body_tracked = 0;
    }
    if (s.joints.empty()) {
      KLOGW(LOG_MODULE_AVT, "VKAI HumanProcessorGet3DResult: internal_global_rts is empty.");
      state.body_tracked = 0;
    }
    if (s.foot_contacts.size() != 4) {
      KLOGW(LOG_MODULE_AVT, "VKAI HumanProcessorGet3DResult: foot_contacts size = {} is invalid",
            s.foot_contacts.size());
      state.body_tracked = 0;
    }
  }
  s.track_ids.clear();
  Rigging::Retargeter& retargeter = state.retargeter;
  if (state.body_tracked <= 0) {
    ResetBodyOutputs(state);
  } else {
    s.track_ids.push_back(kBodyIndex);
    retargeter.Process(scene_state, kBodyIndex, s.joints, state.gesture_types, s.foot_contacts);
    retargeter.GetResultTargetLocalTransformArray(state.body_pose_data);
    state.human_matrix = glm::mat4(1.0f);
  }
  // Called with or without a body: the list is {0} when one was retargeted and empty otherwise.
  retargeter.CheckValidTrackIds(s.track_ids);
}

// The counterpart of DriveBodyFromHumanProcessor with joints from the scene's BVH input; foot
// contacts are four zeros here.
void ControllerManager::DriveBodyFromBVHInput(SceneParams& scene, Instance& instance) {
  Instance::State& state = *instance.state;
  Rigging::BVHInputProcessor& bvh = scene.bvh_input_processor;
  if (!bvh.enabled) {
    KLOGW(LOG_MODULE_AVT, "RiggingBVHInputProcessor hasn't been enabled! Do nothing!");
    ResetBodyOutputs(state);
    return;
  }
  if (!bvh.source_skeleton || !bvh.source_mapping_ready || !bvh.internal_skeleton) {
    KLOGW(LOG_MODULE_AVT,
          "RiggingBVHInputProcessor hasn't been configed(Set bvh header and retarget mapping)! Do nothing!");
    ResetBodyOutputs(state);
    return;
  }
  BodyReadScratch& s = m_body_read;
  s.joints.clear();
  s.foot_contacts.assign(4, 0);
  s.track_ids.clear();
  // Resetting first makes an empty BVH result count as no body, and gives Process its two zero
  // gestures.
  ResetBodyOutputs(state);
  bvh.GetResults(s.joints);
  Rigging::Retargeter& retargeter = state.retargeter;
  if (!s.joints.empty()) {
    state.body_tracked = 1;
    s.track_ids.push_back(kBodyIndex);
    retargeter.Process(kTrackedScene, kBodyIndex, s.joints, state.gesture_types, s.foot_contacts);
    retargeter.GetResultTargetLocalTransformArray(state.body_pose_data);
  }
  retargeter.CheckValidTrackIds(s.track_ids);
}

}  // namespace Controller
