// Each frame's face tracking into the current scene's instances: which tracked face drives which
// instance, the checks on what the tracker reports, the blend between tracked and untracked poses
// in normal render mode, and the expression and head-rotation corrections.
#include <algorithm>
#include <cmath>

#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/face_result_processing.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr float kRadToDeg = 57.29578f;
// A gate wider than this on both sides counts as no gate. The margin below 180 is needed because
// the test in ReadTrackedFace is strict: limits of exactly -180 and 180 still pass it.
constexpr float kFullRange = 179.9f;
constexpr glm::vec4 kIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};

bool IsNormalMode(const SceneParams& scene) { return scene.render_mode == int32_t(Constants::RENDER_MODE::Normal); }

// The in-plane angle (degrees) of a rotation (x, y, z, w).
float RollDegrees(const std::vector<float>& q) {
  // Both arguments of atan2 scale with the square of the quaternion's length, so q need not be
  // normalised. For example (0, 0, 0.7071, 0.7071) gives atan2(1, 0), which is 90 degrees.
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  return std::atan2(2.0f * (x * y + z * w), x * x + w * w - y * y - z * z) * kRadToDeg;
}

bool OutsideRange(float value, glm::vec2 range) { return value < range.x || value > range.y; }

}  // namespace

void ControllerManager::ProcessFaceTracking() {
  if (m_controller_handle == 0 || !m_current_scene) return;
  SceneParams& scene = *m_current_scene;
  // Cleared even when the processor is off or has no result, so a track id cannot resolve to a
  // face index of an earlier frame. Entries are pairs of track id and face index, kept in face
  // order for the backward search in TrackedFaceIndex.
  m_face_track_map.clear();
  VkAIWrapper& ai = VkAIWrapper::Instance();
  if (scene.enable_face_processor) {
    if (const VKAI_FaceProcessorResult* result = ai.FaceProcessorGetResult()) {
      const int faces = VKAI_FaceProcessorGetNumFromResult(result);
      for (int i = 0; i < faces; ++i) m_face_track_map.emplace_back(VKAI_FaceProcessorGetTrackIdFromResult(result, i), i);
    }
  }
  for (const auto& [id, instance] : scene.instances)
    if (instance && instance->state) TakeFaceTracking(scene, *instance);
}

// The face index of a library-tracked instance this frame, or -1 for none.
int ControllerManager::TrackedFaceIndex(const Instance& instance) const {
  const Instance::State& state = *instance.state;
  // A track id of zero or more takes precedence over the face id. With track ids 7, 9, 7 this
  // frame, id 7 resolves to face 2 and id 5 to -1. A negative track id takes the face id as the
  // index, without a search.
  if (state.face_processor_track_id >= 0) {
    // A later face of the same track id wins.
    const auto it = std::find_if(m_face_track_map.rbegin(), m_face_track_map.rend(),
                                 [&](const auto& entry) { return entry.first == state.face_processor_track_id; });
    return it == m_face_track_map.rend() ? -1 : it->second;
  }
  return static_cast<int32_t>(state.face_processor_face_id);
}

void ControllerManager::ReadTrackedFace(const SceneParams& scene, Instance& instance) {
  Instance::State& state = *instance.state;
  const int face = scene.enable_face_processor ? TrackedFaceIndex(instance) : -1;
  if (face < 0) {
    state.face_tracked = 0;
    return;
  }
  const mat_s& orientation = state.input_transform_set ? state.input_transform : g_context.m_buf_mat;
  // The scratch is a member reused for one instance after another, so whatever is kept must be
  // copied into the state here. The field of view goes through a local, so a face refused below
  // leaves the stored one as it was.
  FaceReadScratch& s = m_face_read;
  int tracked = 0;
  float fov = state.face_capture_fov;
  VkAIWrapper::Instance().FaceProcessorGetResult(face, tracked, s.rotation, s.translation, s.expression, s.tongue,
                                                 s.eye_rotation, fov, orientation.flip_x, orientation.flip_y,
                                                 orientation.rotation_mode);
  // Set before the checks, so both early returns leave the instance untracked while its earlier
  // pose and expression stay in the state.
  state.face_tracked = 0;
  if (tracked <= 0) return;
  // A face outside the roll range is not taken at all: nothing of it reaches the state.
  const glm::vec2 gate = state.normal_mode_track_rot_z_range;
  // The length test has to come before RollDegrees, which reads four elements. A gate of -30 to 30
  // refuses a roll of 45 and takes one of exactly 30; outside normal render mode no roll is
  // refused.
  if (IsNormalMode(scene) && !(gate.x < -kFullRange && gate.y > kFullRange) && s.rotation.size() == 4 &&
      OutsideRange(RollDegrees(s.rotation), gate))
    return;
  state.face_tracked = tracked;
  state.tracked_expression.assign(s.expression.begin(), s.expression.end());
  state.face_tongue.assign(s.tongue.begin(), s.tongue.end());
  state.face_capture_fov = fov;
  // A vector of unexpected length is only logged: that part of the state keeps its former value,
  // and the face still counts as tracked.
  if (s.rotation.size() == 4)
    state.face_rotation = {s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]};
  else
    KLOGW(LOG_MODULE_AVT, "VKAI FaceProcessorGetResult: rotation size = {} is invalid", s.rotation.size());
  if (s.translation.size() == 3)
    state.face_translation = {s.translation[0], s.translation[1], s.translation[2]};
  else
    KLOGW(LOG_MODULE_AVT, "VKAI FaceProcessorGetResult: translation size = {} is invalid", s.translation.size());
  if (s.eye_rotation.size() == 4)
    state.eye_rotation = {s.eye_rotation[0], s.eye_rotation[1], s.eye_rotation[2], s.eye_rotation[3]};
  else
    KLOGW(LOG_MODULE_AVT, "VKAI FaceProcessorGetResult: eyes_rotation size = {} is invalid", s.eye_rotation.size());
  state.face_confidence = VkAIWrapper::Instance().FaceProcessorGetConfidenceScore(face);
}

