// The instance's box in model space, that box in the world, and the pixels a head vertex and the
// box cover on the render target.
#include <algorithm>
#include <array>

#include <glm/ext/matrix_transform.hpp>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/screen_projection.h"

namespace Controller {
namespace {

constexpr size_t kBoxValues = 6;
constexpr float kInvertedBox[kBoxValues] = {10000.0f, 10000.0f, 10000.0f, -10000.0f, -10000.0f, -10000.0f};

}  // namespace

std::vector<float> Instance::ComputeLocalBoundingBox(const std::vector<float>& init) const {
  std::vector<float> r = init;
  for (size_t i = r.size(); i < kBoxValues; ++i) r.push_back(kInvertedBox[i]);
  for (const auto& object : mesh_objects) {
    if (!object || object->m_bounding_box.size() < kBoxValues) continue;
    const std::vector<float>& b = object->m_bounding_box;
    // Written as "take b when it is beyond", so a NaN in b never replaces r.
    for (size_t i = 0; i < 3; ++i)
      if (b[i] < r[i]) r[i] = b[i];
    for (size_t i = 3; i < kBoxValues; ++i)
      if (b[i] > r[i]) r[i] = b[i];
  }
  return r;
}

bool Instance::IsBox(const std::vector<float>& box) {
  return box.size() >= kBoxValues && box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
}

void Instance::ComputeBoundingBox(const std::vector<float>& init, bool use_override, const glm::mat4& model_override) {
  const std::vector<float> l = ComputeLocalBoundingBox(init);
  const glm::mat4& m = use_override ? model_override : state->model_matrix;
  const glm::vec4 lo = m * glm::vec4(l[0], l[1], l[2], 1.0f);
  const glm::vec4 hi = m * glm::vec4(l[3], l[4], l[5], 1.0f);
  state->transformed_bounding_box = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
}

bool Instance::ComputeFaceVertexScreenCoordinate(int vertex_index, int width, int height) {
  glm::vec3 v;
  glm::vec2 ndc;
  if (!FindFaceVertexByIndex(vertex_index, v) || !ClipToNdc(state->mvp_matrix, v, ndc)) return false;
  state->face_vertex_screen_position = {static_cast<float>(width) * static_cast<float>(UnitFromNdc(ndc.x)),
                                        static_cast<float>(height) * static_cast<float>(UnitFromNdc(ndc.y))};
  return true;
}

std::vector<float> Instance::ComputeBoundingBoxScreenCoordinate(int width, int height, const std::vector<float>& init,
                                                                float offset_min_x, float offset_min_y,
                                                                float offset_min_z, float offset_max_x,
                                                                float offset_max_y, float offset_max_z) {
  std::vector<float> l = ComputeLocalBoundingBox(init);
  // Without a box there is no rectangle to give, rather than an empty one given as an answer.
  if (mesh_objects.empty() || !IsBox(l)) return {};
  const float offsets[kBoxValues] = {offset_min_x, offset_min_y, offset_min_z, offset_max_x, offset_max_y, offset_max_z};
  for (size_t i = 0; i < kBoxValues; ++i) l[i] += offsets[i];
  // This frame's root motion moves the box, then the animation's global scale change scales it.
  const glm::mat4 m = glm::translate(glm::scale(state->mvp_matrix, state->global_scale_ratio),
                                     state->root_translation_delta);
  const float mn[3] = {l[0], l[1], l[2]}, mx[3] = {l[3], l[4], l[5]};
  const std::array<glm::vec3, 8> corners = {
      glm::vec3(mn[0], mn[1], mn[2]), glm::vec3(mx[0], mn[1], mn[2]), glm::vec3(mn[0], mn[1], mx[2]),
      glm::vec3(mx[0], mn[1], mx[2]), glm::vec3(mn[0], mx[1], mn[2]), glm::vec3(mx[0], mx[1], mn[2]),
      glm::vec3(mn[0], mx[1], mx[2]), glm::vec3(mx[0], mx[1], mx[2])};
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  float min_x = w, min_y = h, max_x = 0.0f, max_y = 0.0f;
  bool any = false;
  for (const glm::vec3& corner : corners) {
    glm::vec2 ndc;
    if (!ClipToNdc(m, corner, ndc)) continue;  // behind the camera: no pixel to clamp
    any = true;
    const float px = static_cast<float>(UnitFromNdc(ndc.x) * static_cast<double>(width));
    const float py = static_cast<float>(UnitFromNdc(ndc.y) * static_cast<double>(height));
    // Each running value takes the new one only when the test holds, so NaN never replaces it.
    min_x = std::max(0.0f, px < min_x ? px : min_x);
    min_y = std::max(0.0f, py < min_y ? py : min_y);
    max_x = std::min(w, px > max_x ? px : max_x);
    max_y = std::min(h, py > max_y ? py : max_y);
  }
  if (!any) return {};
  return {min_x, min_y, max_x, max_y};
}

}  // namespace Controller
