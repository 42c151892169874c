// Template mapping and brow geometry: the worked values, the refusals and the brow layout.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "face_makeup/face_template_api.h"
#include "face_makeup/face_template_cxx_api.h"

namespace {

constexpr float kSentinel = 7.25f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Anchors {
  float a[2], b[2], c[2], d[2];
};

int MapByAngles(float* out, const float* uv, int count, const Anchors& k, int mirror, float scale) {
  return CalcPosFromUV(out, uv, count, nullptr, mirror, nullptr, k.a, k.b, k.c, k.d, -1, 0, 0, scale);
}

int MapBySimilarity(float* out, const float* uv, int count, const Anchors& k) {
  return CalcPosFromUV2(out, uv, count, nullptr, 0, nullptr, k.a, k.b, k.c, k.d, -1, 0, 0, 0, 1.0f);
}

TEST(FaceTemplate, AnglesAndDistances) {
  const float right[2] = {1, 0}, up[2] = {0, 1}, left[2] = {-1, 0};
  EXPECT_EQ(calcAngle(right, right), 0.0f);
  EXPECT_NEAR(calcAngle(right, up), 1.5707964f, 1e-6f);
  EXPECT_NEAR(calcAngle(up, right), 4.712389f, 1e-6f);  // never negative
  EXPECT_NEAR(calcAngle(up, left), 1.5707964f, 1e-6f);
  EXPECT_FLOAT_EQ(distanceP(0, 3, 0, 4), 5.0f);  // x1, x2, y1, y2
}

TEST(FaceTemplate, BothFormsAgreeOnASimilarityAndKeepTheAnchors) {
  const Anchors k{{1, 2}, {4, 6}, {100, 50}, {90, 80}};
  const float uv[] = {1, 2, 4, 6, 3, -1, -7, 12, 2.5f, 4};
  constexpr int kCount = 5;
  float by_angles[2 * kCount], by_similarity[2 * kCount];
  ASSERT_EQ(MapByAngles(by_angles, uv, kCount, k, 0, 1.0f), 0);
  ASSERT_EQ(MapBySimilarity(by_similarity, uv, kCount, k), 0);
  // A template point equal to A lands exactly on C; B lands on D.
  for (const float* out : {by_angles, by_similarity}) {
    EXPECT_EQ(out[0], 100.0f);
    EXPECT_EQ(out[1], 50.0f);
    EXPECT_NEAR(out[2], 90.0f, 1e-3f);
    EXPECT_NEAR(out[3], 80.0f, 1e-3f);
  }
  for (int i = 0; i < 2 * kCount; ++i) EXPECT_NEAR(by_angles[i], by_similarity[i], 1e-3f) << i;
  // Mirrored, the points lie the other side of the line C-D at the same distance.
  float mirrored[2 * kCount];
  ASSERT_EQ(MapByAngles(mirrored, uv, kCount, k, 1, 1.0f), 0);
  const auto side = [&](const float* pt) {
    return (k.d[0] - k.c[0]) * (pt[1] - k.c[1]) - (k.d[1] - k.c[1]) * (pt[0] - k.c[0]);
  };
  for (int i = 2; i < kCount; ++i) EXPECT_NEAR(side(mirrored + 2 * i), -side(by_similarity + 2 * i), 1e-2f) << i;
}

TEST(FaceTemplate, MidpointsIncludingAPointPairedWithItself) {
  const float points[] = {0, 0, 2, 4, -6, 8};
  const int pairs[] = {0, 1, 2, 2, 1, 2};
  float out[6];
  ASSERT_EQ(CalcInterpolatePoints(out, points, pairs, 3), 0);
  const float want[] = {1, 2, -6, 8, -2, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

// A brow of 13 landmark points (room for 20) on a face whose eye centres (73, 74) are level.
struct Brow {
  static constexpr int kPoints = 13, kRoom = 20;
  std::vector<float> landmarks = std::vector<float>(2 * 150, 0.0f);
  std::vector<float> templ = std::vector<float>(2 * 17, 0.0f);
  std::array<float, kRoom> radius{}, angle{};
  std::array<int, kRoom> index{};

  Brow() {
    for (int i = 0; i < kRoom; ++i) {
      index[size_t(i)] = i;
      landmarks[size_t(2 * (100 + i))] = 10.0f * float(i);  // offset 100: brow points along x
      landmarks[size_t(2 * (100 + i) + 1)] = 50.0f;
    }
    landmarks[2 * 73] = 0, landmarks[2 * 73 + 1] = 0;
    landmarks[2 * 74] = 10, landmarks[2 * 74 + 1] = 0;
    templ[0] = 0, templ[1] = 0, templ[10] = 5, templ[11] = 0;  // template anchors 0 and 5
    for (int j = 0; j < 4; ++j) templ[size_t(26 + 2 * j)] = 1, templ[size_t(27 + 2 * j)] = float(j + 1);
  }
  int Run(float* out, int n, int mirror, const int* pairs, int m) const {
    return calcBrowData(out, n, templ.data(), radius.data(), angle.data(), index.data(), 100, landmarks.data(),
                        mirror, pairs, m);
  }
};

TEST(FaceTemplate, BrowLayout) {
  Brow brow;
  constexpr int n = Brow::kPoints, kRow = n + 4;
  std::vector<float> out(4 * kRow + 8, kSentinel);
  ASSERT_EQ(brow.Run(out.data(), n, 0, nullptr, 0), 0);
  for (size_t i = 4 * kRow; i < out.size(); ++i) EXPECT_EQ(out[i], kSentinel) << "wrote past 4 (n + 4) at " << i;
  // Radii 0: the second row equals the first.
  for (int i = 0; i < 2 * kRow; ++i) EXPECT_EQ(out[size_t(i)], out[size_t(2 * kRow + i)]) << i;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(out[size_t(2 * i)], 10.0f * float(i));
    EXPECT_EQ(out[size_t(2 * i + 1)], 50.0f);
  }
  // Template 0 -> 5 spans 5, brow 0 -> 5 spans 50: the extras are the template points scaled by
  // 10 about P0; mirrored they fall on the other side of the brow line.
  std::vector<float> mirrored(4 * kRow);
  ASSERT_EQ(brow.Run(mirrored.data(), n, 1, nullptr, 0), 0);
  for (int j = 0; j < 4; ++j) {
    const size_t at = size_t(2 * (n + j));
    EXPECT_NEAR(out[at], 10.0f, 1e-3f) << j;
    EXPECT_NEAR(out[at + 1], 50.0f + 10.0f * float(j + 1), 1e-3f) << j;
    EXPECT_NEAR(mirrored[at], 10.0f, 1e-3f) << j;
    EXPECT_NEAR(mirrored[at + 1], 50.0f - 10.0f * float(j + 1), 1e-3f) << j;
  }
}

TEST(FaceTemplate, BrowOffsetRowAndMidpoints) {
  Brow brow;
  constexpr int n = Brow::kPoints, m = 2, kRow = n + 4 + m;
  brow.radius.fill(0.5f);  // half the brow length (P0 to P6: 60)
  const int pairs[] = {0, 1, n, n + 3};  // a brow pair and a pair of the placed template points
  std::vector<float> out(4 * kRow);
  ASSERT_EQ(brow.Run(out.data(), n, 0, pairs, m), 0);
  // Level eyes give a roll of pi; angle 0 then pushes every point along +x.
  const float* q = out.data() + 2 * kRow;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(q[2 * i], out[size_t(2 * i)] + 30.0f, 1e-3f) << i;
    EXPECT_NEAR(q[2 * i + 1], out[size_t(2 * i + 1)], 1e-3f) << i;
  }
  for (const float* row : {static_cast<const float*>(out.data()), q}) {
    for (int k = 0; k < m; ++k) {
      const int a = pairs[2 * k], b = pairs[2 * k + 1];
      EXPECT_EQ(row[2 * (n + 4 + k)], (row[2 * a] + row[2 * b]) * 0.5f) << k;
      EXPECT_EQ(row[2 * (n + 4 + k) + 1], (row[2 * a + 1] + row[2 * b + 1]) * 0.5f) << k;
    }
  }
}

TEST(FaceTemplate, RefusedInputsWriteNothing) {
  const float uv[] = {0, 1, 3, 3};
  const Anchors good{{0, 0}, {1, 0}, {0, 0}, {2, 0}};
  const Anchors cases[] = {
      {{1, 1}, {1, 1}, {0, 0}, {2, 0}},     // template anchors coincide
      {{0, 0}, {1, 0}, {5, 5}, {5, 5}},     // image anchors coincide
      {{0, 0}, {kNaN, 0}, {0, 0}, {2, 0}},  // an anchor that is not a number
  };
  for (const Anchors& k : cases) {
    float out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_NE(MapByAngles(out, uv, 2, k, 0, 1.0f), 0);
    EXPECT_NE(MapBySimilarity(out, uv, 2, k), 0);
    for (float v : out) EXPECT_EQ(v, kSentinel);
  }
  float out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(MapByAngles(out, uv, 0, good, 0, 1.0f), 0);  // no points: nothing to do
  EXPECT_EQ(MapBySimilarity(out, uv, -1, good), 0);
  EXPECT_EQ(CalcInterpolatePoints(out, uv, nullptr, 0), 0);
  for (float v : out) EXPECT_EQ(v, kSentinel);

  Brow brow;
  constexpr int n = Brow::kPoints;
  const int in_range[] = {0, 1}, too_far[] = {0, n + 4}, negative[] = {-1, 0};
  std::vector<int> many(2 * 101, 0);
  struct BrowCase {
    const char* what;
    int n;
    const int* pairs;
    int m;
  };
  const BrowCase brow_cases[] = {
      {"six points", 6, nullptr, 0},
      {"101 midpoints", n, many.data(), 101},
      {"121 points", 17, many.data(), 100},
      {"negative midpoint count", n, in_range, -1},
      {"pair past the placed points", n, too_far, 1},
      {"negative pair index", n, negative, 1},
  };
  std::vector<float> big(4 * 130, kSentinel);
  for (const BrowCase& c : brow_cases) {
    EXPECT_NE(brow.Run(big.data(), c.n, 0, c.pairs, c.m), 0) << c.what;
    for (float v : big) ASSERT_EQ(v, kSentinel) << c.what;
  }
  Brow flat_template;
  flat_template.templ[10] = 0;  // template point 5 on template point 0
  EXPECT_NE(flat_template.Run(big.data(), n, 0, nullptr, 0), 0);
  Brow flat_brow;
  flat_brow.landmarks[2 * 105] = 0;  // brow point 5 on brow point 0
  flat_brow.landmarks[2 * 105 + 1] = 50;
  EXPECT_NE(flat_brow.Run(big.data(), n, 0, nullptr, 0), 0);
  Brow before_start;
  before_start.index[3] = -101;  // landmark -1
  EXPECT_NE(before_start.Run(big.data(), n, 0, nullptr, 0), 0);
  for (float v : big) ASSERT_EQ(v, kSentinel);
  // The limits themselves are accepted: 16 + 4 + 100 = 120 points.
  EXPECT_EQ(brow.Run(big.data(), 16, 0, many.data(), 100), 0);
}

}  // namespace
