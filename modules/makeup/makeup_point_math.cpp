/*
 * Computes positions and factors from face points without keeping any state, so the functions can
 * be called in any order. expandPoints changes its argument in place, while the others return a
 * value. Zero lengths are caught before a division and get a fixed answer.
 */
#include "modules/makeup/makeup_point_math.h"

#include <algorithm>
#include <cmath>

#include "modules/makeup/makeup.h"
#include "modules/makeup/lip_mask_api.h"

namespace {

constexpr double kExpand = 1.15;

// One piece of the eye-opening curve: v = a t + b t^2 + c t^3 + e on [from, to).
struct CurvePiece {
  float from, a, b, c, e;
};
constexpr float kShutEnd = -0.967742f, kOpenEnd = 0.415771f;
constexpr float kShutValue = 0.977827f, kOpenValue = -0.986696f;
constexpr CurvePiece kCurve[] = {{-0.967742f, 14.3922f, 23.0534f, 10.4513f, 2.78783f},
                                 {-0.587814f, -1.30398f, -4.24343f, -5.36497f, -0.219203f},
                                 {0.0752688f, -1.22556f, -6.81369f, 12.7865f, -0.218284f}};

}  // namespace

// The centre is complete before the first point is overwritten. For (0, 0) and (2, 4) it is (1,
// 2), and the points become (-0.15, -0.3) and (2.15, 4.3).
void expandPoints(std::vector<float>& points) {
  const size_t n = points.size();
  float c[2] = {0.0f, 0.0f};
  if (n >= 2) {
    float sx = 0.0f, sy = 0.0f;
    for (size_t i = 0; i + 1 < n; i += 2) {
      sx += points[i];
      sy += points[i + 1];
    }
    c[0] = 2.0f * sx / float(n);
    c[1] = 2.0f * sy / float(n);
  }
  for (size_t k = 0; k < n; ++k)
    points[k] = float(kExpand * double(points[k]) - (kExpand - 1.0) * double(c[k % 2]));
}

// Dividing by a² + b² means the line need not be normalised. Point (3, 1) and line (1, 0, -1) give
// d = 2 and the result (-1, 1).
glm::vec2 mir_p(glm::vec2 point, glm::vec3 line) {
  const float a = line.x, b = line.y;
  const double s = double(a) * double(a) + double(b) * double(b);
  if (s == 0.0) return point;
  const float d = (point.x * a + point.y * b) + line.z;
  const float ad = 2.0f * a * d, bd = 2.0f * b * d;
  return {float(double(point.x) - double(ad) / s), float(double(point.y) - double(bd) / s)};
}

// x = 0.15 gives t = 0, which falls in the second piece: v = -0.219203 and the result is about
// 0.39. Starting from kOpenValue covers both t above kOpenEnd and NaN, which fails both
// comparisons.
float rate_curve(float x) {
  const float q = x / 0.3f;
  const float t = q + q - 1.0f;
  float v = kOpenValue;
  if (t < kShutEnd) {
    v = kShutValue;
  } else if (t <= kOpenEnd) {
    const CurvePiece* piece = &kCurve[0];
    // The last piece starting at or below t wins, so kCurve must stay sorted by from.
    for (const CurvePiece& p : kCurve)
      if (t >= p.from) piece = &p;
    const float at = piece->a * t;
    const double t2 = double(t) * double(t), t3 = std::pow(double(t), 3.0);
    v = float(double(at) + (double(piece->b) * t2 + double(piece->c) * t3) + double(piece->e));
  }
  return (v + 1.0f) * 0.5f;
}

namespace kelo::makeup {

// d2 runs from p39 to the midpoint of p35 and p43. With d1 = 60 and d2 = 80 the result is 2 * (1 -
// 0.75) = 0.5.
float OutlineStretch(glm::vec2 p39, glm::vec2 p7, glm::vec2 p35, glm::vec2 p43) {
  const float d1 = std::hypot(p39.x - p7.x, p39.y - p7.y);
  const double mx = (double(p35.x) + double(p43.x)) / 2.0, my = (double(p35.y) + double(p43.y)) / 2.0;
  const float d2 = float(std::hypot(double(p39.x) - mx, double(p39.y) - my));
  if (d2 == 0.0f) return 0.0f;
  const float ratio = d1 / d2;
  const float k = float(2.0 * (1.0 - double(ratio)));
  return k > 0.0f ? k : 0.0f;
}

float LowerLashFactor(glm::vec2 l7, glm::vec2 l35, glm::vec2 l43, glm::vec2 l64) {
  const float span = std::hypot(l64.x - l7.x, l64.y - l7.y);
  if (!(span > 0.0f)) return 1.0f;
  const glm::vec2 m = (l35 + l43) * 0.5f;
  const float g = std::hypot(l64.x - m.x, l64.y - m.y) / span;
  const float u = std::clamp((g - 0.1f) / (0.3f - 0.1f), 0.0f, 1.0f);
  const float s = u * u * (3.0f - 2.0f * u);
  return std::max(s, 0.5f);
}

}  // namespace kelo::makeup

int CMakeup::LipMaskGetSize_Native() { return LipMaskGetSize(); }
