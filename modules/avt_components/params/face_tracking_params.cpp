// Parameters that decide how face tracking drives a scene's instances: the face data source and
// face choice, corrections and limits of the tracked head and eyes, eye-follow, head scale by
// distance, expression blending and the orientation the results are read in. They store values;
// the frame's face intake and the instance update read them.
#include <algorithm>
#include <cstring>

#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/face_processor_result.h"
#include "modules/avt_components/controller/face_result_processing.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/face_tracking.h"
#include "modules/avt_components/params/param_values.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace Controller {

namespace {


// Bits 20 and 21 of face_ai_type, together 3145728, are set and cleared as a pair by
// enable_face_processor. The 64-bit type matters for the inverse: an inverted 32-bit unsigned mask
// would widen with zeros and clear the upper half of a 64-bit field.
constexpr uint64_t kFaceCaptureBits = (uint64_t{1} << 20) | (uint64_t{1} << 21);
// Bit 27 lies outside the capture bits, so face identification and face capture are switched
// without disturbing each other.
constexpr uint64_t kFaceIdBit = uint64_t{1} << 27;
constexpr float kRotationLimit = 20.0f;

// 35 becomes 20, -50 becomes -20 and 7.5 stays. With this nesting a NaN would come out as -20, so
// the setters run UsableNumbers on the list before they clamp.
float ClampTo20(float v) { return std::max(-kRotationLimit, std::min(v, kRotationLimit)); }

// Changes the caller's list in place: {5} becomes {5, 0, 0} and an empty list becomes three zeros.
// Longer lists are not cut, so later code still sees the extra values.
void PadTo3(std::vector<float>& values) {
  if (values.size() < 3) values.resize(3, 0.0f);
}

// 2 and 3 select the outside and default records; every other value the face tracker.
int FaceSource(int requested) { return requested == 2 || requested == 3 ? requested : 1; }

// Lower bound always, upper bound when a second value came.
void SetRange(glm::vec2& range, const std::vector<float>& values) {
  // {-200, 200} is stored as [-180, 180], while {-30} sets the lower bound to -30 and leaves the
  // upper one as it was. The first value is read without a size test, so the list must not be
  // empty; both callers get that from TargetState.
  range.x = std::max(values[0], -180.0f);
  if (values.size() >= 2) range.y = std::min(values[1], 180.0f);
}

// flip x, flip y and rotation mode, each rounded; false when one cannot be.
bool Orientation(const std::string& key, std::vector<float>& values, mat_s& out) {
  // Missing values count as 0, so {1} means flip x, no flip y and rotation mode 0, and an empty
  // list means all zeros.
  PadTo3(values);
  int flip_x = 0, flip_y = 0, rotation = 0;
  // All three are converted into locals before the matrix is touched, so a refused list leaves the
  // old orientation whole.
  if (!RoundedParamInt(values[0], flip_x) || !RoundedParamInt(values[1], flip_y) || !RoundedParamInt(values[2], rotation)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is no orientation", key,
          VectorToString<float>(values));
    return false;
  }
  out.SetInputMatrix(flip_x, flip_y, rotation);
  return true;
}

}  // namespace

// An unknown type is not an error: 7 is stored as 1 and the result is still true. Only a missing
// instance or missing state gives false.
bool SetInstanceFaceProcessorType_Impl(std::shared_ptr<Instance> instance, int type) {
  if (!instance || !instance->state) return false;
  instance->state->face_processor_type = FaceSource(type);
  return true;
}

