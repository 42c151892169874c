// The second-generation makeup's point functions: the outline enlargement, the point mirror, the
// eye-opening curve, the outline stretch and lower-lash factors, the lash fold and the brow-warp
// triangles chosen by the brow scores.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_point_math.h"

namespace kelo::test {
namespace {

using kelo::makeup::BrowWarpTriangles;
using kelo::makeup::LowerLashFactor;
using kelo::makeup::OutlineStretch;

TEST(MakeupPointMath, ExpandPointsMovesEveryPointAwayFromTheCentre) {
  struct Case {
    std::vector<float> in, out;
  } cases[] = {
      {{0, 0, 2, 0, 2, 2, 0, 2}, {-0.15f, -0.15f, 2.15f, -0.15f, 2.15f, 2.15f, -0.15f, 2.15f}},
      {{}, {}},
      {{4}, {4.6f}},                 // one value: the centre is the origin
      {{1, 1, 3, 3}, {0.85f, 0.85f, 3.15f, 3.15f}},
  };
  for (Case& c : cases) {
    std::vector<float> p = c.in;
    expandPoints(p);
    ASSERT_EQ(p.size(), c.out.size());
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], c.out[i], 1e-6f) << i;
  }
}

TEST(MakeupPointMath, MirrorAcrossALine) {
  struct Case {
    glm::vec2 point;
    glm::vec3 line;
    glm::vec2 expected;
  } cases[] = {
      {{1, 2}, {1, 0, 0}, {-1, 2}},   // x = 0
      {{0, 0}, {0, 1, -1}, {0, 2}},   // y = 1
      {{3, 1}, {0, 1, -1}, {3, 1}},   // on the line
      {{5, 7}, {0, 0, 3}, {5, 7}},    // no line: the point itself, not a division by zero
      {{1, 0}, {1, -1, 0}, {0, 1}},   // y = x
  };
  for (const Case& c : cases) {
    const glm::vec2 r = mir_p(c.point, c.line);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
  }
}

TEST(MakeupPointMath, EyeOpeningCurveRunsFromShutToOpen) {
  const float open = (1.0f - 0.986696f) * 0.5f;  // 0.006652
  EXPECT_FLOAT_EQ(rate_curve(0.0f), 0.9889135f);
  EXPECT_EQ(rate_curve(0.25f), open);
  EXPECT_EQ(rate_curve(1.0f), open);
  EXPECT_NEAR(open, 0.006652f, 1e-8f);
  EXPECT_NEAR(rate_curve(0.05f), 0.67f, 0.02f);
  EXPECT_NEAR(rate_curve(0.1f), 0.47f, 0.02f);
  EXPECT_LT(rate_curve(0.2f), 0.05f);
  EXPECT_EQ(rate_curve(std::numeric_limits<float>::quiet_NaN()), open);  // no opening: open
  float previous = rate_curve(0.0f);
  for (int i = 1; i <= 300; ++i) {
    const float v = rate_curve(float(i) / 1000.0f);
    EXPECT_LE(v, previous + 1e-4f) << i;  // falling, but for the seams between pieces
    previous = v;
  }
}

