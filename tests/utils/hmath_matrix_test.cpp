#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "utils/hmath.h"

namespace {

using vec = HMath::vec;

vec FromGlm(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return vec(p, p + 16);
}

void ExpectNear(const vec& a, const vec& b, float tol, const char* what = "") {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " [" << i << "]";
}

// Equal up to the sign of the whole quaternion.
void ExpectSameRotation(const vec& q, const vec& want, float tol) {
  const float dot = q[0] * want[0] + q[1] * want[1] + q[2] * want[2] + q[3] * want[3];
  const float s = dot < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], s * want[i], tol) << i;
}

vec AxisAngle(float angle, float x, float y, float z) {
  const glm::quat q = glm::angleAxis(angle, glm::normalize(glm::vec3(x, y, z)));
  return {q.x, q.y, q.z, q.w};
}

// Rotations whose traces take every branch of the matrix-to-quaternion readers.
const vec kQuats[] = {
    {0, 0, 0, 1},
    AxisAngle(0.7f, 1, 2, 3),
    AxisAngle(3.1f, 1, 0.1f, 0.05f),  // x dominant, trace < 0
    AxisAngle(3.0f, 0.1f, 1, 0.2f),   // y dominant
    AxisAngle(2.9f, 0.2f, 0.1f, 1),   // z dominant
    AxisAngle(-2.0f, -1, 1, 1),
};

TEST(HMathMatrix, MulAppliesTheFirstArgumentFirst) {
  const vec q = AxisAngle(1.2f, 0, 0, 1);
  const vec R = HMath::QTSToMatrixFloat({q[0], q[1], q[2], q[3], 0, 0, 0, 1});
  const vec t = {1, 2, 3};
  // Rotate, then translate: R with t in 12..14.
  vec want = R;
  want[12] = 1, want[13] = 2, want[14] = 3;
  ExpectNear(HMath::Mul(R, HMath::Translate(t)), want, 1e-6f);
  // Translate, then rotate: the translation is turned.
  const vec turned = HMath::TransformVector(R, t);
  const vec m = HMath::Mul(HMath::Translate(t), R);
  ExpectNear({m[12], m[13], m[14]}, turned, 1e-5f);
  // And against glm: Mul(A, B) is B * A in the column-major reading.
  glm::mat4 a = glm::rotate(glm::mat4(1), 0.3f, glm::vec3(1, 0, 0));
  glm::mat4 b = glm::translate(glm::mat4(1), glm::vec3(4, 5, 6));
  ExpectNear(HMath::Mul(FromGlm(a), FromGlm(b)), FromGlm(b * a), 1e-6f);
  ExpectNear(HMath::GLM_MulMatrix(FromGlm(a), FromGlm(b)), FromGlm(a * b), 1e-6f);
}

TEST(HMathMatrix, InverseAndItsSingularFallback) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-2, 2);
  for (int n = 0; n < 20; ++n) {
    vec M(16);
    for (auto& v : M) v = u(rng);
    M[0] += 4, M[5] += 4, M[10] += 4, M[15] += 4;  // keep it well conditioned
    ExpectNear(HMath::Mul(M, HMath::Inverse(M)), FromGlm(glm::mat4(1)), 1e-4f, "M * M^-1");
  }
  const vec mirror = HMath::Scale({-1, 1, 1});
  ExpectNear(HMath::Inverse(mirror), mirror, 0);
  const vec zero(16, 0.0f);
  EXPECT_EQ(HMath::Inverse(zero), zero);
  vec singular = FromGlm(glm::mat4(1));
  singular[5] = 0;  // a flattened axis
  EXPECT_EQ(HMath::Inverse(singular), singular);
  EXPECT_EQ(HMath::Transpose(HMath::Translate({1, 2, 3}))[3], 1.0f);
}