// Fills three lookup tables: script keys and C API names lead to handlers taking a float list, and
// the pointer table to a handler taking bytes. Each handler receives the key it was called by, so
// one handler can serve several names and still log the right one.
void ControllerManager::RegisterFaceTrackingParams() {
  using M = ControllerManager;
  // The keys are matched as spelled here, including "fouce"; correcting the spelling would cut off
  // the scripts that use it. The three filter size keys share one handler.
  const std::pair<const char*, FloatSetter> script_rows[] = {
      {"enable_fouce_eye_to_camera", &M::ParamSetterEnableFouceEyeToCamera},
      {"fouce_eye_to_camera_height_adjust", &M::ParamSetterFouceEyeToCameraHeightAdjust},
      {"fouce_eye_to_camera_distance_adjust", &M::ParamSetterFoceEyeToCameraDistanceAdjust},
      {"fouce_eye_to_camera_weight", &M::ParamSetterFoceEyeToCameraWeight},
      {"enable_expression_postprocess", &M::ParamSetterEnableExpressionPostprocess},
      {"log_expression", &M::ParamSetterLogExpression},
      {"expression_weight0", &M::ParamSetterExpressionWeight0},
      {"expression_weight1", &M::ParamSetterExpressionWeight1},
      {"blend_expression", &M::ParamSetterBlendExpression},
      {"enable_expression_blend", &M::ParamSetterEnableExpressionBlend},
      {"enable_face_processor", &M::ParamSetterEnableFaceProcessor},
      {"enable_face_id", &M::ParamSetterEnableFaceId},
      {"set_face_processor_type", &M::ParamSetterSetFaceProcessorType},
      {"use_face_capture_outer", &M::ParamSetterUseFaceCaptureOuter},
      {"set_face_processor_face_id", &M::ParamSetterSetFaceProcessorFaceId},
      {"set_face_processor_track_id", &M::ParamSetterSetFaceProcessorTrackId},
      {"reset_face_processor_filter", &M::ParamSetterResetFaceProcessorFilter},
      {"face_processor_rotation_filter_size", &M::ParamSetterFaceProcessorFilterSize},
      {"face_processor_translation_filter_size", &M::ParamSetterFaceProcessorFilterSize},
      {"face_processor_eye_rotation_filter_size", &M::ParamSetterFaceProcessorFilterSize},
      {"head_ref_translation_follow_face_processor", &M::ParamSetterHeadRefTranslationFollowFaceProcessor},
      {"head_scale_sensitivity_follow_face_processor", &M::ParamSetterHeadScaleSensitivityFollowFaceProcessor},
      {"head_scale_range_follow_face_processor", &M::ParamSetterHeadScaleRangeFollowFaceProcessor},
      {"enable_face_processor_rotate_head", &M::ParamSetterEnableFaceProcessorRotateHead},
      {"enable_rotation_by_center_face_processor", &M::ParamSetterEnableRotationByCenterFaceProcessor},
      {"head_rot_delta_x", &M::ParamSetterHeadRotDeltaX},
      {"eye_rot_delta_x", &M::ParamSetterEyeRotDeltaX},
      {"head_rot_delta_xyz", &M::ParamSetterHeadRotDeltaXYZ},
      {"eye_rot_delta_xyz", &M::ParamSetterEyeRotDeltaXYZ},
      {"head_rot_z_range", &M::ParamSetterHeadRotZRange},
      {"normal_mode_track_rot_z_range", &M::ParamSetterNormalModeTrackRotZRange},
      {"face_processor_extra_rotation", &M::ParamSetterFaceProcessorExtraRotation},
      {"vkai_align_input_camera_matrix", &M::ParamSetterVKAIAlignInputCameraMatrix},
      {"vkai_input_camera_matrix", &M::ParamSetterVKAIInputCameraMatrix},
      {"input_camera_buffer_matrix", &M::ParamSetterInputCameraBufferMatrix},
      {"reset_head", &M::ParamSetterResetHead},
  };
  // Assignment through the index operator means a key registered earlier is replaced, not kept.
  for (const auto& [key, handler] : script_rows) m_param_setters[key] = handler;
  // Each handler in this table also appears under a script key, so a change to one alters both
  // interfaces.
  const std::pair<const char*, FloatSetter> capi_rows[] = {
      {"vkEnableInstanceFocusEyeToCamera", &M::ParamSetterEnableFouceEyeToCamera},
      {"vkSetInstanceExpressionWeight0", &M::ParamSetterExpressionWeight0},
      {"vkSetInstanceExpressionWeight1", &M::ParamSetterExpressionWeight1},
      {"vkSetInstanceBlendExpression", &M::ParamSetterBlendExpression},
      {"vkEnableInstanceExpressionBlend", &M::ParamSetterEnableExpressionBlend},
      {"vkEnableFaceProcessor", &M::ParamSetterEnableFaceProcessor},
      {"vkSetInstanceFaceProcessorFaceId", &M::ParamSetterSetFaceProcessorFaceId},
      {"vkResetInstanceFaceProcessorFilter", &M::ParamSetterResetFaceProcessorFilter},
      {"vkEnableInstanceFaceProcessorRotateHead", &M::ParamSetterEnableFaceProcessorRotateHead},
      {"vkSetInstanceHeadRotationDeltaX", &M::ParamSetterHeadRotDeltaX},
      {"vkSetInstanceEyeRotationDeltaX", &M::ParamSetterEyeRotDeltaX},
      {"vkSetInstanceHeadRotationZRange", &M::ParamSetterHeadRotZRange},
      {"vkResetInstanceHead", &M::ParamSetterResetHead},
  };
  for (const auto& [key, handler] : capi_rows) m_capi_setters[key] = handler;
  // This handler takes a byte span instead of a float list, hence the separate table.
  m_pointer_setters["face_capture_outer_ptr"] = &M::ParamSetterFaceCaptureOuterPtr;
}

