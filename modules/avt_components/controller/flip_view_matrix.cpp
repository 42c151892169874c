/*
 * Takes eye, look direction and up vector out of a view matrix by inverting it and passes them to
 * the overload that mirrors a camera given by points. Whenever a step has no usable result, the
 * caller gets its own matrix back.
 */
#include "modules/avt_components/controller/flip_view_matrix.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "modules/avt_components/controller/face_result_processing.h"

namespace Controller {
namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

glm::mat4 GetFlipViewMatrix(const glm::mat4& view, float h) {
  const float det = glm::determinant(view);
  if (!std::isfinite(det) || det == 0.0f) return view;
  const glm::mat4 camera = glm::inverse(view);
  const glm::vec3 eye(camera * glm::vec4(0, 0, 0, 1));
  const glm::vec3 look = glm::vec3(camera * glm::vec4(0, 0, -1, 1)) - eye;
  const glm::vec3 up = glm::vec3(camera * glm::vec4(0, 1, 0, 1)) - eye;
  // Looking straight along the up vector leaves no side axis to mirror.
  if (glm::length(glm::cross(up, glm::vec3(look.x, -look.y, look.z))) == 0.0f) return view;
  const glm::mat4 flipped = GetFlipViewMatrix(eye, eye + look, up, h);
  // All sixteen entries are checked, so one overflow or NaN is enough to fall back to the
  // unmirrored view.
  for (int c = 0; c < 4; ++c)
    if (!Finite(glm::vec3(flipped[c])) || !std::isfinite(flipped[c][3])) return view;
  return flipped;
}

}  // namespace Controller
