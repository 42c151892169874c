/*
 * Pins the conventions of the 4x4 matrix helpers: points are row vectors, translation sits in row
 * 3, and quaternions are ordered x, y, z, w. The first test fixes how transforms act and compose,
 * the second how a matrix turns back into a quaternion, the third how elements map to flat arrays.
 * Code that mixes these helpers with column-vector maths has to transpose first.
 */
#include "utils/util_matrix44.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Matrix44 = Util::Matrix44;
using vec = std::vector<float>;

// The size check returns from this helper before a shorter b could be indexed out of range. A
// tolerance of 0 asks for equal values.
void ExpectNear(const vec& a, const vec& b, float tol) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

// Sine and cosine of 45 degrees, the half angle, so {0, 0, kS, kS} is a quarter turn about z.
const float kS = 0.7071068f;

TEST(UtilMatrix44, RowVectorTransforms) {
  const vec z90 = {0, 0, kS, kS};
  ExpectNear(Util::genRotateMatrix(z90).transPosition({1, 0, 0}), {0, 1, 0}, 1e-6f);
  const Matrix44 about = Util::genRotateMatrixBasedCenter(z90, {1, 0, 0});
  // The offset from the centre, (1, 0, 0), turns to (0, 1, 0); adding the centre back gives (1, 1,
  // 0).
  ExpectNear(about.transPosition({2, 0, 0}), {1, 1, 0}, 1e-6f);
  ExpectNear(about.transPosition({1, 0, 0}), {1, 0, 0}, 1e-6f);
  const Matrix44 t = Util::genTranslateMatrix({5, 6, 7});
  ExpectNear(t.transNormal({1, 0, 0}), {1, 0, 0}, 0);
  ExpectNear(t.transPosition({1, 0, 0}), {6, 6, 7}, 0);
  ExpectNear(Util::transformRotation({1, 0, 0, 9}, Util::genRotateMatrix(z90)), {0, 1, 0, 9}, 1e-6f);
  // A x B applies A first.
  const Matrix44 rt = Util::genRotateMatrix(z90).mult(t);
  // (1, 0, 0) turns to (0, 1, 0) and then moves to (5, 7, 7). Translating first would give (-6, 6,
  // 7).
  ExpectNear(rt.transPosition({1, 0, 0}), {5, 7, 7}, 1e-6f);
  ExpectNear(rt.multVec4({1, 0, 0, 1}), {5, 7, 7, 1}, 1e-6f);
}

TEST(UtilMatrix44, QuaternionOfTheTransposedLayout) {
  ExpectNear(Util::genRotateMatrix({0, 0, kS, kS}).toQuat(), {0, 0, -kS, kS}, 1e-6f);
  // Half turns have w = 0, so the conversion cannot get the other parts by dividing by w.
  ExpectNear(Util::genRotateMatrix({1, 0, 0, 0}).toQuat(), {1, 0, 0, 0}, 1e-6f);
  ExpectNear(Util::genRotateMatrix({0, 1, 0, 0}).toQuat(), {0, 1, 0, 0}, 1e-6f);
  ExpectNear(Util::genRotateMatrix({0, 0, 1, 0}).toQuat(), {0, 0, 1, 0}, 1e-6f);
  // The transpose turns the other way, so it reads back as q itself.
  const vec q = {0.2f, -0.4f, 0.1f, std::sqrt(1 - 0.04f - 0.16f - 0.01f)};
  ExpectNear(Util::genRotateMatrix(q).reverse().toQuat(), q, 1e-5f);
}

TEST(UtilMatrix44, ElementAccessAndData) {
  Matrix44 m = Util::genIdentityMatrix();
  m.setData(3, 1, 4.5f);
  EXPECT_EQ(m.data(7, 1), 4.5f) << "rows past 2 read row 3";
  EXPECT_EQ(m.data(-1, 1), 4.5f);
  vec out(20, -1.0f);
  m.exportData(out, 2);
  // Element (row, column) lands at offset + 4 * row + column, so (3, 1) is at 2 + 13.
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_EQ(out[2 + 13], 4.5f);
  EXPECT_EQ(out[1], -1.0f);
  vec small(15, 9.0f);
  m.exportData(small, 0);
  EXPECT_EQ(small, vec(15, 9.0f));
  Matrix44 f = Util::genIdentityMatrix();
  f.fillData(small, 0);  // too short: unchanged
  EXPECT_EQ(f.data(1, 1), 1.0f);
  // Offset 2 plus 16 elements needs exactly these 18 values, so the last element reads src[17].
  vec src(18);
  for (int i = 0; i < 18; ++i) src[i] = static_cast<float>(i);
  f.fillData(src, 2);
  EXPECT_EQ(f.data(0, 0), 2.0f);
  EXPECT_EQ(f.data(3, 3), 17.0f);
  EXPECT_EQ(f.reverse().data(0, 1), f.data(1, 0));
  EXPECT_EQ(f.add(f).data(2, 3), 2 * f.data(2, 3));
  EXPECT_EQ(f.multNum(0.5f).data(1, 2), 0.5f * f.data(1, 2));
  testing::internal::CaptureStdout();
  Util::genIdentityMatrix().print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
            "0.000000 0.000000 1.000000 0.000000\n0.000000 0.000000 0.000000 1.000000\n");
}

}  // namespace
