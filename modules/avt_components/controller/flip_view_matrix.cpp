#include "modules/avt_components/controller/flip_view_matrix.h"

#include <cmath>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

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
  const glm::vec3 mirrored_eye(eye.x, 2.0f * h - eye.y, eye.z);
  const glm::vec3 mirrored_look(look.x, -look.y, look.z);
  const glm::vec3 side_raw = glm::cross(up, mirrored_look);
  if (glm::length(side_raw) == 0.0f) return view;
  const glm::vec3 side = glm::normalize(side_raw);
  const glm::vec3 mirrored_up = glm::normalize(glm::cross(side, mirrored_look));
  if (!Finite(mirrored_up) || !Finite(mirrored_eye)) return view;
  return glm::lookAtRH(mirrored_eye, mirrored_eye + mirrored_look, mirrored_up);
}

}  // namespace Controller