// Returns a borrowed pointer that stays good only as long as the scene is kept alive, so setters
// use it within the call. Null means there is no current scene, and the warning has then been
// logged.
SceneParams* ControllerManager::TargetScene(const std::string& key) const {
  if (!m_current_scene) KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no current scene", key);
  return m_current_scene.get();
}

// The target instance's state when there is one and the list holds a value.
Instance::State* ControllerManager::TargetState(const std::string& key, const std::vector<float>& values) const {
  // The instance is looked up first and the list is tested only when one was found. Setters for
  // which an empty list is meaningful, because it is padded or clears something, call
  // TargetInstance themselves instead.
  Instance* instance = TargetInstance(key);
  return instance && HasParamValue(key, values) ? instance->state.get() : nullptr;
}

// The switch is kept per instance, although the log text speaks of scene parameters.
bool ControllerManager::ParamSetterEnableFouceEyeToCamera(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state) return false;
  state->enable_focus_eye_to_camera = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->enable_fouce_eye_to_camera = {}", key,
        state->enable_focus_eye_to_camera);
  return true;
}

// Writes only x of focus_eye_params. The vector holds height in x, distance in y and weight in z,
// and SetInstanceFocusEyeToCameraParams replaces all three at once.
bool ControllerManager::ParamSetterFouceEyeToCameraHeightAdjust(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->focus_eye_params.x = values[0];
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) fouce_eye_to_camera_height_adjust = {}", key, values[0]);
  return true;
}

// Writes only y, the distance, so height and weight keep what was set before.
bool ControllerManager::ParamSetterFoceEyeToCameraDistanceAdjust(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->focus_eye_params.y = values[0];
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): fouce_eye_to_camera_distance_adjust = {}", key, values[0]);
  return true;
}

// Writes only z, the weight. The value is stored as given, with no clamping to 0 and 1 here.
bool ControllerManager::ParamSetterFoceEyeToCameraWeight(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->focus_eye_params.z = values[0];
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): fouce_eye_to_camera_weight = {}", key, values[0]);
  return true;
}

// Belongs to the current scene and not to one instance, so no target instance is needed.
bool ControllerManager::ParamSetterEnableExpressionPostprocess(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  scene->enable_expression_postprocess = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->enable_expression_postprocess = {}", key,
        scene->enable_expression_postprocess);
  return true;
}

