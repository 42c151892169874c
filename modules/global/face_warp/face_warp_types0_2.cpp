// Warp programmes 0 to 2: one recipe (polynomial eye enlargement, contour pulled inwards,
// blended with the entry grid) with per-type constants.
#include <algorithm>
#include <cmath>

#include "modules/global/face_warp/face_warp.h"
#include "modules/global/face_warp/face_warp_timer.h"
#include "utils/log.h"

namespace kelo {

using glm::vec2;

namespace {

enum class EyeRadius { TwiceEyeWidth, EyeDistance, EyeWidthWide };
// Chin is a computed point, 70% of the way from P(64) to P(7), not a landmark.
enum class Anchor { P64, Chin };
enum class StepRadius { De, De1_1, De1_2, De1_5 };

// A factor of 0.96 asks for a move of 4% of the landmark's distance to the anchor, towards it.
struct ContourStep {
  int landmark;
  Anchor anchor;
  float factor;
  StepRadius radius;
};

struct Recipe {
  const char* timer;
  EyeRadius eye_radius;
  float centre_shift;  // scaling centres move this fraction towards the other eye
  double poly[6];      // c5 … c0
  // Must equal the number of filled steps. Unfilled entries are zero, that is landmark 0 with
  // factor 0, so a count too high would pull that landmark all the way to P64. The limit of 9 is
  // shared with the PreparedStep array in RunRecipe.
  int step_count;
  ContourStep steps[9];
};

// Indexed by type, so the order matters. Each polynomial is about 1 at the rim of the eye radius
// (type 0 sums to 1.0124), which keeps the edge nearly seamless. At the centre only c0 is left,
// 0.4686 for type 0, and coordinates drawn in towards the centre make the eye look larger.
constexpr Recipe kRecipes[3] = {
    {"timer_cpu_facewarp_type0",
     EyeRadius::TwiceEyeWidth,
     0.f,
     {7.0316, -20.1731, 21.8665, -11.2816, 3.1004, 0.4686},
     7,
     {{11, Anchor::P64, 0.96f, StepRadius::De},
      {3, Anchor::P64, 0.96f, StepRadius::De},
      {7, Anchor::P64, 0.9f, StepRadius::De1_5},
      {8, Anchor::Chin, 0.95f, StepRadius::De1_2},
      {6, Anchor::Chin, 0.95f, StepRadius::De1_2},
      {9, Anchor::Chin, 0.9f, StepRadius::De1_2},
      {5, Anchor::Chin, 0.9f, StepRadius::De1_2}}},
    {"timer_cpu_facewarp_type1",
     EyeRadius::EyeDistance,
     0.035f,
     {7.15, -20.4465, 22.0536, -11.2808, 3.0376, 0.499},
     7,
     {{11, Anchor::P64, 0.965f, StepRadius::De1_1},
      {3, Anchor::P64, 0.965f, StepRadius::De1_1},
      {7, Anchor::P64, 0.87f, StepRadius::De1_5},
      {8, Anchor::P64, 0.94f, StepRadius::De1_2},
      {6, Anchor::P64, 0.94f, StepRadius::De1_2},
      {9, Anchor::Chin, 0.89f, StepRadius::De1_2},
      {5, Anchor::Chin, 0.89f, StepRadius::De1_2}}},
    {"timer_cpu_facewarp_type2",
     EyeRadius::EyeWidthWide,
     0.f,
     {6.2931, -18.0126, 19.4737, -10.0146, 2.7262, 0.5455},
     9,
     {{11, Anchor::P64, 0.97f, StepRadius::De},
      {3, Anchor::P64, 0.97f, StepRadius::De},
      {10, Anchor::P64, 0.98f, StepRadius::De},
      {4, Anchor::P64, 0.98f, StepRadius::De},
      {7, Anchor::P64, 0.94f, StepRadius::De1_5},
      {8, Anchor::Chin, 0.97f, StepRadius::De1_2},
      {6, Anchor::Chin, 0.97f, StepRadius::De1_2},
      {9, Anchor::Chin, 0.93f, StepRadius::De1_2},
      {5, Anchor::Chin, 0.93f, StepRadius::De1_2}}},
};

float Len(vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float Radius(StepRadius kind, float de) {
  switch (kind) {
    case StepRadius::De: return de;
    case StepRadius::De1_1: return static_cast<float>(1.1 * de);
    case StepRadius::De1_2: return static_cast<float>(1.2 * de);
    case StepRadius::De1_5: return 1.5f * de;
  }
  return de;
}

// Net factors are 0.6 * k1 * eye_width, 0.27 * k1 * de and 0.54 * k1 * eye_width. A k1 of 0 or
// less yields no positive radius, and RunRecipe then skips the eyes.
float EyeRadiusOf(const Recipe& recipe, float k1, float eye_width, float de) {
  switch (recipe.eye_radius) {
    case EyeRadius::TwiceEyeWidth: return static_cast<float>(2.0 * (k1 * (0.3 * eye_width)));
    case EyeRadius::EyeDistance: return static_cast<float>(k1 * (0.3 * de) * 0.9);
    case EyeRadius::EyeWidthWide: return static_cast<float>(k1 * (0.36 * eye_width) * 1.5);
  }
  return 0.f;
}

float Poly(const double (&c)[6], float t) {
  const double x = t;
  return static_cast<float>(((((c[0] * x + c[1]) * x + c[2]) * x + c[3]) * x + c[4]) * x + c[5]);
}

// A prepared contour move: g −= k2·w·(min(Rs, ℓ)/ℓ)·D with w fading over Rs around P.
struct PreparedStep {
  vec2 p, d;
  float len, radius;
};

bool RunRecipe(const FaceWarp& fw, const Recipe& recipe, WarpGrid& grid, std::span<const float> lm) {
  if (lm.size() < 2 * static_cast<size_t>(kFaceWarpLandmarksType0To3)) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "face warp: {} landmark floats, at least {} needed", lm.size(),
          2 * kFaceWarpLandmarksType0To3);
    return false;
  }
  // Negated so that NaN fails as well; the upper bound keeps the int casts below in range, as
  // casting a larger float would be undefined. The sign is not tested.
  if (!(std::fabs(fw.image_size.x) >= 1.f && std::fabs(fw.image_size.x) < 2.1e9f &&
        std::fabs(fw.image_size.y) >= 1.f && std::fabs(fw.image_size.y) < 2.1e9f)) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "face warp: image size {}x{} refused", fw.image_size.x, fw.image_size.y);
    return false;
  }
  const vec2 size(float(int(fw.image_size.x)), float(int(fw.image_size.y)));
  const auto P = [&](int k) { return vec2(lm[2 * k], lm[2 * k + 1]) / size; };

  const vec2 m1 = 0.5f * P(29) + 0.5f * P(27);
  const vec2 m2 = 0.5f * P(33) + 0.5f * P(31);
  const vec2 chin = (P(7) - P(64)) * 0.7f + P(64);

  // Lengths are measured in this scaled space, while the grid and the centres stay in coordinates
  // divided by the image size.
  const vec2 scale = fw.xy_a * fw.image_ratio_to_std_size_inv;
  const vec2 m1s = m1 * scale, m2s = m2 * scale;
  const float de = Len(m1s - m2s);
  const float eye_width = Len(P(27) * scale - P(29) * scale);
  const float eye_r = EyeRadiusOf(recipe, fw.myparameter1, eye_width, de);
  const bool eyes = eye_r > 0.f && std::isfinite(eye_r);
  // True when the eyes lie apart mainly along x; eye_distance then shrinks dx by 0.5625, so the
  // eye zone reaches 1 / 0.5625 = 1.78 times farther in x than in y.
  const bool upright = std::fabs(m2s.x - m1s.x) > std::fabs(m2s.y - m1s.y);
  const vec2 z2 = m2 + recipe.centre_shift * (m1 - m2);
  const vec2 z1 = m1 + recipe.centre_shift * (m2 - m1);

  PreparedStep steps[9];
  int step_count = 0;
  for (int s = 0; s < recipe.step_count; ++s) {
    const ContourStep& cs = recipe.steps[s];
    const vec2 p = P(cs.landmark);
    const vec2 a = cs.anchor == Anchor::P64 ? P(64) : chin;
    // Equals (factor - 1) * (p - a), which points at the anchor. The grid loop subtracts it, so
    // with a positive k2 samples are taken farther out and the picture moves inwards.
    const vec2 d = ((p - a) * cs.factor + a) - p;
    const float len = Len(d);
    const float radius = Radius(cs.radius, de);
    // A move of no length or a radius of nothing has no direction to fade along.
    if (!(len > 0.f) || !(radius > 0.f) || !std::isfinite(len) || !std::isfinite(radius)) continue;
    steps[step_count++] = {p, d, len, radius};
  }

  const auto eye_distance = [upright](vec2 m, vec2 g) {
    const float dx = m.x - g.x, dy = m.y - g.y;
    return upright ? std::sqrt((0.5625f * dx) * (0.5625f * dx) + dy * dy)
                   : std::sqrt(dx * dx + (0.5625f * dy) * (0.5625f * dy));
  };
  const float k0 = fw.myparameter, k2 = fw.myparameter2;
  for (vec2& point : grid) {
    const vec2 g0 = point;
    vec2 g = g0;
    if (eyes) {
      float d = eye_distance(m2, g);
      // The test d <= eye_r keeps the polynomial's argument within 0 to 1. The second eye tests
      // the point the first has already moved.
      if (d <= eye_r) g = z2 + Poly(recipe.poly, d / eye_r) * (g - z2);
      d = eye_distance(m1, g);
      if (d <= eye_r) g = z1 + Poly(recipe.poly, d / eye_r) * (g - z1);
    }
    for (int s = 0; s < step_count; ++s) {
      const PreparedStep& st = steps[s];
      // Measured from the running g, so the order of the steps affects the result.
      const float w = std::max(0.f, std::min(1.f, 1.f - Len(st.p - g) / st.radius));
      // The move is capped at the radius: len 0.3 with radius 0.2 gives a factor of 2/3, and thus
      // a move of 0.2 at full weight and k2 = 1.
      g = g - k2 * w * (std::min(st.radius, st.len) / st.len) * st.d;
    }
    point = vec2(g0.x + (g.x - g0.x) * k0, g0.y + (g.y - g0.y) * k0);
  }
  return true;
}

// The type must be 0 to 2, as it indexes kRecipes directly. An empty grid succeeds before the
// landmark and size checks.
bool RunType(const FaceWarp& fw, int type, WarpGrid& grid, std::span<const float> lm) {
  const Recipe& recipe = kRecipes[type];
  face_warp::ProfileTimer timer(recipe.timer);
  if (grid.empty()) return true;
  return RunRecipe(fw, recipe, grid, lm);
}

}  // namespace

bool FaceWarp::ProcessFaceWarp_Type0(WarpGrid& grid, std::span<const float> landmarks) {
  return RunType(*this, 0, grid, landmarks);
}

bool FaceWarp::ProcessFaceWarp_Type1(WarpGrid& grid, std::span<const float> landmarks) {
  return RunType(*this, 1, grid, landmarks);
}

bool FaceWarp::ProcessFaceWarp_Type2(WarpGrid& grid, std::span<const float> landmarks) {
  return RunType(*this, 2, grid, landmarks);
}

}  // namespace kelo
