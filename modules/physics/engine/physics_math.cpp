/*
 * Converts between Euler angles, axis-angle pairs and quaternions, and mirrors rotations across
 * the XY plane by way of quaternions. Limits pass through the same Euler mirroring and are then
 * put back in order. The bit casts and most half-float work are left to HMath.
 */
#include "modules/physics/engine/physics_math.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/hmath.h"

namespace {

// Cosine and sine of half the angle, taken in double precision and rounded to float.
struct HalfAngle {
  float c, s;
};
HalfAngle HalfAngleOf(float angle) {
  const double half = static_cast<double>(angle) * 0.5;
  return {static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half))};
}

constexpr uint32_t kPiInside = 0x40490FDA;      // one unit in the last place inside pi
constexpr uint32_t kHalfPiInside = 0x3FC90FD9;  // two units inside pi/2

}  // namespace

glm::quat fromAxisAngleRadians(glm::vec3 axis, float angle) {
  const float squared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
  // Also catches a NaN axis, and one so short that its squares underflow to zero, before the
  // division.
  if (!(squared > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 n = axis * (1.0f / std::sqrt(squared));
  const HalfAngle h = HalfAngleOf(angle);
  return glm::quat(h.c, h.s * n.x, h.s * n.y, h.s * n.z);
}

glm::quat fromEulerAnglesRadians(glm::vec3 e) {
  const glm::quat qz = fromAxisAngleRadians(glm::vec3(0, 0, 1), e.z);
  const glm::quat qy = fromAxisAngleRadians(glm::vec3(0, 1, 0), e.y);
  const glm::quat qx = fromAxisAngleRadians(glm::vec3(1, 0, 0), e.x);
  return qz * qy * qx;
}

glm::vec3 toEulerAnglesRadians(glm::quat q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  const float aboutX = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
  // Rounding can push the sine slightly past 1, where asin would give NaN.
  const float aboutY = std::asin(std::clamp(2.0f * (w * y - x * z), -1.0f, 1.0f));
  const float aboutZ = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
  return glm::vec3(aboutX, aboutY, aboutZ);
}

// Turns about X and Y reverse while those about Z stay, so Euler angles (a, b, c) become (-a, -b,
// c).
glm::quat flipZAxisOfQuaternion(glm::quat q) { return glm::quat(q.w, -q.x, -q.y, q.z); }

glm::vec3 flipZAxisOfEulerAnglesRadians(glm::vec3 e) {
  return toEulerAnglesRadians(flipZAxisOfQuaternion(fromEulerAnglesRadians(e)));
}

// Angles outside the clamped range would come back from the quaternion as different ones.
// Mirroring negates X and Y, which reverses their order: X limits 0.2 and 0.5, the other angles
// zero, become -0.2 and -0.5 and are swapped to -0.5 and -0.2.
void flipZAxisOfRotationalLimits(glm::vec3& lower, glm::vec3& upper) {
  const float pi = IntAsFloat(static_cast<int32_t>(kPiInside));
  const float halfPi = IntAsFloat(static_cast<int32_t>(kHalfPiInside));
  const glm::vec3 bound(pi, halfPi, pi);
  lower = flipZAxisOfEulerAnglesRadians(glm::clamp(lower, -bound, bound));
  upper = flipZAxisOfEulerAnglesRadians(glm::clamp(upper, -bound, bound));
  for (int i = 0; i < 3; ++i)
    if (lower[i] > upper[i]) std::swap(lower[i], upper[i]);
}

std::ostream& operator<<(std::ostream& out, const glm::vec3& v) { return out << v.x << ", " << v.y << ", " << v.z; }

std::ostream& operator<<(std::ostream& out, const glm::vec4& v) {
  return out << v.x << ", " << v.y << ", " << v.z << ", " << v.w;
}

std::ostream& operator<<(std::ostream& out, const glm::quat& q) {
  return out << q.w << ", " << q.x << ", " << q.y << ", " << q.z;
}

std::ostream& operator<<(std::ostream& out, const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    if (c > 0) out << '\n';
    out << m[c];
  }
  return out;
}

uint16_t float2half(float f) { return static_cast<uint16_t>(HMath::float2half(f)); }

float half2float(uint16_t h) {
  // All exponent bits set with a nonzero fraction is NaN, so 0x7E00 and 0xFE00 both lose sign and
  // payload, while infinity, 0x7C00, goes to HMath.
  const bool nan = (h & 0x7C00u) == 0x7C00u && (h & 0x3FFu) != 0;
  return nan ? IntAsFloat(0x7FFFFFFF) : HMath::half2float(h);
}

int32_t FloatAsInt(float f) { return HMath::floatAsInt(f); }
float IntAsFloat(int32_t i) { return HMath::intAsFloat(i); }
