// Parameters that place the current instance (relative steps, targets, the start of a move,
// its pivot and scale) and set the current scene's camera, outer matrices and projection.
#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/placement.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/param_values.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr size_t kMatrixValues = 16;
// The lower and the upper corner.
constexpr size_t kRangeValues = 6;

// Lists shorter than three values are extended with zeros in place.
void PadToThree(std::vector<float>& values) {
  if (values.size() < 3) values.resize(3, 0.0f);
}

enum class Matrix { kTaken, kTooShort, kRefused };

// The first 16 values into out; a shorter list changes nothing, as does a matrix holding a number
// that is not finite or beyond 1e18.
Matrix TakeMatrix(const std::string& key, const std::vector<float>& values, glm::mat4& out) {
  if (values.size() < kMatrixValues) return Matrix::kTooShort;
  if (!UsableNumbers(key.c_str(), values, kMatrixValues)) return Matrix::kRefused;
  std::memcpy(glm::value_ptr(out), values.data(), sizeof(glm::mat4));
  return Matrix::kTaken;
}

}  // namespace

void ControllerManager::RegisterPlacementParams() {
  static const struct {
    const char* key;
    FloatSetter handler;
  } kScriptRows[] = {
      {"rot_delta", &ControllerManager::ParamSetterRotDelta},
      {"scale_delta", &ControllerManager::ParamSetterScaleDelta},
      {"translate_delta", &ControllerManager::ParamSetterTranslateDelta},
      {"target_angle", &ControllerManager::ParamSetterTargetAngle},
      {"target_scale", &ControllerManager::ParamSetterTargetScale},
      {"target_trans", &ControllerManager::ParamSetterTargetTrans},
      {"target_position", &ControllerManager::ParamSetterTargetPosition},
      {"target_position_range", &ControllerManager::ParamSetterTargetPositionRange},
      {"target_angle_xyz", &ControllerManager::ParamSetterTargetAngleXYZ},
      {"rotate_center_offset", &ControllerManager::ParamSetterRotateCenterOffset},
      {"scale_center", &ControllerManager::ParamSetterScaleCenter},
      {"scale_size", &ControllerManager::ParamSetterScaleSize},
      {"reset_all", &ControllerManager::ParamSetterResetAll},
      {"mat_model_override", &ControllerManager::ParamSetterMatModelOverride},
      {"mat_view_override", &ControllerManager::ParamSetterMatViewOverride},
      {"mat_proj_override", &ControllerManager::ParamSetterMatProjOverride},
      {"MAT_MVP_OVERRIDE_ENABLE", &ControllerManager::ParamSetterMatMVPOverrideEnable},
      {"project_mode", &ControllerManager::ParamSetterProjectMode},
      {"render_center_position", &ControllerManager::ParamSetterRenderCenterPosition},
      {"render_camera_position", &ControllerManager::ParamSetterRenderCameraPosition},
      {"render_camera_up", &ControllerManager::ParamSetterRenderCameraUp},
      {"render_fov", &ControllerManager::ParamSetterRenderFov},
      {"render_orth_size", &ControllerManager::ParamSetterRenderOrthSize},
      {"znear", &ControllerManager::ParamSetterZnear},
      {"zfar", &ControllerManager::ParamSetterZfar},
  };
  static const struct {
    const char* key;
    FloatSetter handler;
  } kCApiRows[] = {
      {"vkSetInstanceRotDelta", &ControllerManager::ParamSetterRotDelta},
      {"vkSetInstanceScaleDelta", &ControllerManager::ParamSetterScaleDelta},
      {"vkSetInstanceTranslateDelta", &ControllerManager::ParamSetterTranslateDelta},
      {"vkSetOuterModelMatrix", &ControllerManager::ParamSetterMatModelOverride},
      {"vkSetOuterViewMatrix", &ControllerManager::ParamSetterMatViewOverride},
      {"vkSetOuterProjectionMatrix", &ControllerManager::ParamSetterMatProjOverride},
      {"vkEnableOuterMVPMatrix", &ControllerManager::ParamSetterMatMVPOverrideEnable},
      {"vkEnableOrthogonalProjection", &ControllerManager::ParamSetterProjectMode},
      {"vkSetProjectionMatrixFov", &ControllerManager::ParamSetterRenderFov},
      {"vkSetProjectionMatrixOrthoSize", &ControllerManager::ParamSetterRenderOrthSize},
  };
  for (const auto& row : kScriptRows) m_param_setters[row.key] = row.handler;
  for (const auto& row : kCApiRows) m_capi_setters[row.key] = row.handler;
}

