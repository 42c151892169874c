// Points carried through the pose fitted between two landmark sets, and one feature of a face
// reshaped after another face's while it keeps its place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/kelo_context.h"
#include "modules/facetransfer/face_pose_mapping.h"
#include "modules/facetransfer/facetransfer.h"

namespace {

// Six points of a lopsided hexagon around (10, 20).
std::vector<float> Shape() { return {0, 0, 30, 4, 42, 25, 28, 48, 3, 44, -9, 20}; }

std::vector<float> Transformed(const std::vector<float>& p, float scale, float angle, float dx = 0, float dy = 0) {
  std::vector<float> out;
  const float c = std::cos(angle), s = std::sin(angle);
  for (size_t i = 0; i + 1 < p.size(); i += 2) {
    out.push_back(scale * (p[i] * c - p[i + 1] * s) + dx);
    out.push_back(scale * (p[i + 1] * c + p[i] * s) + dy);
  }
  return out;
}

void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

TEST(FacePoseMapping, PointsFollowTheFittedRotationAndScale) {
  std::vector<float> a = Shape();
  const std::vector<float> list = {1, 2, 7, -3, 12, 9};
  struct Case {
    const char* name;
    float scale, angle;
  } cases[] = {{"same", 1, 0}, {"twice", 2, 0}, {"turned", 1.5f, 0.3f}, {"a quarter turn", 2, 1.5707964f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> b = Transformed(a, c.scale, c.angle);
    const std::vector<float> mapped = calcPNPPosition(a, b, list, 640, 480);
    ExpectNear(mapped, Transformed(list, c.scale, c.angle), 1e-3f * c.scale);
    // The size is never read.
    EXPECT_EQ(calcPNPPosition(a, b, list, 1, 1), mapped);
    EXPECT_EQ(a, Shape());  // neither set is changed
  }
}

TEST(FacePoseMapping, OnePointOutPerPointOfTheList) {
  std::vector<float> a = Shape(), b = Shape();
  EXPECT_EQ(calcPNPPosition(a, b, {1, 2, 3, 4, 5}, 0, 0).size(), 4u);  // 2m + 1 floats: m points
  EXPECT_EQ(calcPNPPosition(a, b, std::vector<float>(40, 1.f), 0, 0).size(), 40u);
  EXPECT_TRUE(calcPNPPosition(a, b, {7}, 0, 0).empty());
  // A pose needs two points, and b as many as a.
  std::vector<float> one = {3, 4}, few = {0, 0, 1, 1};
  EXPECT_TRUE(calcPNPPosition(one, one, {1, 2}, 0, 0).empty());
  EXPECT_TRUE(calcPNPPosition(a, few, {1, 2}, 0, 0).empty());
  std::vector<float> same(12, 5.f);  // no two distinct points
  EXPECT_TRUE(calcPNPPosition(same, same, {1, 2}, 0, 0).empty());
}

TEST(FacePoseMapping, AFeatureTakesTheOtherShapeAtItsOwnCentroid) {
  g_context.m_ai_width = 640;
  g_context.m_ai_height = 480;
  CFaceTransfer& transfer = CFaceTransfer::get_instance();
  std::vector<float> target;
  for (int k = 0; k < 10; ++k) target.insert(target.end(), {100.f + 17 * (k % 4), 200.f + 13 * float(k / 4)});
  const std::vector<float> original = target;
  // The source's feature is the target's stretched across, turned and moved elsewhere.
  std::vector<float> source = target;
  for (size_t i = 0; i < source.size(); i += 2) source[i] = 1.6f * (source[i] - 120);
  source = Transformed(source, 1.3f, 0.2f, 55, -30);
  const std::vector<int> feature = {1, 2, 5, 6, 9};
  ASSERT_EQ(transfer.faceChangeCalcNewPosition(source, target, feature), 0);
  float cx = 0, cy = 0, ox = 0, oy = 0;
  for (int k : feature) {
    cx += target[2 * k], cy += target[2 * k + 1];
    ox += original[2 * k], oy += original[2 * k + 1];
  }
  EXPECT_NEAR(cx, ox, 1e-2f);
  EXPECT_NEAR(cy, oy, 1e-2f);
  for (int k : {0, 3, 4, 7, 8}) {
    EXPECT_EQ(target[2 * k], original[2 * k]) << k;
    EXPECT_EQ(target[2 * k + 1], original[2 * k + 1]) << k;
  }
  // The listed points take the stretch: points 1 and 2 lie on one row and move apart.
  EXPECT_GT(std::fabs(target[2] - target[4]), 1.2f * std::fabs(original[2] - original[4]));

  // A source that differs only by a turn, a scale and a shift gives the target its own shape.
  std::vector<float> again = original;
  ASSERT_EQ(transfer.faceChangeCalcNewPosition(Transformed(original, 0.7f, -0.4f, 9, 12), again, feature), 0);
  for (size_t i = 0; i < again.size(); ++i) EXPECT_NEAR(again[i], original[i], 1e-3f) << i;

  // Nothing listed: nothing changes; an index beyond either list: refused, nothing changes.
  const std::vector<float> now = target;
  EXPECT_EQ(transfer.faceChangeCalcNewPosition(source, target, {}), 0);
  EXPECT_EQ(transfer.faceChangeCalcNewPosition(source, target, {1, 2, 10}), -1);
  EXPECT_EQ(transfer.faceChangeCalcNewPosition(source, target, {-1, 2, 3}), -1);
  EXPECT_EQ(target, now);
}

}  // namespace
