/*
 * Fits in two stages: CalcPNP gives a scale and an in-plane angle, which are applied to both a and
 * list, and CalcPNPTrans then fits the turned a onto b. The points of list go through that second
 * matrix, and a refusal at either stage yields an empty result.
 */
#include "modules/facetransfer/face_pose_mapping.h"

#include <cmath>

#include "face_change/face_pose_api.h"
#include "utils/hmath.h"

std::vector<float> calcPNPPosition(std::vector<float>& a, std::vector<float>& b, const std::vector<float>& list,
                                   int /*width*/, int /*height*/) {
  const int n = static_cast<int>(a.size() / 2);
  const size_t m = list.size() / 2;
  if (m == 0 || n < 2 || b.size() / 2 < size_t(n)) return {};
  std::vector<float> M(16, 0.f);
  if (CalcPNP(a.data(), b.data(), n, M.data()) != 0) return {};
  // Clears the terms that involve depth, so that ToZYZ sees a turn within the image plane only.
  M[3] = M[7] = M[8] = M[9] = M[11] = 0.f;
  M[10] = 1.f;
  // The fit's scale whatever its roll: the first element alone is the scale times the cosine.
  const float s = std::sqrt(M[0] * M[0] + M[1] * M[1]);
  const float theta = HMath::ToZYZ(M)[0];
  const float c = std::cos(theta), sn = std::sin(theta);
  // Scales, then rotates by theta about the origin: with scale 2 and a quarter turn, (1, 0)
  // becomes (0, 2).
  const auto turn = [&](const std::vector<float>& in, size_t count, std::vector<float>& out) {
    out.clear();
    for (size_t i = 0; i < count; ++i) {
      const float x = in[2 * i] * s, y = in[2 * i + 1] * s;
      out.push_back(x * c - y * sn);
      out.push_back(y * c + x * sn);
    }
  };
  std::vector<float> turned_a, turned_list;
  turn(a, size_t(n), turned_a);
  turn(list, m, turned_list);
  std::vector<float> T(16, 0.f);
  if (CalcPNPTrans(turned_a.data(), b.data(), n, T.data()) != 0) return {};
  T[8] = T[9] = T[11] = 0.f;
  T[10] = 1.f;
  std::vector<float> result;
  result.reserve(2 * m);
  for (size_t j = 0; j < m; ++j) {
    const std::vector<float> q = HMath::TransformPoint(T, {turned_list[2 * j], turned_list[2 * j + 1], 0.f, 1.f});
    result.push_back(q[0]);
    result.push_back(q[1]);
  }
  return result;
}
