// Matrix helpers of the instance's pose steps. Quaternions are (x, y, z, w).
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace Controller {

// The rotation matrix of q, not normalised first: a quaternion of other length also scales.
inline glm::mat4 QuaternionMatrix(const glm::vec4& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return glm::mat4(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,  //
                   2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,  //
                   2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,  //
                   0, 0, 0, 1);
}

inline glm::vec4 Conjugate(const glm::vec4& q) { return {-q.x, -q.y, -q.z, q.w}; }

}  // namespace Controller