TEST(HMathMatrix, QuaternionMatrixRoundTrips) {
  for (const vec& q : kQuats) {
    ExpectSameRotation(HMath::MatrixToQuat(HMath::QTSToMatrixFloat({q[0], q[1], q[2], q[3], 0, 0, 0, 1})), q, 1e-5f);
    // Layout A is the transpose, read back as the conjugate; the JS reader inverts layout A.
    ExpectSameRotation(HMath::MatrixToQuat(HMath::RotationFromQuaternion(q)), {-q[0], -q[1], -q[2], q[3]}, 1e-5f);
    ExpectSameRotation(HMath::MatrixToQuatJS(HMath::RotationFromQuaternion(q)), q, 1e-5f);
    // Layout B is glm's rotation.
    ExpectNear(HMath::rigidMatrixFromQuat(q, {0, 0, 0}), FromGlm(glm::mat4_cast(glm::quat(q[3], q[0], q[1], q[2]))),
               1e-6f);
  }
  // The copysign reader loses the axis of a half turn about x (M9 - M6 is +0).
  ExpectNear(HMath::MatrixToQuatJS(HMath::Scale({1, -1, -1})), {0, 0, 0, 0}, 0);
}

TEST(HMathMatrix, QtsRecordsRebuildUniformlyScaledMatrices) {
  vec twice = HMath::Scale({2, 2, 2});
  const vec qts = HMath::MatrixToQTSFloat(twice);
  EXPECT_NEAR(qts[7], 2.0f, 1e-6f);
  ExpectNear(twice, FromGlm(glm::mat4(1)), 1e-6f, "normalised in place");

  const vec q = kQuats[5];
  const vec rec = {q[0], q[1], q[2], q[3], 4, -5, 6, 1.5f};
  const vec M = HMath::QTSToMatrixFloat(rec);
  vec copy = M;
  ExpectNear(HMath::QTSToMatrixFloat(HMath::MatrixToQTSFloat(copy)), M, 1e-5f);
  // A point goes through scale, rotation, translation.
  const glm::vec3 p(1, 2, 3);
  const glm::vec3 want = glm::quat(q[3], q[0], q[1], q[2]) * (1.5f * p) + glm::vec3(4, -5, 6);
  ExpectNear(HMath::TransformPoint(M, {p.x, p.y, p.z}), {want.x, want.y, want.z}, 1e-5f);
  ExpectNear(HMath::TransformVector(M, {0, 0, 0}), {0, 0, 0}, 0);
  // MulPoint reads the matrix row-major, MulPoint2D column-major.
  const vec p4 = {1, 2, 3, 1};
  ExpectNear(HMath::MulPoint2D(M, p4), {want.x, want.y, want.z, 1}, 1e-5f);
  ExpectNear(HMath::MulPoint(HMath::Transpose(M), p4), HMath::MulPoint2D(M, p4), 1e-5f);
}

TEST(HMathMatrix, Interpolation) {
  vec a = {0, 0, 0, 1};
  vec b = AxisAngle(1.5f, 0, 0, 1);
  const vec mid = HMath::LerpQuat(a, b, 0.5f);
  ExpectNear(mid, AxisAngle(0.75f, 0, 0, 1), 1e-6f, "slerp midpoint");
  // The other hemisphere: b is negated in place and the short way is taken.
  vec neg = {-b[0], -b[1], -b[2], -b[3]};
  const vec mid2 = HMath::LerpQuat(a, neg, 0.5f);
  ExpectNear(mid2, mid, 1e-6f);
  ExpectNear(neg, b, 0, "negated in place");
  vec same = kQuats[1], same2 = kQuats[1];
  ExpectNear(HMath::LerpQuat(same, same2, 0.3f), kQuats[1], 1e-6f, "linear branch");
  EXPECT_FLOAT_EQ(HMath::Lerp(2, 4, 0.25f), 2.5f);

  vec A = HMath::QTSToMatrixFloat({0, 0, 0, 1, 0, 0, 0, 1});
  vec B = HMath::QTSToMatrixFloat({b[0], b[1], b[2], b[3], 2, 4, 6, 3});
  const vec half = HMath::LerpMatrix(A, B, 0.5f);
  const vec hq = AxisAngle(0.75f, 0, 0, 1);
  ExpectNear(half, HMath::QTSToMatrixFloat({hq[0], hq[1], hq[2], hq[3], 1, 2, 3, 2}), 1e-5f, "matrix lerp");
}