void ControllerManager::TakeFaceTracking(SceneParams& scene, Instance& instance) {
  Instance::State& state = *instance.state;
  const uint32_t id = instance.entity.getId();
  // Type 3 loads the shared default record every frame, type 2 reads nothing here because its
  // values come in through the setter, and the other types ask the tracker. All of them then go
  // through the same blend and corrections.
  if (state.face_processor_type == 3)
    SetterFaceCaptureOuterPtr_Impl(instance, m_global_params->default_face_result);
  else if (state.face_processor_type != 2)
    ReadTrackedFace(scene, instance);

  TransitionSystem& transitions = scene.transition_system;
  const bool normal = IsNormalMode(scene);
  if (normal) {
    const TransitionCondition condition =
        state.face_tracked != 0 ? TransitionCondition::track : TransitionCondition::no_track;
    transitions.NewFrame(id);
    transitions.UpdateFaceCaptureTimestamp(id, condition);
    const glm::vec3 extra = state.face_capture_extra_rotation;
    const bool extra_active = std::fabs(extra.x) > 0.001f || std::fabs(extra.y) > 0.001f || std::fabs(extra.z) > 0.001f;
    const float confidence = state.face_confidence;
    if (state.face_tracked != 0) {
      transitions.UpdateTrackRotation(id, state.face_rotation, confidence);
      transitions.UpdateTrackTranslation(id, state.face_translation, confidence);
      transitions.UpdateTrackExpression(id, state.tracked_expression, confidence);
      transitions.UpdateTrackEyeRotation(id, state.eye_rotation, confidence);
      transitions.UpdateTrackTongue(id, state.face_tongue, confidence);
      // The extra rotation gets a sample of its own while the plain one is still updated above, so
      // GetRotation has current samples when the setting goes back to zero.
      if (extra_active) transitions.UpdateTrackRotationFix(id, QuaterionMul(state.face_rotation, extra), confidence);
    }
    const bool untracked = state.face_tracked == 0;
    const bool rotation = extra_active ? transitions.GetRotationFix(id, condition, state.face_rotation)
                                       : transitions.GetRotation(id, condition, state.face_rotation);
    // The neutral values here and below are stored only when the transition system returns false
    // and there is no face. With a face, a false result leaves the tracked value in place. The
    // fills zero the weights but keep the length of the lists.
    if (!rotation && untracked) state.face_rotation = kIdentityRotation;
    if (!transitions.GetTranslation(id, condition, state.face_translation) && untracked)
      state.face_translation = state.head_ref_translation;
    if (!transitions.GetExpression(id, condition, state.tracked_expression) && untracked)
      std::fill(state.tracked_expression.begin(), state.tracked_expression.end(), 0.0f);
    if (!transitions.GetEyeRotation(id, condition, state.eye_rotation) && untracked)
      state.eye_rotation = kIdentityRotation;
    if (!transitions.GetTongue(id, condition, state.face_tongue) && untracked)
      std::fill(state.face_tongue.begin(), state.face_tongue.end(), 0.0f);
  }

  // An instance that has just lost its face is still corrected while its expression or tongue
  // blends towards no_track. Without that, the blended values would skip the conversion and the
  // head offset as soon as the face is gone.
  if (state.face_tracked > 0 || transitions.IsInTransitExpression(id, TransitionCondition::no_track) ||
      transitions.IsInTransitTongue(id, TransitionCondition::no_track)) {
    state.bs_map.ToGeneralFacialExpression(state.tracked_expression, state.face_tongue);
    if (scene.enable_expression_postprocess) {
      if (scene.log_expression)
        KLOGI(LOG_MODULE_AVT, "face processor expr = {}", VectorToString<float>(state.tracked_expression));
      PostProcessExpression(state.tracked_expression, scene.expression_postprocess, state.age_level);
      if (scene.log_expression)
        KLOGI(LOG_MODULE_AVT, "face processor expr after postprocess = {}",
              VectorToString<float>(state.tracked_expression));
    }
    // Other render modes get the full range, so there the roll is not clamped and only
    // head_rot_delta acts.
    const glm::vec2 range = normal ? state.head_rot_z_range : glm::vec2(-180.0f, 180.0f);
    state.face_rotation = PostProcessFaceProcessorRotation(state.face_rotation, state.head_rot_delta, range);
  }
}

}  // namespace Controller