// Scene-wide like enable_expression_postprocess; needs a current scene and at least one value.
bool ControllerManager::ParamSetterLogExpression(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  scene->log_expression = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, scene->log_expression);
  return true;
}

// The three expression-blend lists: given in the tracker's order, kept in the avatar's.
bool ControllerManager::SetExpressionBlendList(const std::string& key, std::vector<float>& values, int which) {
  // An empty list is a value here: it clears the list.
  Instance* instance = TargetInstance(key);
  Instance::State* state = instance ? instance->state.get() : nullptr;
  // The lists live in the animator, so without one there is nowhere to store them and the call
  // fails instead of keeping them for later.
  if (!state || !state->animator) return false;
  // Any weight applies, also beyond 1: the blend scales by it.
  if (!UsableNumbers(key.c_str(), values)) return false;
  // Reorders the list in place, and must run before anything is stored or post-processed because
  // both branches below expect the avatar's order. The caller's vector is changed too, so handing
  // the same vector in again would reorder it twice.
  state->bs_map.ToSTAExpression(values);
  AnimatorComponent& animator = *state->animator;
  if (which == 0) {
    animator.expression_weight0 = values;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): expression_weight0 = {}", key,
          VectorToString<float>(values));
  } else if (which == 1) {
    animator.expression_weight1 = values;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): expression_weight1 = {}", key,
          VectorToString<float>(values));
  } else {
    // Only the blend list is post-processed; the two weight lists are stored as reordered. It
    // works on the list in place, with the scene's post-processing data and the instance's age
    // level, and so has to precede the copy into the animator. The scene is used without a test,
    // which rests on a found target instance implying a current scene.
    PostProcessExpression(values, m_current_scene->expression_postprocess_data, state->age_level);
    animator.blend_expression = values;
    KLOGD(LOG_MODULE_AVT, "ControllerManager::SetParam({}): blend_expression = {}", key, VectorToString<float>(values));
  }
  return true;
}

// The last argument picks the list: 0 and 1 are the weights, 2 the blend expression.
bool ControllerManager::ParamSetterExpressionWeight0(const std::string& key, std::vector<float>& values) {
  return SetExpressionBlendList(key, values, 0);
}
bool ControllerManager::ParamSetterExpressionWeight1(const std::string& key, std::vector<float>& values) {
  return SetExpressionBlendList(key, values, 1);
}
bool ControllerManager::ParamSetterBlendExpression(const std::string& key, std::vector<float>& values) {
  return SetExpressionBlendList(key, values, 2);
}

// The flag is a member of the animator, so the call returns false while the instance has none and
// nothing is remembered for a later one.
bool ControllerManager::ParamSetterEnableExpressionBlend(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !state->animator) return false;
  state->animator->m_enable_expression_blend = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, state->animator->m_enable_expression_blend);
  return true;
}

// Keeps the scene's flag and its capture bits in step; code that changes one without the other
// would leave them disagreeing.
bool ControllerManager::ParamSetterEnableFaceProcessor(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  const bool on = ParamFlag(values);
  scene->enable_face_processor = on;
  // Starting from 0, switching on gives 3145728 and switching off gives 0 again. Other bits, such
  // as the face identification bit, pass through both ways.
  scene->face_ai_type = on ? scene->face_ai_type | kFaceCaptureBits : scene->face_ai_type & ~kFaceCaptureBits;
  // Runs for every instance of the scene on switching on and on switching off, also when the value
  // does not change, so capture data from before the call is not carried over.
  for (const auto& [handle, instance] : scene->instances) scene->transition_system.ResetFaceCaptureData(handle);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) value = {}", key, on);
  return true;
}

