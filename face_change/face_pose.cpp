// The similarity fit between two lists of face points, and the point-in-triangles test.
// GCC 12 takes the 4-lane copies of umeyama's 3-vectors for reads past their end (they never run).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <Eigen/Geometry>
#pragma GCC diagnostic pop
#include <cmath>

#include "face_change/face_pose_api.h"
#include "face_change/face_pose_cxx_api.h"

namespace {

constexpr int kRefused = -1;

// The least-squares similarity from first onto second (points lifted to z = 0), or false when it
// is not defined: fewer than two distinct source points, or a result that is not finite.
bool FitSimilarity(const float* first, const float* second, int n, Eigen::Matrix4f& t) {
  if (!first || !second || n < 2) return false;
  bool distinct = false;
  for (int i = 1; i < n && !distinct; ++i) distinct = first[2 * i] != first[0] || first[2 * i + 1] != first[1];
  if (!distinct) return false;
  Eigen::Matrix3Xf src = Eigen::Matrix3Xf::Zero(3, n), dst = Eigen::Matrix3Xf::Zero(3, n);
  for (int i = 0; i < n; ++i) {
    src(0, i) = first[2 * i], src(1, i) = first[2 * i + 1];
    dst(0, i) = second[2 * i], dst(1, i) = second[2 * i + 1];
  }
  t = Eigen::umeyama(src, dst, true);
  return t.allFinite();
}

}  // namespace

int CalcPNP(const float* first, const float* second, int n, float* out) {
  Eigen::Matrix4f t;
  if (!out || !FitSimilarity(first, second, n, t)) return kRefused;
  // The rotation block goes out with its off-diagonal elements negated; the bottom row's first
  // three elements are left as the caller had them.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out[4 * r + c] = (c < 3 && c != r) ? -t(r, c) : t(r, c);
  out[15] = t(3, 3);
  return 0;
}

int CalcPNPTrans(const float* first, const float* second, int n, float* out) {
  Eigen::Matrix4f t;
  if (!out || !FitSimilarity(first, second, n, t)) return kRefused;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[4 * r + c] = t(r, c);
  return 0;
}

float crossProduct(PointD a, PointD b) { return a.x * b.y - a.y * b.x; }

bool isInFace(const float* point, const float* corners, int corner_count) {
  if (!point || !corners || corner_count < 3) return false;
  const PointD p{point[0], point[1]};
  const auto rel = [&](int i) { return PointD{corners[2 * i] - p.x, corners[2 * i + 1] - p.y}; };
  for (int t = 0; t < corner_count / 3; ++t) {
    const PointD a = rel(3 * t), b = rel(3 * t + 1), c = rel(3 * t + 2);
    if (crossProduct({b.x - a.x, b.y - a.y}, {c.x - a.x, c.y - a.y}) == 0) continue;  // no area
    const float c1 = crossProduct(a, b), c2 = crossProduct(b, c), c3 = crossProduct(c, a);
    // Inside or on an edge: the three signs agree, whichever way the corners turn.
    if ((c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0)) return true;
  }
  return false;
}
