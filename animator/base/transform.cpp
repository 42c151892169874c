#include "animator/base/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace animator {
namespace {

constexpr float kLerpFirstEnd = 0.0001f;
constexpr float kLerpSecondEnd = 0.9999f;
constexpr float kNormalizeMinSquared = 1e-5f;
constexpr float kRotateAroundMinSquared = 0.1f;

// Quaternion of a pure rotation matrix r (r[c][r]), first case that applies.
glm::quat RotationToQuat(const float r[3][3]) {
  glm::quat q;
  const float trace = r[0][0] + r[1][1] + r[2][2];
  if (trace > 0.0f) {
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    q.w = s / 4.0f;
    q.x = (r[1][2] - r[2][1]) / s;
    q.y = (r[2][0] - r[0][2]) / s;
    q.z = (r[0][1] - r[1][0]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]);
    q.x = s / 4.0f;
    q.y = (r[0][1] + r[1][0]) / s;
    q.z = (r[0][2] + r[2][0]) / s;
    q.w = (r[1][2] - r[2][1]) / s;
  } else if (r[1][1] > r[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]);
    q.y = s / 4.0f;
    q.x = (r[0][1] + r[1][0]) / s;
    q.z = (r[1][2] + r[2][1]) / s;
    q.w = (r[2][0] - r[0][2]) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]);
    q.z = s / 4.0f;
    q.x = (r[0][2] + r[2][0]) / s;
    q.y = (r[1][2] + r[2][1]) / s;
    q.w = (r[0][1] - r[1][0]) / s;
  }
  return q;
}

}  // namespace

void decompose(glm::mat4 const& m, glm::vec3& translation, glm::quat& rotation, glm::vec3& scale) {
  translation = glm::vec3(m[3]);
  scale = glm::vec3(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
  if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
    rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  float r[3][3];
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r[c][row] = m[c][row] / scale[c];
  rotation = RotationToQuat(r);
}

TRS decompose(glm::mat4 const& m) {
  TRS out;
  decompose(m, out.translation, out.rotation, out.scale);
  return out;
}

glm::mat4 compose(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale) {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

glm::mat4 compose(glm::vec3 const& translation, glm::quat const& rotation) {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

glm::mat4 compose_inverse(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale) {
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), 1.0f / scale);
  return s * compose_inverse(translation, rotation);
}

glm::mat4 compose_inverse(glm::vec3 const& translation, glm::quat const& rotation) {
  return glm::mat4_cast(glm::inverse(rotation)) * glm::translate(glm::mat4(1.0f), -translation);
}

void decomposelookat(glm::mat4 const& view, glm::vec3& position, glm::vec3& target, glm::vec3& up) {
  const glm::mat4 inverse = glm::inverse(view);
  position = glm::vec3(inverse * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  target = glm::vec3(inverse * glm::vec4(0.0f, 0.0f, -1.0f, 1.0f));
  up = glm::vec3(inverse * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
}

glm::mat4 lerp_decomposed(glm::mat4 const& a, glm::mat4 const& b, float t) {
  glm::vec3 ta, sa, tb, sb;
  glm::quat qa, qb;
  decompose(a, ta, qa, sa);
  decompose(b, tb, qb, sb);
  const float u = 1.0f - t;
  return compose(ta * u + tb * t, slerp_shortest(qa, qb, t), sa * u + sb * t);
}

glm::mat4 lerpmat4(glm::mat4 const& a, glm::mat4 const& b, float t) {
  if (t < kLerpFirstEnd) return a;
  if (t > kLerpSecondEnd) return b;
  return lerp_decomposed(a, b, t);
}

glm::mat4 lerpmat4_quatonly(glm::mat4 const& a, glm::mat4 const& b, float t) {
  if (t < kLerpFirstEnd) return a;
  if (t > kLerpSecondEnd) return b;
  glm::vec3 ta, sa, tb, sb;
  glm::quat qa, qb;
  decompose(a, ta, qa, sa);
  decompose(b, tb, qb, sb);
  return compose(ta, slerp_shortest(qa, qb, t), sa);
}

glm::vec3 normalize_safe(glm::vec3 const& v) {
  const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
  if (squared < kNormalizeMinSquared) return glm::vec3(0.0f);
  return v * (1.0f / std::sqrt(squared));
}

float Clamp01(float x) {
  if (!(x > 0.0f)) return 0.0f;
  return std::min(x, 1.0f);
}

float Lerp(float a, float b, float t) { return (1.0f - t) * a + b * t; }

glm::vec3 RotateAround(glm::vec3 point, glm::vec3 pivot, glm::quat rotation) {
  const glm::vec3 d = point - pivot;
  if (glm::dot(d, d) < kRotateAroundMinSquared) return point;
  const glm::vec3 q(rotation.x, rotation.y, rotation.z);
  const glm::vec3 u = glm::cross(q, d);
  return pivot + d + 2.0f * (rotation.w * u + glm::cross(q, u));
}

float QuatToAngle(glm::quat a, glm::quat b) {
  // Rounding can push |a.b| of two equal unit quaternions past 1, where acos has no value.
  const float c = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return 2.0f * std::acos(c);
}

}  // namespace animator