TEST(MakeupPointMath, OutlineStretchFactor) {
  // d2 = |P39 - (P35 + P43) / 2| = 10 throughout; d1 = |P39 - P7| varies.
  const glm::vec2 p39 = {0, 0}, p35 = {-4, 10}, p43 = {4, 10};
  struct Case {
    glm::vec2 p7, p35, p43;
    float k;
  } cases[] = {
      {{0, 10}, p35, p43, 0.0f},  // d1 = d2
      {{0, 15}, p35, p43, 0.0f},  // d1 > d2
      {{0, 5}, p35, p43, 1.0f},   // d1 = d2 / 2
      {{0, 0}, p35, p43, 2.0f},   // d1 = 0
      {{0, 5}, {-4, 0}, {4, 0}, 0.0f},  // d2 = 0
      {{0, 0}, {0, 0}, {0, 0}, 0.0f},   // both 0
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(OutlineStretch(p39, c.p7, c.p35, c.p43), c.k);
}

TEST(MakeupPointMath, LowerLashFactorFromTheFaceRatio) {
  // |L64 - L7| = 1; the mouth centre M sits g above L64.
  struct Case {
    float g, f;
  } cases[] = {{0.05f, 0.5f}, {0.1f, 0.5f}, {0.2f, 0.5f}, {0.25f, 0.84375f}, {0.3f, 1.0f}, {0.6f, 1.0f}};
  const glm::vec2 l7 = {0.5f, 1.0f}, l64 = {0.5f, 0.0f};
  for (const Case& c : cases) {
    const glm::vec2 m = {0.5f, -c.g};
    EXPECT_NEAR(LowerLashFactor(l7, m + glm::vec2(-0.1f, 0), m + glm::vec2(0.1f, 0), l64), c.f, 1e-5f) << c.g;
  }
  EXPECT_FLOAT_EQ(LowerLashFactor(l64, {0, 0}, {1, 0}, l64), 1.0f);  // L64 = L7: as built
}

// An eye vertex array of stride 2: 84 eye points, lids on y = 0, tips above them.
std::vector<float> LashVertices() {
  std::vector<float> v(2 * 84, 0.0f);
  for (int k = 0; k < 84; ++k) {
    v[size_t(2 * k)] = float(k % 42);
    v[size_t(2 * k + 1)] = (k % 42) >= 16 ? -1.0f : 0.0f;
  }
  return v;
}

// Landmarks of a horizontal eye axis, with the given opening on both landmark eyes.
std::vector<float> LashLandmarks(float opening) {
  std::vector<float> l(2 * 239, 0.0f);
  const auto put = [&](int i, float x, float y) { l[size_t(2 * i)] = x, l[size_t(2 * i + 1)] = y; };
  for (int base : {101, 117}) {
    put(base, 10, 5);
    put(base + 8, 0, 5);
    put(base + 4, 5, 5 + opening * 5);
    put(base + 12, 5, 5 - opening * 5);
  }
  put(7, 0, 2);
  put(64, 0, 1);
  put(35, 0, 0.5f);
  put(43, 0, 0.5f);  // g = 0.5: lower lashes as built
  return l;
}

TEST(MakeupPointMath, UpperLashTipsFoldTowardsTheirMirrorByTheCappedCurve) {
  // A shut eye: the curve gives 0.99, capped at 0.8 of the way to the mirror (y = +1).
  std::vector<float> v = LashVertices();
  makeup::FoldLashes(LashLandmarks(0.0f), 1, 1, false, 2, v);
  EXPECT_NEAR(v[2 * 17 + 1], -1.0f + 0.8f * 2.0f, 1e-5f);
  EXPECT_NEAR(v[2 * (17 + 42) + 1], -1.0f + 0.8f * 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(v[2 * 17], 17.0f);
  EXPECT_FLOAT_EQ(v[2 * 0 + 1], 0.0f);  // a lid point stays

  // A tip on the lid line (d = 0) does not move; an open eye moves the others 0.67 %.
  v = LashVertices();
  v[2 * 18 + 1] = 0.0f;
  makeup::FoldLashes(LashLandmarks(1.0f), 1, 1, false, 2, v);
  EXPECT_FLOAT_EQ(v[2 * 18 + 1], 0.0f);
  EXPECT_NEAR(v[2 * 17 + 1], -1.0f + 0.006652f * 2.0f, 1e-5f);

  // Coinciding corners: no fold.
  std::vector<float> l = LashLandmarks(0.0f);
  l[2 * 109] = l[2 * 101];
  l[2 * 117] = l[2 * 125];
  v = LashVertices();
  makeup::FoldLashes(l, 1, 1, false, 2, v);
  EXPECT_FLOAT_EQ(v[2 * 17 + 1], -1.0f);
}

TEST(MakeupPointMath, BrowWarpTrianglesByTheBrowScores) {
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 61, 62, 63, 64, 65, 66};
  const std::vector<int> first = {0, 1, 2, 3, 4, 5}, second = {61, 62, 63, 64, 65, 66}, none;
  struct Case {
    float a, b;
    const std::vector<int>& expected;
  } cases[] = {{0.9f, 0.9f, all},  {0.9f, 0.2f, first}, {0.2f, 0.9f, second},
               {0.2f, 0.2f, none}, {0.5f, 0.9f, none},  {0.9f, 0.5f, none}};
  std::vector<int> out;
  for (const Case& c : cases) {
    const float scores[2] = {c.a, c.b};
    BrowWarpTriangles(all, scores, out);
    EXPECT_EQ(out, c.expected) << c.a << "," << c.b;
  }
  // A list of an odd triangle count or a trailing partial triangle: whole triangles only.
  const float both[2] = {0.9f, 0.9f};
  BrowWarpTriangles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, both, out);
  EXPECT_EQ(out.size(), 9u);
  const float firstOnly[2] = {0.9f, 0.1f};
  BrowWarpTriangles({0, 1, 2, 3, 4, 5, 6, 7, 8}, firstOnly, out);
  EXPECT_EQ(out, (std::vector<int>{0, 1, 2}));
}

TEST(MakeupPointMath, LipMaskSize) { EXPECT_EQ(CMakeup::Instance()->LipMaskGetSize_Native(), 128); }

}  // namespace
}  // namespace kelo::test
