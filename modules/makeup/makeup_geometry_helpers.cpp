// Free geometry helpers of the makeup controller, in 32-bit floats.
#include <cmath>

#include "face_makeup/face_template_cxx_api.h"
#include "modules/makeup/makeup_geometry_cxx_api.h"

// Stateless geometry for the makeup controller: midpoints, one component of a quaternion rotation,
// angles, distances and turned rectangles. The functions check the sizes of their lists and answer
// bad input with an empty, zero or shortened result instead of failing.
std::vector<float> calcInterpolatePoints(const std::vector<float>& points, const std::vector<int>& pairs) {
  std::vector<float> out;
  const size_t count = points.size() / 2;
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
    const int i = pairs[k], j = pairs[k + 1];
    if (i < 0 || j < 0 || size_t(i) >= count || size_t(j) >= count) continue;
    out.push_back((points[2 * size_t(i)] + points[2 * size_t(j)]) * 0.5f);
    out.push_back((points[2 * size_t(i) + 1] + points[2 * size_t(j) + 1]) * 0.5f);
  }
  return out;
}

float RotateVector(std::vector<float> v, std::vector<float> q) {
  if (v.size() < 3) return 0.0f;
  return RotateVectorOf(v.data(), q);
}

float RotateVectorOf(const float v[3], const std::vector<float>& q) {
  if (q.size() < 4) return 0.0f;
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  // The middle row of the quaternion's rotation matrix times v. For the identity (0, 0, 0, 1) the
  // factors are 0, 1 and 0, which leaves v[1].
  return 2.0f * (x * y + z * w) * v[0] + (2.0f * y * y + 2.0f * w * w - 1.0f) * v[1] +
         2.0f * (y * z - x * w) * v[2];
}

float calcAngle(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() < 2 || b.size() < 2) return 0.0f;
  return calcAngle(a.data(), b.data());
}

float makeup_distanceP(float a, float b, float c, float d) { return distanceP(a, b, c, d); }

std::vector<float> makeupPointsCalc(float angle, float w, float h, std::vector<float> p) {
  std::vector<float> out(8, 0.0f);
  if (p.size() < 4 || p[0] == 0.0f || p[1] == 0.0f) return out;
  const float dx[2] = {(p[2] + w) - p[2], (p[2] - w) - p[2]};
  const float dy[2] = {(p[3] - h) - p[3], (h + p[3]) - p[3]};
  const float s = std::sin(angle), c = std::cos(angle);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const size_t k = size_t(2 * i + j);
      // Coordinates are fractions of the area, so the turn rescales by p[1] / p[0] and back to
      // keep right angles in a non-square area. Corners come as (+w, -h), (+w, +h), (-w, -h), (-w,
      // +h).
      out[k] = p[2] + (c * dx[i] - ((dy[j] * p[1]) / p[0]) * s);
      out[4 + k] = p[3] + (((dx[i] * s) * p[0]) / p[1] + c * dy[j]);
    }
  return out;
}
