// The similarity fit, the point-in-triangles test and the refusals of degenerate fits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "face_change/face_pose_api.h"
#include "face_change/face_pose_cxx_api.h"

namespace {

// Fits a fixed five-point shape to moved copies of itself and checks the resulting 4 x 4 matrices,
// then checks which points count as inside a list of triangles. Transformed makes the target
// points, Fit runs either fitting function on them, and ExpectMatrix compares all sixteen
// elements. Output buffers start out filled with kSentinel, so an element that a call left alone
// can be told from one it wrote.
constexpr float kSentinel = 7.25f;
const std::vector<float> kFace = {0, 0, 4, 0, 4, 3, 1, 5, -2, 2};  // five points, not symmetric

// Each x, y pair is turned counter-clockwise about the origin and scaled, and only then shifted:
// at scale 1 and 90 degrees, (4, 0) becomes (0, 4) before (tx, ty) is added.
std::vector<float> Transformed(const std::vector<float>& xy, float s, float degrees, float tx, float ty) {
  const float a = degrees * 3.14159265f / 180.0f;
  std::vector<float> out(xy.size());
  for (size_t i = 0; i < xy.size(); i += 2) {
    out[i] = s * (std::cos(a) * xy[i] - std::sin(a) * xy[i + 1]) + tx;
    out[i + 1] = s * (std::sin(a) * xy[i] + std::cos(a) * xy[i + 1]) + ty;
  }
  return out;
}

// `to` must hold as many points as kFace, whose size gives the count. The check is an EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<float> Fit(int (*fit)(const float*, const float*, int, float*), const std::vector<float>& to) {
  std::vector<float> out(16, kSentinel);
  EXPECT_EQ(fit(kFace.data(), to.data(), int(kFace.size() / 2), out.data()), 0);
  return out;
}

void ExpectMatrix(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-4f) << what << " element " << i;
}

TEST(FacePose, WorkedFits) {
  ExpectMatrix(Fit(CalcPNPTrans, kFace), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "onto itself");
  const std::vector<float> twice = Fit(CalcPNPTrans, Transformed(kFace, 2, 0, 0, 0));
  EXPECT_NEAR(twice[0], 2, 1e-4f);
  EXPECT_NEAR(twice[5], 2, 1e-4f);
  for (int i : {1, 4, 3, 7}) EXPECT_NEAR(twice[size_t(i)], 0, 1e-4f) << i;
  // Translation sits at 3, 7 and 11 of the row-major matrix.
  const std::vector<float> moved = Fit(CalcPNPTrans, Transformed(kFace, 1, 0, 5, -3));
  EXPECT_NEAR(moved[3], 5, 1e-4f);
  EXPECT_NEAR(moved[7], -3, 1e-4f);
  EXPECT_NEAR(moved[11], 0, 1e-4f);

  const std::vector<float> turned = Transformed(kFace, 1, 90, 0, 0);
  // A quarter turn has the rows (0, -1) and (1, 0). CalcPNPTrans gives them as they are, CalcPNP
  // with both signs swapped.
  const std::vector<float> pose = Fit(CalcPNP, turned), trans = Fit(CalcPNPTrans, turned);
  EXPECT_NEAR(pose[1], 1, 1e-4f);
  EXPECT_NEAR(pose[4], -1, 1e-4f);
  EXPECT_NEAR(trans[1], -1, 1e-4f);
  EXPECT_NEAR(trans[4], 1, 1e-4f);
  // CalcPNP skips the first three elements of the last row and writes only the 1 at its end, so a
  // caller must fill in 12 to 14 itself.
  for (int i : {12, 13, 14}) EXPECT_EQ(pose[size_t(i)], kSentinel) << i;
  EXPECT_EQ(pose[15], 1.0f);
  // The rest of the pose is the fit with its off-diagonal rotation elements negated.
  for (int i = 0; i < 12; ++i) {
    // i / 4 is the row and i % 4 the column; column 3 is the translation and keeps its sign. So
    // element 1 (row 0, column 1) is negated, while 3 and 5 are not.
    const bool off_diagonal = i % 4 < 3 && i % 4 != i / 4;
    EXPECT_NEAR(pose[size_t(i)], off_diagonal ? -trans[size_t(i)] : trans[size_t(i)], 1e-6f) << i;
  }
}

TEST(FacePose, UndefinedFitsLeaveTheOutput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> same = {3, 4, 3, 4, 3, 4}, with_nan = {0, 0, 1, 0, nan, 2};
  struct Case {
    const char* what;
    const float* first;
    int n;
  };
  const Case cases[] = {
      {"no points", kFace.data(), 0},
      {"one point", kFace.data(), 1},
      {"one distinct point", same.data(), 3},
      {"a point that is not a number", with_nan.data(), 3},
      {"null list", nullptr, 3},
  };
  for (const Case& c : cases)
    for (auto fit : {CalcPNP, CalcPNPTrans}) {
      std::vector<float> out(16, kSentinel);
      EXPECT_NE(fit(c.first, kFace.data(), c.n, out.data()), 0) << c.what;
      for (float v : out) ASSERT_EQ(v, kSentinel) << c.what;
    }
}

TEST(FacePose, PointInTriangles) {
  EXPECT_EQ(crossProduct({1, 0}, {0, 1}), 1.0f);
  // 2 * 5 - 3 * 4 = -2: the sign tells on which side the second vector lies.
  EXPECT_EQ(crossProduct({2, 3}, {4, 5}), -2.0f);
  // Triangle (0,0) (4,0) (0,4), counter-clockwise, then the same clockwise.
  const float ccw[] = {0, 0, 4, 0, 0, 4}, cw[] = {0, 0, 0, 4, 4, 0};
  struct Case {
    const char* what;
    float x, y;
    bool in;
  };
  const Case cases[] = {
      {"inside", 1, 1, true},
      {"outside", 3, 3, false},
      {"on an edge", 2, 0, true},
      {"a corner", 4, 0, true},
      {"on the line through a and b, past b", 6, 0, false},
      {"on the line through a and b, before a", -3, 0, false},
  };
  for (const Case& c : cases) {
    const float p[] = {c.x, c.y};
    EXPECT_EQ(isInFace(p, ccw, 3), c.in) << c.what;
    EXPECT_EQ(isInFace(p, cw, 3), c.in) << c.what << " (clockwise)";
  }
  const float p[] = {1, 1};
  // Five corners: one whole triangle; the two spare corners form none.
  const float five[] = {10, 10, 11, 10, 10, 11, 0, 0, 4, 0};
  // The last argument counts corners, not triangles. Corners 3 and 4 are ignored, and (1, 1) lies
  // outside the one whole triangle near (10, 10).
  EXPECT_FALSE(isInFace(p, five, 5));
  EXPECT_FALSE(isInFace(p, ccw, 2));
  const float two[] = {10, 10, 11, 10, 10, 11, 0, 0, 4, 0, 0, 4};
  EXPECT_TRUE(isInFace(p, two, 6));  // the second triangle holds it
  const float flat[] = {0, 0, 2, 2, 4, 4};
  const float on_flat[] = {1, 1};
  // Every cross product with a flat triangle's edges is zero here, so a test that accepts zero for
  // points on an edge must rule this case out separately.
  EXPECT_FALSE(isInFace(on_flat, flat, 3));  // no area, no inside
}

}  // namespace
