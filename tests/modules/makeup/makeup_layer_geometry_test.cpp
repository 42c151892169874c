// Layer geometry on generated faces: gathering through the block offset and the index map, the
// template carried by the anchor pairs in both forms and both mirror senses, odd templates, the
// centroid and the midpoints, and the one-point placement.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "makeup_fixture.h"
#include "modules/makeup/makeup.h"

namespace kelo::test {
namespace {

constexpr int kWidth = 300, kHeight = 200;  // the template space

struct Pt2 {
  float x, y;
};
Pt2 At(const std::vector<float>& xy, int i) { return {xy[size_t(2 * i)], xy[size_t(2 * i + 1)]}; }
void Add(std::vector<float>& xy, Pt2 p) {
  xy.push_back(p.x);
  xy.push_back(p.y);
}

// The reflection of p across the line through a and b.
Pt2 Mirror(Pt2 p, Pt2 a, Pt2 b) {
  const float dx = b.x - a.x, dy = b.y - a.y, t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  const Pt2 foot{a.x + t * dx, a.y + t * dy};
  return {2 * foot.x - p.x, 2 * foot.y - p.y};
}

// Landmark blocks of the frontal face: entries 0, 5 and 11 of block 0 are landmarks 75, 80, 86.
struct Layer {
  std::vector<float> face = Face(Pose::kFrontal);
  std::vector<int> indices = {0, 5, 11};
  // Template coordinates whose anchors, scaled to the template, sit on the gathered points: the
  // template is the image, so only the mirror sense and the scale move a point.
  std::vector<float> anchorUVs;
  std::vector<float> templ = {120, 70, 90, 110, 140, 95};
  Layer() {
    for (int i : indices) {
      const Pt2 p = At(face, 75 + i);
      Add(anchorUVs, {p.x / kWidth, p.y / kHeight});
    }
    for (int i = 0; i < 3; ++i) Add(anchorUVs, {templ[size_t(2 * i)] / kWidth, templ[size_t(2 * i + 1)] / kHeight});
  }
  std::vector<float> Gathered() const {
    std::vector<float> g;
    for (int i : indices) Add(g, At(face, 75 + i));
    return g;
  }
  Pt2 qA() const { return At(face, 75); }
  Pt2 qB() const { return At(face, 80); }
};

std::vector<float> First(const Layer& l, int side, float scale = 1.0f, int useMap = 0,
                         std::vector<int> midpoints = {}, int centroid = 0) {
  return CMakeup::Instance()->CalcPointsWithIndex(l.indices, l.face, 0, 1, l.anchorUVs, l.templ, midpoints, centroid,
                                                  side, scale, 0, kWidth, kHeight, useMap);
}

::testing::AssertionResult Near(const std::vector<float>& actual, const std::vector<float>& expected,
                                float tolerance = 2e-3f) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " values, expected " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << "value " << i << ": " << actual[i] << ", expected " << expected[i];
  return ::testing::AssertionSuccess();
}

TEST(MakeupLayerGeometry, GeometryCases) {
  CMakeup& m = *CMakeup::Instance();
  m.Data().m_landmarkIndexMap = IdentityMap();
  const Layer l;
  const std::vector<float> g = l.Gathered();
  const auto gathered = [&](std::function<void(std::vector<float>&)> tail) {
    std::vector<float> out = g;
    tail(out);
    return out;
  };
  const auto each = [&](std::function<Pt2(Pt2)> f) {
    return gathered([&](std::vector<float>& out) {
      for (int i = 0; i < 3; ++i) Add(out, f(At(l.templ, i)));
    });
  };
  const Pt2 qA = l.qA(), qB = l.qB();
  const float axis = std::hypot(qB.x - qA.x, qB.y - qA.y);

  struct Case {
    std::string name;
    std::vector<float> actual, expected;
  } cases[] = {
      {"first form, side -1: the template stays", First(l, -1), each([](Pt2 p) { return p; })},
      {"first form, side +1: mirrored across the anchors", First(l, 1),
       each([&](Pt2 p) { return Mirror(p, qA, qB); })},
      {"first form, side 0: on the ray from qA towards qB", First(l, 0), each([&](Pt2 p) {
         const float r = std::hypot(p.x - qA.x, p.y - qA.y);
         return Pt2{qA.x + r * (qB.x - qA.x) / axis, qA.y + r * (qB.y - qA.y) / axis};
       })},
      {"first form, scale 2 doubles distances from qA, not the landmarks", First(l, -1, 2.0f),
       each([&](Pt2 p) { return Pt2{qA.x + 2 * (p.x - qA.x), qA.y + 2 * (p.y - qA.y)}; })},
      {"first form, the index map inverts the sense", First(l, 1, 1.0f, 1), each([](Pt2 p) { return p; })},
      {"first form, midpoints of the points built", First(l, -1, 1.0f, 0, {0, 1, 1, 3}), gathered([&](auto& out) {
         for (int i = 0; i < 3; ++i) Add(out, At(l.templ, i));
         Add(out, {(g[0] + g[2]) / 2, (g[1] + g[3]) / 2});
         Add(out, {(g[2] + l.templ[0]) / 2, (g[3] + l.templ[1]) / 2});
       })},
      {"second form, side +1 on equal axes: reference plus the template vector",
       m.CalcPointsWithIndexNew(l.indices, {0, 1, 3}, l.face, 0, 1, l.anchorUVs, l.templ, 1, 9.0f, 0, kWidth,
                                kHeight, 0, 1.0f),
       each([](Pt2 p) { return p; })},  // the third from point 3, the first placed point
      {"second form, side -1 mirrors about the reference",
       m.CalcPointsWithIndexNew(l.indices, {0, 0, 0}, l.face, 0, 1, l.anchorUVs, l.templ, -1, 0.0f, 0, kWidth,
                                kHeight, 0, 1.0f),
       each([&](Pt2 p) {
         const Pt2 r = At(g, 0), q = Mirror(p, r, {r.x + qB.x - qA.x, r.y + qB.y - qA.y});
         return q;
       })},
      {"second form, the index map inverts the sense",
       m.CalcPointsWithIndexNew(l.indices, {0, 0, 0}, l.face, 0, 1, l.anchorUVs, l.templ, -1, 0.0f, 0, kWidth,
                                kHeight, 1, 1.0f),
       each([](Pt2 p) { return p; })},
      {"second form, scale 2 doubles distances from the reference",
       m.CalcPointsWithIndexNew(l.indices, {2, 2, 2}, l.face, 0, 1, l.anchorUVs, l.templ, 1, 0.0f, 0, kWidth,
                                kHeight, 0, 2.0f),
       each([&](Pt2 p) {
         const Pt2 r = At(g, 2);
         return Pt2{r.x + 2 * (p.x - r.x), r.y + 2 * (p.y - r.y)};
       })},
      {"one point, equal axes, side +1", CalcPosWithAngle({5, 7}, {1, 2}, {0, 0}, {3, 4}, {10, 10}, {13, 14},
                                                          {20, 30}, 0, 1, 0, 1.0f),
       {24, 35}},
      {"one point, side 0 mirrors about the axis direction",
       CalcPosWithAngle({2, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {20, 30}, 0, 0, 0, 1.0f), {22, 29}},
      {"one point, inverted side -1 keeps", CalcPosWithAngle({2, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0},
                                                             {20, 30}, 0, -1, 1, 1.0f),
       {22, 31}},
      {"one point on its reference stays on imageRef",
       CalcPosWithAngle({1, 2}, {1, 2}, {0, 0}, {3, 4}, {0, 0}, {1, 0}, {20, 30}, 0, 1, 0, 1.0f), {20, 30}},
      {"one point, a cosine past 1 by rounding is clamped",
       CalcPosWithAngle({0.1f, 0.3f}, {0, 0}, {0, 0}, {0.1f, 0.3f}, {0, 0}, {0.1f, 0.3f}, {0, 0}, 0, 1, 0, 1.0f),
       {0.1f, 0.3f}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(c.actual, c.expected)) << c.name;
}

TEST(MakeupLayerGeometry, OddTemplatesAndTheCentroid) {
  CMakeup& m = *CMakeup::Instance();
  Layer l;
  l.templ = {120, 70, 90};
  std::vector<float> first = First(l, -1);
  ASSERT_EQ(first.size(), 6u + 3u);
  EXPECT_TRUE(Near(first, {first[0], first[1], first[2], first[3], first[4], first[5], 120, 70, 0}));
  std::vector<float> second =
      m.CalcPointsWithIndexNew(l.indices, {0}, l.face, 0, 1, l.anchorUVs, l.templ, 1, 0.0f, 0, kWidth, kHeight, 0, 1);
  EXPECT_EQ(second.size(), 6u + 2u);

  // 44 landmark points and two template points: point 44, the first template point, becomes the
  // centroid before the midpoint of points 44 and 0 is taken.
  Layer wide;
  wide.indices.clear();
  wide.anchorUVs.clear();
  for (int i = 0; i < 44; ++i) {
    wide.indices.push_back(i);
    const Pt2 p = At(wide.face, 75 + i);
    Add(wide.anchorUVs, {p.x / kWidth, p.y / kHeight});
  }
  wide.templ = {120, 70, 90, 110};
  const std::vector<float> g = wide.Gathered();
  Pt2 centroid{0, 0};
  for (int i = 0; i < 44; ++i) centroid = {centroid.x + g[size_t(2 * i)] / 44, centroid.y + g[size_t(2 * i + 1)] / 44};
  const std::vector<float> withCentroid = First(wide, -1, 1.0f, 0, {44, 0}, 1);
  ASSERT_EQ(withCentroid.size(), 2u * 47u);
  EXPECT_TRUE(Near({withCentroid[88], withCentroid[89]}, {centroid.x, centroid.y}));
  EXPECT_TRUE(Near({withCentroid[90], withCentroid[91]}, {90, 110}));
  EXPECT_TRUE(Near({withCentroid[92], withCentroid[93]}, {(centroid.x + g[0]) / 2, (centroid.y + g[1]) / 2}));

  // Too few points for point 44, or no landmark points at all: the centroid is skipped.
  EXPECT_TRUE(Near(First(l, -1, 1.0f, 0, {}, 1), First(l, -1)));
  Layer none;
  none.indices.clear();
  EXPECT_TRUE(First(none, -1, 1.0f, 0, {}, 1).empty()) << "the anchors name points that are not gathered";
}

// The template drawn on the frontal face is carried onto the turned and the mirrored face with
// the same side: a mirrored face (its jaw running from the picture's right to its left) places it
// mirrored. The index map swaps the sides.
TEST(MakeupLayerGeometry, PosesOfTheFace) {
  CMakeup& m = *CMakeup::Instance();
  const std::vector<float> frontal = Face(Pose::kFrontal);
  std::vector<float> anchorUVs, templ;
  for (int n : {75, 86}) Add(anchorUVs, {At(frontal, n).x / kWidth, At(frontal, n).y / kHeight});
  for (int n : {90, 100, 120}) Add(templ, At(frontal, n));
  const auto place = [&](const std::vector<float>& face, int side, int useMap) {
    return m.CalcPointsWithIndex({0, 11}, face, 0, 1, anchorUVs, templ, {}, 0, side, 1.0f, 0, kWidth, kHeight, useMap);
  };
  const auto expected = [](const std::vector<float>& face, std::vector<int> numbers) {
    std::vector<float> out;
    for (int n : numbers) Add(out, At(face, n));
    return out;
  };
  const std::vector<float> turned = Face(Pose::kTurned), mirrored = Face(Pose::kMirrored);
  EXPECT_TRUE(Near(place(turned, -1, 0), expected(turned, {75, 86, 90, 100, 120})));
  EXPECT_TRUE(Near(place(mirrored, -1, 0), expected(mirrored, {75, 86, 90, 100, 120})));
  EXPECT_FALSE(Near(place(mirrored, 1, 0), expected(mirrored, {75, 86, 90, 100, 120})));
  EXPECT_FALSE(m.MirroredFace(frontal, false));
  EXPECT_FALSE(m.MirroredFace(turned, false));
  EXPECT_TRUE(m.MirroredFace(mirrored, false));
  EXPECT_FALSE(m.MirroredFace({1, 2, 3, 4}, false));  // too few points to tell

  // Through the left-right permutation the block's entries 0 and 11 read landmarks 97 and 108.
  m.Data().m_landmarkIndexMap = SwapPermutation();
  const std::vector<float> swapped = place(frontal, 1, 1);
  ASSERT_EQ(swapped.size(), 10u);
  EXPECT_TRUE(Near({swapped.begin(), swapped.begin() + 4}, expected(frontal, {97, 108})));
  m.Data().m_landmarkIndexMap = IdentityMap();
}

}  // namespace
}  // namespace kelo::test
