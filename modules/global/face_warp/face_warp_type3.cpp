// Warp programme 3: power-law enlargement of both eyes, then fourteen face moves, in units of
// the image height.
#include <algorithm>
#include <cmath>

#include "modules/global/face_warp/face_warp.h"
#include "modules/global/face_warp/face_warp_checks.h"
#include "modules/global/face_warp/face_warp_timer.h"
#include "utils/log.h"

namespace kelo {

using glm::vec2;

namespace {

// Moves the points of a warp grid in place, so that the eyes grow and the face contour shifts. The
// landmarks are turned once into centres and a fixed table of steps; a grid point then passes
// through the eye blend and the table in order, each step starting where the last one left it.
// Strengths, eye radii, standard length and dims are members read here, so they must be set before
// the call. Refused input returns false before the grid is touched.
float Len(vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A face move: q −= w·D, D either fixed or coef·(target − q) from the current point.
struct FaceStep {
  vec2 centre;
  float radius;
  bool follows_point;
  vec2 d;       // fixed displacement
  float coef;   // of the point-following form
  vec2 target;  // of the point-following form
};

struct EyeMove {
  vec2 o;
  float w;
};

// Returns a weighted offset and its weight. With r = 1, d = 0.5 and gamma = 1.5, p is about 0.354,
// so the point is drawn in to 0.354 from m with weight 0.646.
EyeMove Eye(vec2 q, vec2 m, float r, float gamma) {
  const float d = Len(q - m);
  // Outside the radius, or too near m to divide by d, the eye votes for no movement with full
  // weight. The negated comparisons send NaN the same way.
  if (!(d <= r) || !(double(d) >= 0.0001)) return {vec2(0.f), 1.f};
  const float t = std::min(d / r, 1.f);
  const float p = std::pow(t, gamma);
  const float rho = std::min(r * p, d);
  return {(1.f - p) * (m + rho * (q - m) * (1.f / d) - q), 1.f - p};
}

}  // namespace

bool FaceWarp::ProcessFaceWarp_Type3(WarpGrid& grid, std::span<const float> landmarks) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "FaceWarp::ProcessFaceWarp_Type3 begin");
  face_warp::ProfileTimer timer("timer_cpu_facewarp_type3");
  if (grid.empty()) return true;
  if (landmarks.size() < 2 * static_cast<size_t>(kFaceWarpLandmarksType0To3)) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "face warp: {} landmark floats, at least {} needed", landmarks.size(),
          2 * kFaceWarpLandmarksType0To3);
    return false;
  }
  // The bounds keep the int conversion below in range and s away from zero; NaN fails them too.
  if (!(std::fabs(image_size.y) >= 1.f && std::fabs(image_size.y) < 2.1e9f) || !face_warp::UsableDims(dims)) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "face warp: image height {} or dims {}x{} refused", image_size.y, dims.x, dims.y);
    return false;
  }
  const float s = float(int(image_size.y));
  const auto P = [&](int k) { return vec2(landmarks[2 * k], landmarks[2 * k + 1]) / vec2(s, s); };

  const vec2 m1 = 0.5f * P(27) + 0.5f * P(29);
  const vec2 m2 = 0.5f * P(31) + 0.5f * P(33);
  const vec2 nose = 0.5f * (P(36) + P(42));
  const vec2 c7 = (P(7) - P(64)) * 0.7f + P(64);
  const vec2 c5 = (P(7) - P(64)) * 0.5f + P(64);
  const vec2 q1 = 0.5f * (P(3) + P(4));
  const vec2 q2 = 0.5f * (P(11) + P(10));
  // Equals 1 + 0.5·eye_scale, so a scale of 0 gives exponent 1 and leaves the eyes unchanged.
  const float gamma = static_cast<float>(1.5 * eye_scale + (1.0 - eye_scale));
  const float f = static_cast<float>(0.5 * g_intensity_face + g_face_scale);
  const double len = standardLength;
  const float r06 = static_cast<float>(0.6 * len), r12 = static_cast<float>(1.2 * len);
  const vec2 p64 = P(64);

  const auto fixed = [](vec2 c, float r, vec2 d) { return FaceStep{c, r, false, d, 0.f, vec2(0.f)}; };
  const auto follow = [](vec2 c, float r, float coef, vec2 t) { return FaceStep{c, r, true, vec2(0.f), coef, t}; };
  const FaceStep steps[14] = {
      fixed(P(2), 0.5f * standardLength, f * 0.06f * (nose - P(2))),
      fixed(P(12), 0.5f * standardLength, f * 0.06f * (nose - P(12))),
      fixed(P(4), r12, f * 0.08f * (p64 - P(4))),
      fixed(P(10), r12, f * 0.08f * (p64 - P(10))),
      fixed(P(5), r12, f * 0.02f * (c7 - P(5))),
      fixed(P(9), r12, f * 0.02f * (c7 - P(9))),
      fixed(P(7), static_cast<float>(1.35 * len), f * 0.08f * (p64 - P(7))),
      follow(P(5), r06, f * 0.03f, c5),
      follow(P(9), r06, f * 0.03f, c5),
      follow(P(4), r06, f * 0.008f, p64),
      follow(P(10), r06, f * 0.008f, p64),
      follow(q1, r06, f * 0.015f, p64),
      follow(q2, r06, f * 0.015f, p64),
      fixed(P(7), static_cast<float>(0.35 * len), -f * 0.05f * (c5 - P(7))),
  };

  const float r0 = eye_radius0, r1 = eye_radius1;
  for (vec2& point : grid) {
    vec2 q = point * dims;
    const EyeMove e1 = Eye(q, m1, r0, gamma);
    const EyeMove e2 = Eye(q, m2, r1, gamma);
    const float wsum = e1.w + e2.w;
    // Both weights can be 0 when the point lies exactly on both radii, which would make this 0/0.
    if (wsum > 0.f) q = q + (e1.o + e2.o) / wsum;
    for (const FaceStep& st : steps) {
      // A radius of nothing would divide by zero at its own centre.
      if (!(st.radius > 0.f)) continue;
      const vec2 dq = q - st.centre;
      if (dq.x * dq.x + dq.y * dq.y > st.radius * st.radius) continue;
      // Full strength at the centre, fading linearly to nothing at the radius: a quarter of the
      // way out gives 0.75.
      const float w = std::max(0.f, std::min(1.f, 1.f - Len(st.centre - q) / st.radius));
      const vec2 d = st.follows_point ? st.coef * (st.target - q) : st.d;
      q = q - w * d;
    }
    point = q / dims;
  }
  return true;
}

}  // namespace kelo