// ---- Relative placement: one channel at once, refused while that channel moves ----

namespace {

struct RelativeStep {
  size_t channel;
  double factor;
  bool bounded;  // the translations stay in the instance's range, the turn does not
  const char* handler;
  const char* label;
  const char* tail;
};

bool Step(Instance& instance, const std::string& key, const std::vector<float>& values, const RelativeStep& step) {
  if (!UsableNumbers(key.c_str(), values, 1)) return false;
  Instance::State& s = *instance.state;
  const size_t i = step.channel;
  // A step during a move changes nothing, and says so.
  if (s.transform_moving[i]) {
    KLOGW(LOG_MODULE_AVT, "{}: call failed", step.handler);
    return false;
  }
  float value = static_cast<float>(s.transform_current[i] + static_cast<double>(values[0]) * step.factor);
  if (step.bounded) value = ClampToRange(value, s.model_move_range_min[int(i)], s.model_move_range_max[int(i)]);
  s.transform_current[i] = value;
  s.transform_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, {} = {}{}", key, values[0], step.label, value,
        step.tail);
  return true;
}

}  // namespace

bool ControllerManager::ParamSetterRotDelta(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  return instance && HasParamValue(key, values) &&
         Step(*instance, key, values, {4, -360.0, false, "ParamSetterRotDelta", "current_rot", ":"});
}

bool ControllerManager::ParamSetterScaleDelta(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  return instance && HasParamValue(key, values) &&
         Step(*instance, key, values, {2, 300.0, true, "ParamSetterScaleDelta", "current_scale", ""});
}

bool ControllerManager::ParamSetterTranslateDelta(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  return instance && HasParamValue(key, values) &&
         Step(*instance, key, values, {1, 100.0, true, "ParamSetterTranslateDelta", "current_translate_y", ""});
}

// ---- Targets: written only; "reset_all" starts the move ----

bool ControllerManager::ParamSetterTargetAngle(const std::string& key, std::vector<float>& values) {
  if (!TargetInstance(key) || !HasParamValue(key, values) || !UsableNumbers(key.c_str(), values, 1)) return false;
  const auto& instance = m_current_scene->instance_current;
  SetInstanceTargetAngle_Impl(instance, values[0]);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, target_angle = {}", key, values[0],
        instance->state->transform_target[4]);
  return true;
}

bool ControllerManager::ParamSetterTargetScale(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasParamValue(key, values) || !UsableNumbers(key.c_str(), values, 1)) return false;
  Instance::State& s = *instance->state;
  s.transform_target[2] = ClampToRange(values[0], s.model_move_range_min.z, s.model_move_range_max.z);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, target_scale = {}", key, values[0],
        s.transform_target[2]);
  return true;
}

bool ControllerManager::ParamSetterTargetTrans(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasParamValue(key, values) || !UsableNumbers(key.c_str(), values, 1)) return false;
  Instance::State& s = *instance->state;
  s.transform_target[1] = ClampToRange(values[0], s.model_move_range_min.y, s.model_move_range_max.y);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, target_trans = {}", key, values[0],
        s.transform_target[1]);
  return true;
}

bool ControllerManager::ParamSetterTargetPosition(const std::string& key, std::vector<float>& values) {
  if (!TargetInstance(key)) return false;
  PadToThree(values);
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  const auto& instance = m_current_scene->instance_current;
  SetInstanceTargetPosition_Impl(m_current_scene, instance, values[0], values[1], values[2]);
  const std::vector<float>& t = instance->state->transform_target;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = [{},{},{}], state->move_target = [{},{},{}]", key,
        values[0], values[1], values[2], t[0], t[1], t[2]);
  return true;
}

bool ControllerManager::ParamSetterTargetPositionRange(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !UsableNumbers(key.c_str(), values, kRangeValues)) return false;
  instance->SetTargetPositionRange(values);
  return true;
}

bool ControllerManager::ParamSetterTargetAngleXYZ(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  PadToThree(values);
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  std::vector<float>& t = instance->state->transform_target;
  std::copy_n(values.begin(), 3, t.begin() + 3);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}, target_angle_xyz = [{}, {}, {}]", key,
        VectorToString(values), t[3], t[4], t[5]);
  return true;
}

bool ControllerManager::ParamSetterRotateCenterOffset(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  PadToThree(values);
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  // Takes effect when the model matrix is next rebuilt: no recomputation is asked for.
  instance->state->rotate_center_offset = glm::vec3(values[0], values[1], values[2]);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, VectorToString(values));
  return true;
}