// Changes bit 27 alone. Unlike enable_face_processor it leaves the transition system's capture
// data in place.
bool ControllerManager::ParamSetterEnableFaceId(const std::string& key, std::vector<float>& values) {
  SceneParams* scene = TargetScene(key);
  if (!scene || !HasParamValue(key, values)) return false;
  const bool on = ParamFlag(values);
  scene->face_ai_type = on ? scene->face_ai_type | kFaceIdBit : scene->face_ai_type & ~kFaceIdBit;
  KLOGI(LOG_MODULE_AVT, "{}({}) value = {}", "ParamSetterEnableFaceId", key, on);
  return true;
}

// The number is rounded and then mapped by FaceSource, so 3 is stored as 3 and 5 as 1. The log
// shows the requested value beside the stored one.
bool ControllerManager::ParamSetterSetFaceProcessorType(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  int n = 0;
  if (!state || !RoundedFirstParam(key, values, n)) return false;
  state->face_processor_type = FaceSource(n);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} -> {}", key, values[0], state->face_processor_type);
  return true;
}

// The list is ignored: a value of 0 or no value at all selects the host's records just the same.
// set_face_processor_type with another number is the way back.
bool ControllerManager::ParamSetterUseFaceCaptureOuter(const std::string& key, std::vector<float>&) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  instance->state->face_processor_type = 2;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): face_processor_type = {}", key, 2);
  return true;
}

bool ControllerManager::ParamSetterSetFaceProcessorFaceId(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  int n = 0;
  if (!state || !RoundedFirstParam(key, values, n)) return false;
  // The id is unsigned, so a negative number wraps: -1 is stored as 4294967295. The log prints the
  // signed number as it was given.
  state->face_processor_face_id = static_cast<uint32_t>(n);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): face_id = {}", key, n);
  return true;
}

bool ControllerManager::ParamSetterSetFaceProcessorTrackId(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  int n = 0;
  if (!state || !RoundedFirstParam(key, values, n)) return false;
  // Kept signed, unlike the face id, so -1 stays -1.
  state->face_processor_track_id = n;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): track_id = {}", key, n);
  return true;
}

bool ControllerManager::ParamSetterResetFaceProcessorFilter(const std::string& key, std::vector<float>&) {
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}):", key);
  return true;
}

// Serves the rotation, translation and eye rotation keys; the key in the log line tells them
// apart. It needs a value but no target instance.
bool ControllerManager::ParamSetterFaceProcessorFilterSize(const std::string& key, std::vector<float>& values) {
  if (!HasParamValue(key, values)) return false;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): size = {}", key, values[0]);
  return true;
}

bool ControllerManager::ParamSetterHeadRefTranslationFollowFaceProcessor(const std::string& key,
                                                                         std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  // Padding comes before the check, so an empty list is accepted as {0, 0, 0} and sets the
  // reference translation to zero.
  PadTo3(values);
  // The whole list: the transitions keep it as given.
  if (!UsableNumbers(key.c_str(), values)) return false;
  // For {1, 2, 3, 4} the state gets (1, 2, 3) while the transition variable below receives all
  // four values.
  instance->state->head_ref_translation = {values[0], values[1], values[2]};
  // Transitions look the value up by entity id and by this fixed name, which does not depend on
  // the key the setter was called with. State and variable are written together so the two agree.
  m_current_scene->transition_system.SetVariable(instance->entity.getId(), "head_ref_translation_follow_face_processor",
                                                 values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): head_ref_translation_follow_face_processor = [{},{},{}]", key,
        values[0], values[1], values[2]);
  return true;
}

// A single factor, stored as given with no limit applied here.
bool ControllerManager::ParamSetterHeadScaleSensitivityFollowFaceProcessor(const std::string& key,
                                                                           std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->head_scale_sensitivity = values[0];
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): head_scale_sensitivity_follow_face_processor = {}", key,
        values[0]);
  return true;
}

