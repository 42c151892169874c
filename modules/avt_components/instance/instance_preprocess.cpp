// The tracked head and eye pose of the frame as the matrices the skeleton and matrix updates
// apply: head rotation about the head bone, the AR roll and its undoing on the root, the AR view
// correction, the head-follow scale and the eye matrix.
#include <cmath>
#include <algorithm>

#include <glm/ext/matrix_transform.hpp>

#include "core/kelo_context.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_pose_math.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {
namespace {

constexpr float kDegToRad = 0.017453292f;

glm::mat4 Translate(const glm::vec3& v) { return glm::translate(glm::mat4(1.0f), v); }

glm::mat4 RotX(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(1, 0, 0)); }
glm::mat4 RotY(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0, 1, 0)); }
glm::mat4 RotZ(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0, 0, 1)); }

// Quarter turns of the frame against the instance's own (or the context's) input orientation,
// and the sign a mirrored input gives them.
int RollQuarterTurns(const Instance::State& s, float& sign) {
  const mat_s& o = s.input_transform_set ? s.input_transform : g_context.m_buf_mat;
  sign = o.flip_x > 0 ? -1.0f : 1.0f;
  return (g_context.m_rotation_mode - o.rotation_mode + 4) % 4;
}

}  // namespace

void Instance::Preprocess(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams>,
                          Constants::RENDER_MODE mode) {
  if (!scene) return;
  State& s = *state;
  auto& names = scene->bone_group.bone_name_map;
  const std::string& head_name = names["Head_M"];
  const std::string& root_name = names["Root_M"];
  const auto head_it = s.bone_original_positions.find(head_name);
  const bool head_found = head_it != s.bone_original_positions.end();
  const bool root_found = s.bone_original_positions.count(root_name) != 0;
  const glm::vec3 h = head_found ? head_it->second : glm::vec3(0.0f);

  const glm::mat4 r = QuaternionMatrix(s.face_rotation);
  s.head_rotation_matrix = r;

  if (mode == Constants::RENDER_MODE::AR) {
    const bool male = s.gender == 0;
    const glm::vec3 p = s.face_processor_type == 2
                            ? (male ? scene->ar_translation_gender0 : scene->ar_translation_gender1)
                            : (male ? scene->male_translation_ar_mode_for_face_detector
                                    : scene->female_translation_ar_mode_for_face_detector);
    float sign = 1.0f;
    const float k = static_cast<float>(RollQuarterTurns(s, sign));
    const float theta = ((90.0f * k) * sign) * kDegToRad;
    const float back = ((k * -90.0f) * sign) * kDegToRad;
    const glm::mat4 view =
        Translate(-p) * r * Translate(p + h) * QuaternionMatrix(Conjugate(s.face_rotation)) * Translate(-h);
    if (head_found && root_found) {
      s.face_head_matrix = Translate(h) * RotZ(theta) * r * Translate(-h);
      s.face_root_matrix = Translate(h) * RotZ(back) * Translate(-h);
      s.face_view_matrix = view;
    } else if (head_found) {
      s.face_head_matrix = Translate(h) * r * Translate(-h);
      s.face_root_matrix = glm::mat4(1.0f);
      s.face_view_matrix = view;
    } else {
      s.face_head_matrix = r;
      s.face_root_matrix = glm::mat4(1.0f);
      s.face_view_matrix = glm::mat4(1.0f);
    }
  } else {
    if (s.enable_rotation_by_center_face_processor)
      s.face_head_matrix = Translate(s.head_scale_center) * r * Translate(-s.head_scale_center);
    else if (head_found) s.face_head_matrix = Translate(h) * r * Translate(-h);
    else s.face_head_matrix = r;

    const float z = s.face_translation.z;
    float scale = 1.0f;
    if (std::fabs(static_cast<double>(z)) > 1e-6) {
      float v = std::pow(s.head_ref_translation.z / z, s.head_scale_sensitivity);
      v = std::max(v, s.head_scale_range.x);
      v = std::min(v, s.head_scale_range.y);
      // A ratio the power cannot give (a negative base with a fractional exponent) scales nothing.
      scale = std::isfinite(v) ? v : 1.0f;
    }
    s.head_scale = scale;
  }

  const glm::vec3 d = s.eye_rotation_delta;
  const glm::mat4 eye = QuaternionMatrix(Conjugate(s.eye_rotation));
  if (std::fabs(d.x) > 0.001f || std::fabs(d.y) > 0.001f || std::fabs(d.z) > 0.001f)
    s.face_eye_matrix = eye * RotZ(d.z * kDegToRad) * RotY(d.y * kDegToRad) * RotX(d.x * kDegToRad);
  else s.face_eye_matrix = eye;

  if (s.human_processor_type == 0 && s.body_tracked > 0 && s.body_root_bone_index >= 0 &&
      s.retargeter.GetTargetFollowMode() == 1) {
    const size_t i = static_cast<size_t>(s.body_root_bone_index);
    // A pose shorter than the root's block has no root to correct.
    if (16 * i + 15 < s.body_pose_data.size() && s.transform_current.size() >= 3) {
      const glm::vec3 camera = scene->render_camera_position;
      for (size_t c = 0; c < 3; ++c) s.body_pose_data[16 * i + 12 + c] -= s.transform_current[c] - camera[c];
    }
  }
}

}  // namespace Controller