bool ControllerManager::ParamSetterScaleCenter(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  PadToThree(values);
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  instance->state->scale_center = glm::vec3(values[0], values[1], values[2]);
  instance->state->transform_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, VectorToString(values));
  return true;
}

bool ControllerManager::ParamSetterScaleSize(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasParamValue(key, values) || !UsableNumbers(key.c_str(), values, 1)) return false;
  instance->state->scale_size = glm::vec3(values[0]);
  instance->state->transform_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, values[0]);
  return true;
}

bool ControllerManager::ParamSetterResetAll(const std::string& key, std::vector<float>& values) {
  int frames = 0;
  if (!TargetInstance(key) || !HasParamValue(key, values)) return false;
  if (!TruncatedInt(values[0], frames)) frames = values[0] > 0.0f ? m_current_scene->move_frame_count_max : 0;
  const auto& instance = m_current_scene->instance_current;
  InstanceResetTranslation(m_current_scene, instance, frames);
  InstanceResetRotation(m_current_scene, instance, frames);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): time = {}", key, frames);
  return true;
}

// ---- Outer matrices ----

bool ControllerManager::ParamSetterMatModelOverride(const std::string& key, std::vector<float>& values) {
  return m_current_scene && TakeMatrix(key, values, m_current_scene->mat_model_override) != Matrix::kRefused;
}

bool ControllerManager::ParamSetterMatViewOverride(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return false;
  const Matrix taken = TakeMatrix(key, values, m_current_scene->mat_view_override);
  if (taken == Matrix::kTaken)
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, VectorToString(values));
  return taken != Matrix::kRefused;
}

bool ControllerManager::ParamSetterMatProjOverride(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return false;
  const Matrix taken = TakeMatrix(key, values, m_current_scene->mat_proj_override);
  if (taken == Matrix::kTaken)
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, VectorToString(values));
  return taken != Matrix::kRefused;
}

bool ControllerManager::ParamSetterMatMVPOverrideEnable(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene || !HasParamValue(key, values)) return false;
  m_current_scene->mat_mvp_override_enable = values[0] > 0.5f;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, m_current_scene->mat_mvp_override_enable);
  return true;
}

// ---- The scene camera ----

bool ControllerManager::ParamSetterProjectMode(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene || !HasParamValue(key, values)) return false;
  SceneParams& scene = *m_current_scene;
  scene.camera_dirty = true;
  int mode = -1;
  if (RoundedParamInt(values[0], mode) && (mode == 0 || mode == 1)) scene.project_mode = mode;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, scene.project_mode);
  return true;
}

namespace {

bool SetCameraVector(const std::string& key, const std::vector<float>& values, SceneParams& scene, glm::vec3& field) {
  if (values.size() < 3) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value size error = {}", key, values.size());
    return true;
  }
  if (!UsableNumbers(key.c_str(), values, 3)) return false;
  field = glm::vec3(values[0], values[1], values[2]);
  scene.camera_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = ({},{},{})", key, values[0], values[1], values[2]);
  return true;
}

// A camera number: values[0] into the field, the camera rebuilt next frame.
bool SetCameraNumber(const std::string& key, const std::vector<float>& values, SceneParams& scene, float& field,
                     const char* label) {
  if (!HasParamValue(key, values) || !UsableNumbers(key.c_str(), values, 1)) return false;
  field = values[0];
  scene.camera_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} = {}", key, label, field);
  return true;
}

}  // namespace

bool ControllerManager::ParamSetterRenderCenterPosition(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraVector(key, values, *m_current_scene, m_current_scene->render_center_position);
}

bool ControllerManager::ParamSetterRenderCameraPosition(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraVector(key, values, *m_current_scene, m_current_scene->render_camera_position);
}

bool ControllerManager::ParamSetterRenderCameraUp(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraVector(key, values, *m_current_scene, m_current_scene->render_camera_up);
}

bool ControllerManager::ParamSetterRenderFov(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraNumber(key, values, *m_current_scene, m_current_scene->render_fov, "value");
}

bool ControllerManager::ParamSetterRenderOrthSize(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraNumber(key, values, *m_current_scene, m_current_scene->render_orth_size, "value");
}

bool ControllerManager::ParamSetterZnear(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraNumber(key, values, *m_current_scene, m_current_scene->znear, "znear");
}

bool ControllerManager::ParamSetterZfar(const std::string& key, std::vector<float>& values) {
  return m_current_scene && SetCameraNumber(key, values, *m_current_scene, m_current_scene->zfar, "zfar");
}

}  // namespace Controller