TEST(HMathMatrix, HalfFloats) {
  struct Case {
    float f;
    uint32_t h;
  };
  const Case cases[] = {
      {1.0f, 0x3C00},      {-2.0f, 0xC000},  {65504.0f, 0x7BFF}, {65520.0f, 0x7C00}, {-1e-10f, 0x0000},
      {0.0f, 0x0000},      {std::ldexp(1.0f, -24), 0x0001},     {std::ldexp(1.0f, -14), 0x0400},
      {0.1f, 0x2E66},      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
      {1.0f + std::ldexp(1.0f, -11), 0x3C01},  // a tie rounds away from zero
  };
  for (const Case& c : cases) EXPECT_EQ(HMath::float2half(c.f), c.h) << c.f;
  const uint32_t nan = HMath::float2half(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7C00u, 0x7C00u);
  EXPECT_NE(nan & 0x3FFu, 0u);

  EXPECT_TRUE(std::isinf(HMath::half2float(0x7C00)));
  EXPECT_GT(HMath::half2float(0x7C00), 0);
  EXPECT_TRUE(std::isnan(HMath::half2float(0x7E00)));
  EXPECT_EQ(HMath::half2float(0x0001), std::ldexp(1.0f, -24));
  EXPECT_TRUE(std::signbit(HMath::half2float(0x8000)));
  // Every finite half survives the round trip (negative zero loses its sign by design).
  for (uint32_t h = 0; h < 0x10000; ++h) {
    if ((h & 0x7C00) == 0x7C00 || h == 0x8000) continue;
    ASSERT_EQ(HMath::float2half(HMath::half2float(static_cast<unsigned short>(h))), h) << std::hex << h;
  }
  // The fast decoder agrees on normal halves and has no special cases.
  for (uint32_t h = 0x0400; h < 0x7C00; h += 7)
    ASSERT_EQ(HMath::fastHalfToFloat(static_cast<unsigned short>(h)), HMath::half2float(static_cast<unsigned short>(h)));
  EXPECT_EQ(HMath::fastHalfToFloat(0x3C00), 1.0f);
  EXPECT_FLOAT_EQ(HMath::fastHalfToFloat(0), 3.0517578e-05f);
  EXPECT_EQ(HMath::intAsFloat(HMath::floatAsInt(-3.25f)), -3.25f);
  EXPECT_EQ(HMath::floatAsInt(1.0f), 0x3F800000);
}

TEST(HMathMatrix, CompactHalfTransforms) {
  const vec q = kQuats[1];
  const vec M = HMath::QTSToMatrixFloat({q[0], q[1], q[2], q[3], 0.5f, -1.25f, 2.0f, 2.0f});
  const std::vector<unsigned short> dq = HMath::MatrixToDq(M);
  ASSERT_EQ(dq.size(), 8u);
  EXPECT_EQ(dq[7], 0x3C00) << "the scale is not kept";
  // Without the scale the record moves a point by the rotation and translation of M.
  const vec p = {0.3f, 0.2f, -0.1f};
  vec unscaled = HMath::QTSToMatrixFloat({q[0], q[1], q[2], q[3], 0.5f, -1.25f, 2.0f, 1.0f});
  ExpectNear(HMath::MulDq(dq, p), HMath::TransformPoint(unscaled, p), 2e-3f);
  // An all-zero record: every value decodes to 2^-15, the scale falls back to 1.
  const std::vector<unsigned short> zero(8, 0);
  const float e = 3.0517578e-05f;
  ExpectNear(HMath::MulDq(zero, {1, 2, 3}), {1 + e, 2 + e, 3 + e}, 1e-6f);
  const vec D = HMath::DqToMatrix({q[0], q[1], q[2], q[3], 1, 2, 3, 2});
  ExpectNear(D, HMath::QTSToMatrixFloat({q[0], q[1], q[2], q[3], 1, 2, 3, 2}), 0);
}

}  // namespace
