// The instance's model, view and projection matrices of the frame and the two "FrameUniforms"
// buffers its mesh programs read them from. The model matrix is the placement times the turn
// about the pivot; it reaches every vertex once, through the object block or the skeleton's root
// (Instance::State::ObjectModelMatrix and RootBoneMatrix).
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/clip_planes.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/global/vantelisk/vantelisk.h"

namespace Controller {
namespace {

constexpr uint32_t kFrameUniformsBytes = 3 * sizeof(glm::mat4);
constexpr float kLastStepMargin = 1.0001f;

glm::mat4 Translate(const glm::vec3& v) { return glm::translate(glm::mat4(1.0f), v); }
glm::mat4 Scale(const glm::vec3& v) { return glm::scale(glm::mat4(1.0f), v); }

// A camera without a usable inverse (the zero matrices of an instance that never left the AR
// mode) uploads the identity in its place, never non-finite values.
glm::mat4 SafeInverse(const glm::mat4& m) {
  const float det = glm::determinant(m);
  if (!std::isfinite(det) || det == 0.0f) return glm::mat4(1.0f);
  return glm::inverse(m);
}

void WriteFrameUniforms(uint32_t& buffer, const glm::mat4& view, const glm::mat4& projection) {
  if (buffer == 0) buffer = GLBuffer::createUniformBuffer(nullptr, kFrameUniformsBytes, GL_STREAM_DRAW);
  glm::mat4 block[3] = {view, SafeInverse(view), projection};
  GLBuffer::updateUniformBuffer(buffer, 0, kFrameUniformsBytes, block);
}

// The AR projection: the tracking camera's field of view, the scene's clip planes (the last good
// pair while they are out of order) scaled by the ratio of the two half-angle tangents. Without a
// tracking field of view the scene's own is used; a frame without size, or a ratio that turns the
// planes, keeps the previous projection.
void ArProjection(Instance::State& s, SceneParams& scene) {
  const float fov = s.face_capture_fov > 0.0f ? s.face_capture_fov : scene.render_fov;
  const auto half_angle = [](float degrees) {
    return static_cast<float>(static_cast<double>(degrees * 0.5f) * 3.1415926 / 180.0);
  };
  const float q = std::tan(half_angle(scene.render_fov)) / std::tan(half_angle(fov));
  const int width = static_cast<int>(scene.frame_width);
  const int height = static_cast<int>(scene.frame_height);
  const ClipPlanes& planes = UsableClipPlanes(scene);
  const float near_plane = planes.near_plane * q, far_plane = planes.far_plane * q;
  if (width <= 0 || height <= 0 || !std::isfinite(q) || !(near_plane > 0.0f && near_plane < far_plane)) return;
  CreateProjectionMatrix_FOV_GLReal(fov, width, height, near_plane, far_plane, 0, s.projection_matrix);
}

}  // namespace

void Instance::UpdateMVPMatrix(std::shared_ptr<SceneParams> scene, Constants::RENDER_MODE mode, const glm::mat4& view,
                               const glm::mat4& projection, const glm::mat4& flip_view,
                               const glm::mat4& flip_projection) {
  if (!scene) return;
  State& s = *state;
  if (scene->mat_mvp_override_enable) {
    s.head_pivot_matrix = glm::mat4(1.0f);
    s.placement_matrix = scene->mat_model_override;
    s.model_matrix = scene->mat_model_override;
    s.view_matrix = scene->mat_view_override;
    s.projection_matrix = scene->mat_proj_override;
    s.mvp_matrix = s.projection_matrix * s.view_matrix * s.model_matrix;
    s.flip_view_matrix = scene->mat_flip_view_override;
    s.flip_projection_matrix = scene->mat_flip_proj_override;
    s.flip_mvp_matrix = s.flip_projection_matrix * s.flip_view_matrix * s.model_matrix;
    s.transform_dirty = true;
    return;
  }

  const auto found = s.bone_original_positions.find(scene->bone_group.bone_name_map["Head_M"]);
  const bool head_found = found != s.bone_original_positions.end();
  const glm::vec3 head_position = head_found ? found->second : glm::vec3(0.0f);

  if (mode == Constants::RENDER_MODE::AR) {
    s.placement_matrix = glm::mat4(1.0f);
    const bool male = s.gender == 0;
    glm::vec3 t;
    if (s.face_processor_type == 2) {
      const glm::vec3 scale = male ? scene->ar_scale_gender0 : scene->ar_scale_gender1;
      const glm::vec3 c = male ? scene->ar_translation_gender0 : scene->ar_translation_gender1;
      s.head_pivot_matrix = head_found ? Translate(-c) * Scale(scale) * Translate(c)
                                       : Translate(-c) * s.head_rotation_matrix * Scale(scale) * Translate(c);
      t = c + s.face_translation;
    } else {
      const glm::vec3 c = male ? scene->male_translation_ar_mode_for_face_detector
                               : scene->female_translation_ar_mode_for_face_detector;
      const float f =
          male ? scene->male_scale_for_face_detector_translation : scene->female_scale_for_face_detector_translation;
      s.head_pivot_matrix = head_found ? glm::mat4(1.0f) : Translate(-c) * s.head_rotation_matrix * Translate(c);
      t = c + f * s.face_translation;
    }
    s.model_matrix = s.placement_matrix * s.head_pivot_matrix;
    ArProjection(s, *scene);
    s.view_matrix = Translate(t) * s.face_view_matrix;
    // The screen queries project with this frame's matrices, as the draw does.
    s.mvp_matrix = s.projection_matrix * s.view_matrix * s.model_matrix;
    s.transform_dirty = true;
    return;
  }

  if (s.enable_rotation_by_center_face_processor) s.transform_dirty = true;
  if (static_cast<double>(s.head_scale_sensitivity) > 1e-6) s.transform_dirty = true;
  if (s.appearance_dirty || s.transform_dirty) {
    s.view_matrix = view;
    s.projection_matrix = projection;
    s.flip_view_matrix = flip_view;
    s.flip_projection_matrix = flip_projection;
  }
  bool moved = false;
  for (size_t i = 0; i < s.transform_moving.size() && i < s.transform_current.size(); ++i) {
    if (!s.transform_moving[i]) continue;
    const float distance = std::fabs(s.transform_current[i] - s.transform_target[i]);
    // A step short of the target by rounding alone is the last one: n steps arrive in n frames.
    if (std::fabs(s.transform_step[i]) * kLastStepMargin < distance) {
      s.transform_current[i] += s.transform_step[i];
    } else {
      s.transform_current[i] = s.transform_target[i];
      s.transform_moving[i] = false;
    }
    moved = true;
  }
  if (!moved && !s.appearance_dirty && !s.transform_dirty && !s.rotate_without_animation_translation) return;

  const std::vector<float>& c = s.transform_current;
  s.translation_matrix = Translate(glm::vec3(c[0], c[1], c[2]));
  constexpr float k = -0.0174532924f;
  const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), c[5] * k, glm::vec3(0, 0, 1)) *
                             glm::rotate(glm::mat4(1.0f), c[4] * k, glm::vec3(0, 1, 0)) *
                             glm::rotate(glm::mat4(1.0f), c[3] * k, glm::vec3(1, 0, 0));
  glm::vec3 pivot = head_position + s.rotate_center_offset;
  if (s.rotate_without_animation_translation) pivot += s.root_translation_delta;
  s.head_pivot_matrix = Translate(pivot) * rotation * Translate(-pivot);
  s.scale_matrix = Translate(-s.scale_center) * Scale(s.scale_size) * Translate(s.scale_center) *
                   Translate(s.head_scale_center) * Scale(glm::vec3(s.head_scale)) * Translate(-s.head_scale_center);
  s.placement_matrix = s.translation_matrix * s.scale_matrix;
  s.model_matrix = s.placement_matrix * s.head_pivot_matrix;
  s.mvp_matrix = s.projection_matrix * s.view_matrix * s.model_matrix;
  s.flip_mvp_matrix = s.flip_projection_matrix * s.flip_view_matrix * s.model_matrix;
  s.transform_dirty = true;
}

void Instance::UpdateMVPUniformBuffer() {
  // Without uniform buffers no avatar is drawn (the mesh drawing says so once).
  if (kelo::UNUSE_UNIFORM_BUFFER) return;
  State& s = *state;
  WriteFrameUniforms(s.mvp_uniform_buffer, s.view_matrix, s.projection_matrix);
  WriteFrameUniforms(s.flip_mvp_uniform_buffer, s.flip_view_matrix, s.flip_projection_matrix);
}

}  // namespace Controller