bool ControllerManager::ParamSetterHeadScaleRangeFollowFaceProcessor(const std::string& key,
                                                                     std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !UsableNumbers(key.c_str(), values, 2)) return false;
  glm::vec2& range = instance->state->head_scale_range;
  // Each bound changes only when its value came: {0.5} sets x and keeps y. The size tests also
  // guard the indexing, because this setter looks up the instance without requiring a value.
  if (!values.empty()) range.x = values[0];
  if (values.size() >= 2) range.y = values[1];
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): head_scale_range_follow_face_processor = [{}, {}]", key,
        range.x, range.y);
  return true;
}

// A switch of the instance itself, separate from the scene's enable_face_processor; setting one
// does not touch the other.
bool ControllerManager::ParamSetterEnableFaceProcessorRotateHead(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state) return false;
  state->enable_face_processor_rotate_head = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): enable_rotate_head = {}", key,
        state->enable_face_processor_rotate_head);
  return true;
}

// Also kept per instance. The list must hold a value, since TargetState returns null for an empty
// one.
bool ControllerManager::ParamSetterEnableRotationByCenterFaceProcessor(const std::string& key,
                                                                       std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state) return false;
  state->enable_rotation_by_center_face_processor = ParamFlag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key,
        state->enable_rotation_by_center_face_processor);
  return true;
}

// Changes x only, so y and z keep what head_rot_delta_xyz stored. A value of 35 is kept as 20, and
// the log shows both numbers.
bool ControllerManager::ParamSetterHeadRotDeltaX(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->head_rot_delta.x = ClampTo20(values[0]);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = [{}], state->head_rot_delta_x = [{}]", key,
        values[0], state->head_rot_delta.x);
  return true;
}

// The eye's counterpart of head_rot_delta_x, with the same limit of 20 either way and with y and z
// left alone.
bool ControllerManager::ParamSetterEyeRotDeltaX(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 1)) return false;
  state->eye_rotation_delta.x = ClampTo20(values[0]);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, state->eye_rot_delta_x = {}", key, values[0],
        state->eye_rotation_delta.x);
  return true;
}

// Replaces all three components, unlike head_rot_delta_x: {5} stores (5, 0, 0), and an empty list
// sets the correction back to zero.
bool ControllerManager::ParamSetterHeadRotDeltaXYZ(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  PadTo3(values);
  // Comes after the padding, so three values are there to be tested, and before the first write,
  // so a refused list leaves the old correction whole.
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  glm::vec3& delta = instance->state->head_rot_delta;
  // Each axis is limited separately: {30, -45, 10} becomes (20, -20, 10).
  delta = {ClampTo20(values[0]), ClampTo20(values[1]), ClampTo20(values[2])};
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, state->head_rot_delta = [{}, {}, {}]", key,
        VectorToString<float>(values), delta.x, delta.y, delta.z);
  return true;
}

// Follows the head version step for step, but writes eye_rotation_delta. Missing components become
// 0 here as well, so earlier y and z values do not survive a short list.
bool ControllerManager::ParamSetterEyeRotDeltaXYZ(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  PadTo3(values);
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  glm::vec3& delta = instance->state->eye_rotation_delta;
  delta = {ClampTo20(values[0]), ClampTo20(values[1]), ClampTo20(values[2])};
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, state->eye_rot_delta = [{}, {}, {}]", key,
        VectorToString<float>(values), delta.x, delta.y, delta.z);
  return true;
}

// One value moves only the lower bound, two move both. The log prints the list as given and then
// the range in force after the limits.
bool ControllerManager::ParamSetterHeadRotZRange(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 2)) return false;
  SetRange(state->head_rot_z_range, values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, head_rot_z_range = [{}, {}]", key,
        VectorToString<float>(values), state->head_rot_z_range.x, state->head_rot_z_range.y);
  return true;
}

