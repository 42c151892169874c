// Small transforms shared by the avatar modules. Quaternions are (x, y, z, w); Euler angles are
// (roll about X, pitch about Y, yaw about Z).
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Controller {

// The OpenGL orthographic projection (right-handed, depth to -1..1), as glOrtho.
glm::mat4 OrthoRH(float left, float right, float bottom, float top, float near_plane, float far_plane);
// Degrees; the quaternion is not renormalised, and the pitch saturates at +-90.
glm::vec3 Quat2Euler(glm::vec4 q);
// From radians to a unit quaternion; the inverse of Quat2Euler up to the angles' unit.
glm::vec4 Euler2Quat(glm::vec3 e);
// The unit direction of two angles in degrees: (0, 0) looks along -Z, `a` turns toward +X and
// `b` tilts downward.
glm::vec3 CreateDirection(float a, float b);
// The colour scaled by its intensity, not clamped.
glm::vec3 CreateColor(float r, float g, float b, float intensity);

}  // namespace Controller
