// Rotations and half floats of the physics JSON and bone records: Euler angles (radians, about X,
// Y and Z, applied in that order), axis-angle pairs and quaternions; mirroring across the XY
// plane; stream output of glm values; single floats to and from 16-bit half floats.
#pragma once

#include <cstdint>
#include <ostream>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// The quaternion of Rz(e.z)·Ry(e.y)·Rx(e.x): a vector is turned about X first, then Y, then Z.
glm::quat fromEulerAnglesRadians(glm::vec3 e);
// The Euler angles of q, the inverse of fromEulerAnglesRadians inside (-pi, pi) about X and Z
// and (-pi/2, pi/2) about Y.
glm::vec3 toEulerAnglesRadians(glm::quat q);
// The rotation by angle about axis; the identity for a zero axis, which names no direction.
glm::quat fromAxisAngleRadians(glm::vec3 axis, float angle);

// The rotation seen in a frame whose Z axis is reversed.
glm::quat flipZAxisOfQuaternion(glm::quat q);
glm::vec3 flipZAxisOfEulerAnglesRadians(glm::vec3 e);
// Mirrors a pair of Euler-angle limits, keeping each component's lower bound below its upper one.
void flipZAxisOfRotationalLimits(glm::vec3& lower, glm::vec3& upper);

// "x, y, z", "x, y, z, w", the quaternion as "w, x, y, z", and a matrix as four lines, one per
// column.
std::ostream& operator<<(std::ostream& out, const glm::vec3& v);
std::ostream& operator<<(std::ostream& out, const glm::vec4& v);
std::ostream& operator<<(std::ostream& out, const glm::quat& q);
std::ostream& operator<<(std::ostream& out, const glm::mat4& m);

// Rounds to nearest, ties away from zero; values below the smallest subnormal give +0.
uint16_t float2half(float f);
// Exact, subnormals included; every NaN gives the NaN with bits 0x7FFFFFFF.
float half2float(uint16_t h);
int32_t FloatAsInt(float f);
float IntAsFloat(int32_t i);