// Same rules as head_rot_z_range but a range of its own, so setting one leaves the other
// unchanged.
bool ControllerManager::ParamSetterNormalModeTrackRotZRange(const std::string& key, std::vector<float>& values) {
  Instance::State* state = TargetState(key, values);
  if (!state || !UsableNumbers(key.c_str(), values, 2)) return false;
  SetRange(state->normal_mode_track_rot_z_range, values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, normal_mode_track_rot_z_range = [{}, {}]", key,
        VectorToString<float>(values), state->normal_mode_track_rot_z_range.x, state->normal_mode_track_rot_z_range.y);
  return true;
}

// Padded and limited like the two corrections above: missing axes become 0 and each is held within
// 20 either way. An empty list therefore removes the extra rotation.
bool ControllerManager::ParamSetterFaceProcessorExtraRotation(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  PadTo3(values);
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  glm::vec3& extra = instance->state->face_capture_extra_rotation;
  extra = {ClampTo20(values[0]), ClampTo20(values[1]), ClampTo20(values[2])};
  KLOGI(LOG_MODULE_AVT, "{}({}): value = {}, state->face_capture_extra_rotation = [{}, {}, {}]",
        "ParamSetterFaceProcessorExtraRotation", key, VectorToString<float>(values), extra.x, extra.y, extra.z);
  return true;
}

// The key is still accepted and answers true, so scripts that send it do not see a failure.
// Neither the context nor an instance changes.
bool ControllerManager::ParamSetterVKAIAlignInputCameraMatrix(const std::string&, std::vector<float>&) {
  KLOGW(LOG_MODULE_AVT, "{}: deprecated func, please call vkSetInputCameraBufferMatrix!!!",
        "ParamSetterVKAIAlignInputCameraMatrix");
  return true;
}

// The process-wide orientation: the context's and the AI wrapper's, as vkSetInputCameraBufferMatrix.
// The host's own is kept aside and comes back when the controller or its item goes.
bool ControllerManager::ParamSetterVKAIInputCameraMatrix(const std::string& key, std::vector<float>& values) {
  KLOGW(LOG_MODULE_AVT, "{}: deprecated func, please call vkSetInputCameraBufferMatrix!!!",
        "ParamSetterVKAIInputCameraMatrix");
  // A reference to the process-wide matrix, so Orientation writes straight into the context.
  mat_s& context = g_context.m_buf_mat;
  // Must come before the write below; afterwards the host's own orientation would already be
  // overwritten and could not be put back.
  m_host_settings.KeepInputOrientation();
  // A refused list returns with the context unchanged, before the AI wrapper or the note of a
  // write is reached.
  if (!Orientation(key, values, context)) return false;
  // Passes the orientation just stored, so context and wrapper agree. The flips are turned into
  // booleans by sign: 1 gives true, 0 and -1 give false.
  VkAIWrapper::Instance().SetResultTransformMatrix(context.flip_x > 0, context.flip_y > 0, context.rotation_mode);
  m_host_settings.NoteInputOrientationWritten();
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, VectorToString<float>(values));
  return true;
}

// The instance's own orientation; the AI wrapper's stays as it is.
bool ControllerManager::ParamSetterInputCameraBufferMatrix(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  // Without an instance the second test is skipped, so the state is not dereferenced. The matrix
  // is written inside Orientation, and only when all three values could be rounded.
  if (!instance || !Orientation(key, values, instance->state->input_transform)) return false;
  // Set only after a successful write: a refused list leaves both the flag and the matrix as they
  // were. SetInstanceCameraBufferMatrix sets the same pair.
  instance->state->input_transform_set = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, VectorToString<float>(values));
  return true;
}

