/*
 * Converts between quaternions and Euler angles and builds projections, directions and colours, as
 * functions that share no state. Quat2Euler returns degrees while Euler2Quat takes radians, so a
 * round trip needs a unit conversion in between.
 */
#include "modules/avt_components/instance/avatar_math.h"

#include <cmath>
#include <numbers>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/geometric.hpp>

namespace Controller {
namespace {

constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2.0f;

}  // namespace

glm::mat4 OrthoRH(float left, float right, float bottom, float top, float near_plane, float far_plane) {
  return glm::orthoRH_NO(left, right, bottom, top, near_plane, far_plane);
}

glm::vec3 Quat2Euler(glm::vec4 q) {
  const float roll = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
  const float s = 2.0f * (q.w * q.y - q.x * q.z);
  // Rounding or a quaternion longer than unit length can push s past 1, where asin gives NaN, so
  // the pitch is pinned to a quarter turn with the sign of s.
  const float pitch = std::fabs(s) < 1.0f ? std::asin(s) : (s > 0.0f ? kHalfPi : -kHalfPi);
  const float yaw = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
  return glm::vec3(roll, pitch, yaw) * kDegreesPerRadian;
}

glm::vec4 Euler2Quat(glm::vec3 e) {
  // Half angles: a roll of pi alone gives sr = 1 and cr = 0, hence (1, 0, 0, 0).
  const float cr = std::cos(e.x * 0.5f), sr = std::sin(e.x * 0.5f);
  const float cp = std::cos(e.y * 0.5f), sp = std::sin(e.y * 0.5f);
  const float cy = std::cos(e.z * 0.5f), sy = std::sin(e.z * 0.5f);
  const glm::vec4 q(sr * cp * cy - cr * sp * sy,  // x
                    cr * sp * cy + sr * cp * sy,  // y
                    cr * cp * sy - sr * sp * cy,  // z
                    cr * cp * cy + sr * sp * sy);  // w
  return q / glm::length(q);
}

glm::vec3 CreateDirection(float a, float b) {
  const float ra = a / 180.0f * kPi;
  const float rb = b / 180.0f * kPi;
  // Up to rounding, (90, 0) gives +X and (0, 90) gives -Y.
  return glm::vec3(std::sin(ra) * std::cos(rb), -std::sin(rb), -std::cos(ra) * std::cos(rb));
}

glm::vec3 CreateColor(float r, float g, float b, float intensity) { return glm::vec3(r, g, b) * intensity; }

}  // namespace Controller