// Scripts hand the record over as bytes of a typed array, never as an address.
bool ControllerManager::ParamSetterFaceCaptureOuterPtr(const std::string& key, std::span<const uint8_t> record) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  // The size must match exactly. A shorter record would make the copy below read past its end, and
  // a longer one would mean a layout other than this build's.
  if (record.size() != sizeof(FaceProcessorResult)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): the record holds {} bytes, not {}", key, record.size(),
          sizeof(FaceProcessorResult));
    return false;
  }
  // The bytes are copied into a real object because a byte span promises no alignment for the
  // record's type. Copying this way requires FaceProcessorResult to remain trivially copyable,
  // with no strings or vectors added to it.
  FaceProcessorResult copy;
  std::memcpy(&copy, record.data(), sizeof copy);
  SetterFaceCaptureOuterPtr_Impl(*instance, copy);
  return true;
}

bool ControllerManager::ParamSetterResetHead(const std::string& key, std::vector<float>& values) {
  // An empty list or a value up to 0.5 counts as "do not reset" and succeeds without looking for
  // an instance. The negated comparison also sends NaN this way.
  if (values.empty() || !(values[0] > 0.5f)) return true;
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  MeshComponentObject* head = instance->state->head_mesh_object;
  if (head) {
    // The face components are cleared only along with a reset head; without a head mesh the array
    // is kept.
    head->ResetBlendShapeAndMaterial(m_global_params);
    instance->face_component_array.clear();
  } else {
    KLOGE(LOG_MODULE_AVT, "head component is null! can't reset head.");
  }
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, true);
  // The log line above appears in both cases, so the result is what tells the caller whether a
  // head was there to reset.
  return head != nullptr;
}

// ---- Operations by instance handle ----

bool ControllerManager::SetInstanceFaceProcessorOuterResultPtr(unsigned int handle, const void* record) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  return SetterFaceCaptureOuterPtr_Impl(instance, record);
}

bool ControllerManager::SetInstanceFocusEyeToCameraParams(unsigned int handle, float height, float distance,
                                                          float weight) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  // Fills both pointers. Holding them as shared pointers keeps the scene and the instance alive
  // until the call returns.
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // All three numbers are checked together before the write, so either the whole vector changes or
  // none of it. The name stands in for the parameter key.
  if (!UsableNumbers("SetInstanceFocusEyeToCameraParams", {height, distance, weight})) return false;
  instance->state->focus_eye_params = {height, distance, weight};
  KLOGI(LOG_MODULE_AVT, "{}: height_adjust = {}, distance_adjust = {}, weight = {}",
        "SetInstanceFocusEyeToCameraParams", height, distance, weight);
  return true;
}

// True means the handle was found, not that the type was taken as given: type 9 is stored as 1,
// and the log shows both.
bool ControllerManager::SetInstanceFaceProcessorType(unsigned int handle, int type) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  SetInstanceFaceProcessorType_Impl(instance, type);
  KLOGI(LOG_MODULE_AVT, "{}: {} -> {}", "SetInstanceFaceProcessorType", type, instance->state->face_processor_type);
  return true;
}

bool ControllerManager::SetInstanceCameraBufferMatrix(unsigned int handle, TRANSFORM_MATRIX transform) {
  // Accepts 0 to 7. The cast to unsigned catches negative values with the same comparison, since
  // -1 becomes 4294967295. It comes before the lookup, so a bad value is refused whatever the
  // handle.
  if (static_cast<unsigned>(transform) >= 8u) return false;
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // Writes the same matrix as the input_camera_buffer_matrix key, from a single enumerated state
  // instead of flips and a rotation, so whichever call comes last decides.
  instance->state->input_transform.SetInputMatrixState(transform);
  instance->state->input_transform_set = true;
  return true;
}

// The result depends only on the handle: false when no instance is found for it, otherwise true
// once the three sizes are logged.
bool ControllerManager::SetInstanceFaceprocessorFilterSize(unsigned int handle, int rotation, int translation,
                                                           int eye_rotation) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  KLOGI(LOG_MODULE_AVT, "{}: filter_size_rotaion = {}, filter_size_translation = {}, filter_size_eye_rotation = {}",
        "SetInstanceFaceprocessorFilterSize", rotation, translation, eye_rotation);
  return true;
}

}  // namespace Controller
