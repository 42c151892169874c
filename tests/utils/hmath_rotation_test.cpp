/*
 * Compares HMath's rotation, decomposition, spherical-harmonic and plane-geometry functions with
 * results built independently through glm or written out by hand. The tests share no state and can
 * run in any order; the random ones use fixed seeds, so a failure repeats. Quaternions travel
 * through HMath's vectors as x, y, z, w, while glm's constructor takes w first, so the reordering
 * at each crossing matters. Matrices cross through FromGlm, which keeps glm's memory order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "utils/hmath.h"

namespace {

using vec = HMath::vec;
constexpr float kPi = 3.14159265f;

// glm stores matrices column by column, so the 16 floats come out with the translation in elements
// 12 to 14. Reading them row by row gives the transpose.
vec FromGlm(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return vec(p, p + 16);
}

// The size check is an ASSERT because the loop indexes b with a's length. It returns from this
// helper only, so the calling test goes on. A tolerance of 0 demands equal values.
void ExpectNear(const vec& a, const vec& b, float tol, const std::string& what = "") {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " [" << i << "]";
}

// Three independent normal samples have no preferred direction, so normalising them spreads the
// unit vectors evenly over the sphere. Uniform samples from a cube would crowd towards its
// corners.
glm::vec3 RandomUnit(std::mt19937& rng) {
  std::normal_distribution<float> n;
  return glm::normalize(glm::vec3(n(rng), n(rng), n(rng)));
}

TEST(HMathRotation, DirectionToDirection) {
  // Opposite vectors have a zero cross product, so the turning axis must be chosen some other way.
  // The expected result has w = cos(90°) = 0 and fixes that choice: -z for the x axis, +x for the
  // y axis.
  ExpectNear(HMath::RotateAtoBQuat({1, 0, 0}, {-1, 0, 0}), {0, 0, -1, 0}, 1e-7f, "opposite");
  ExpectNear(HMath::RotateAtoBQuat({0, 1, 0}, {0, -1, 0}), {1, 0, 0, 0}, 1e-7f, "opposite, y axis");
  ExpectNear(HMath::RotateAtoBQuat({0, 0, 1}, {0, 0, 1}), {0, 0, 0, 1}, 1e-7f, "same");
  std::mt19937 rng(11);
  for (int n = 0; n < 50; ++n) {
    const glm::vec3 a = RandomUnit(rng), b = RandomUnit(rng);
    const vec q = HMath::RotateAtoBQuat({a.x, a.y, a.z}, {b.x, b.y, b.z});
    // The constructor's first argument is w, which the HMath vector keeps last, hence q[3] in
    // front.
    const glm::vec3 turned = glm::quat(q[3], q[0], q[1], q[2]) * a;
    ASSERT_NEAR(glm::distance(turned, b), 0.0f, 1e-4f);
    const glm::quat qi = HMath::RotateAtoBQuat_internal(a, b);
    ASSERT_NEAR(glm::distance(qi * a, b), 0.0f, 1e-4f);
    // The matrix form is layout A: it turns a onto b read row-major.
    const vec R = HMath::RotateAtoB({a.x, a.y, a.z}, {b.x, b.y, b.z});
    const vec r = HMath::MulPoint(R, {a.x, a.y, a.z, 0});
    ASSERT_NEAR(glm::distance(glm::vec3(r[0], r[1], r[2]), b), 0.0f, 1e-4f);
  }
}

TEST(HMathRotation, EulerRoundTripAndZyxOrder) {
  // The middle angle stays inside ±pi/2 (about 1.5708) and the outer two inside ±pi. Outside those
  // ranges another triple describes the same rotation, and the round trip could not return the
  // input numbers.
  const float angles[][3] = {{0, 0, 0}, {0.3f, -0.2f, 1.1f}, {-2.5f, 1.2f, 3.0f}, {1.0f, -1.5f, -0.4f}, {3.1f, 0.01f, -3.1f}};
  for (const auto& a : angles) {
    float q[4];
    HMath::Euler2Quat(q, a[0], a[1], a[2]);
    // The rightmost factor acts first: x, then y, then z.
    const glm::quat want = glm::angleAxis(a[2], glm::vec3(0, 0, 1)) * glm::angleAxis(a[1], glm::vec3(0, 1, 0)) *
                           glm::angleAxis(a[0], glm::vec3(1, 0, 0));
    // q and -q are the same rotation. A negative dot product means the two results sit on opposite
    // signs, so the expected one is flipped before comparing components.
    const float s = glm::dot(want, glm::quat(q[3], q[0], q[1], q[2])) < 0 ? -1.0f : 1.0f;
    ExpectNear({q[0], q[1], q[2], q[3]}, {s * want.x, s * want.y, s * want.z, s * want.w}, 1e-6f, "Rz Ry Rx");
    float rx, ry, rz;
    HMath::Quat2Euler(q, &rx, &ry, &rz);
    ExpectNear({rx, ry, rz}, {a[0], a[1], a[2]}, 1e-5f, "round trip");
  }
  // Past the pitch limit by rounding: clamped, not NaN.
  float s = 0.70710678f;
  while (2.0f * (s * s) <= 1.0f) s = std::nextafter(s, 1.0f);
  // A turn of 90 degrees about y, for which the sine of the pitch is 2 * (w * y) = 2 * s * s. The
  // loop has pushed that just above 1, where asin would give NaN without a clamp.
  const float q[4] = {0, s, 0, s};
  float rx, ry, rz;
  HMath::Quat2Euler(q, &rx, &ry, &rz);
  EXPECT_EQ(ry, std::asin(1.0f));
}

TEST(HMathRotation, ZyzAnglesRoundTrip) {
  // The middle angle lies strictly between 0 and pi. At 0 both outer turns are about the same
  // axis, so only their sum could be recovered.
  const float cases[][3] = {{0.3f, 0.7f, -1.2f}, {-2.0f, 2.5f, 0.4f}, {1.5f, 0.2f, 3.0f}, {0.0f, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    const float alpha = c[0], beta = c[1], gamma = c[2];
    // The matrix that turns by alpha about z, then beta about y, then gamma about z.
    const glm::mat4 R = glm::rotate(glm::mat4(1), gamma, glm::vec3(0, 0, 1)) *
                        glm::rotate(glm::mat4(1), beta, glm::vec3(0, 1, 0)) *
                        glm::rotate(glm::mat4(1), alpha, glm::vec3(0, 0, 1));
    ExpectNear(HMath::ToZYZ(FromGlm(R)), {alpha, beta, gamma}, 1e-5f, "zyz");
  }
}

TEST(HMathRotation, TrsDecomposition) {
  glm::vec3 t(1, -2, 3), s(2, 0.5f, 1.5f);
  glm::quat q = glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, 2, -1)));
  // The expected product scales first, then rotates, then translates, so the scale acts along the
  // object's own axes.
  const glm::mat4 m = HMath::compose(t, q, s);
  const glm::mat4 want = glm::translate(glm::mat4(1), t) * glm::mat4_cast(q) * glm::scale(glm::mat4(1), s);
  ExpectNear(FromGlm(m), FromGlm(want), 1e-6f, "compose");
  glm::vec3 t2, s2;
  glm::quat q2;
  HMath::decompose(m, t2, q2, s2);
  ExpectNear({t2.x, t2.y, t2.z, s2.x, s2.y, s2.z}, {t.x, t.y, t.z, s.x, s.y, s.z}, 1e-5f, "t, s");
  // The absolute value accepts q2 with either sign, since both describe the same rotation.
  EXPECT_NEAR(std::fabs(glm::dot(q, q2)), 1.0f, 1e-5f);

  // Ten floats: translation in 0 to 2, quaternion x, y, z, w in 3 to 6, scale in 7 to 9.
  const vec trs = HMath::GLM_MatrixToTRS(FromGlm(m));
  ASSERT_EQ(trs.size(), 10u);
  ExpectNear(HMath::GLM_TRStToMatrix({trs[0], trs[1], trs[2]}, {trs[3], trs[4], trs[5], trs[6]}, {trs[7], trs[8], trs[9]}),
             FromGlm(m), 1e-5f, "TRS round trip");
  // Short inputs fall back to identity values.
  ExpectNear(HMath::GLM_MatrixToTRS(vec(15, 1.0f)), {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, 0);
  ExpectNear(HMath::GLM_TRStToMatrix({1, 2}, {0, 0, 0, 1}, {1, 1, 1}), FromGlm(glm::mat4(1)), 0);
  ExpectNear(HMath::GLM_MulMatrix(vec(16, 2.0f), vec(3, 1.0f)), FromGlm(glm::mat4(1)), 0);
  ExpectNear(HMath::GLM_MulQuat({0, 0, 1}, {0, 0, 0, 1}), {0, 0, 0, 1}, 0);
  // A projective row changes the scale read from the four-component columns.
  glm::mat4 proj = m;
  proj[0][3] = 1.0f;
  HMath::decompose(proj, t2, q2, s2);
  // Column 0 had length 2. The added 1 in its fourth component makes it sqrt(4 + 1), about 2.236.
  EXPECT_NEAR(s2.x, std::sqrt(s.x * s.x + 1.0f), 1e-5f);
}

TEST(HMathRotation, QuaternionProducts) {
  const glm::quat a = glm::angleAxis(0.4f, glm::vec3(0, 1, 0)), b = glm::angleAxis(-1.1f, glm::normalize(glm::vec3(1, 1, 0)));
  // The product applies b first and then a. The factors turn about different axes, so swapped
  // operands would give a different quaternion.
  const glm::quat ab = a * b;
  ExpectNear(HMath::MulQuat({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}), {ab.x, ab.y, ab.z, ab.w}, 1e-6f);
  ExpectNear(HMath::GLM_MulQuat({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}), {ab.x, ab.y, ab.z, ab.w}, 1e-6f);
}

// Nine coefficients with three channels, as c[coefficient][channel]. The seed alone decides the
// values.
HMath::SHCoeffs Coeffs(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  HMath::SHCoeffs c(9, std::vector<float>(3));
  for (auto& band : c)
    for (auto& v : band) v = u(rng);
  return c;
}

void ExpectSame(const HMath::SHCoeffs& a, const HMath::SHCoeffs& b, float tol) {
  for (size_t k = 0; k < 9; ++k)
    for (size_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(a[k][ch], b[k][ch], tol) << k << "," << ch;
}

TEST(HMathRotation, SphericalHarmonicRotations) {
  const auto in = Coeffs(5);
  // The outputs start with other random values, so a coefficient that a rotation fails to write
  // shows up as a mismatch instead of passing by luck.
  auto out = Coeffs(6), back = Coeffs(7);
  HMath::SHRotateZ(in, out, 0.0f);
  ExpectSame(out, in, 0);
  HMath::SHRotateZ(in, out, 2 * kPi);
  ExpectSame(out, in, 1e-5f);
  HMath::SHRotateZ(in, out, 0.8f);
  HMath::SHRotateZ(out, back, -0.8f);
  ExpectSame(back, in, 1e-5f);
  HMath::SHRotateXPlus(in, out);
  HMath::SHRotateXMinus(out, back);
  ExpectSame(back, in, 1e-5f);
  // Four quarter turns are a whole turn.
  auto cur = in, next = in;
  for (int i = 0; i < 4; ++i) {
    HMath::SHRotateXPlus(cur, next);
    // After the swap cur holds the newest result and next is free to be overwritten, so input and
    // output are separate objects in every turn.
    std::swap(cur, next);
  }
  ExpectSame(cur, in, 1e-5f);
  // The band-0 value and the norm of each band are unchanged by a rotation.
  HMath::SHRotateZ(in, out, 1.3f);
  for (size_t ch = 0; ch < 3; ++ch) {
    float n1 = 0, n2 = 0, m1 = 0, m2 = 0;
    // Coefficients 1 to 3 form the first band and 4 to 8 the second. A rotation mixes values only
    // within a band, so each sum of squares stays the same.
    for (int k = 1; k <= 3; ++k) n1 += in[k][ch] * in[k][ch], n2 += out[k][ch] * out[k][ch];
    for (int k = 4; k <= 8; ++k) m1 += in[k][ch] * in[k][ch], m2 += out[k][ch] * out[k][ch];
    EXPECT_NEAR(n1, n2, 1e-5f);
    EXPECT_NEAR(m1, m2, 1e-5f);
  }
  // From one sine and cosine the call builds the multiples 0 to n - 1 of the angle: n sines first,
  // then n cosines. With n = 4 the cosines start at index 4.
  const vec sc = HMath::SinCosIndexed(std::sin(0.3f), std::cos(0.3f), 4);
  ExpectNear(sc, {0, std::sin(0.3f), std::sin(0.6f), std::sin(0.9f), 1, std::cos(0.3f), std::cos(0.6f), std::cos(0.9f)},
             1e-6f);
  EXPECT_TRUE(HMath::SinCosIndexed(0, 1, 0).empty());
}

TEST(HMathRotation, AnglesAndDistances) {
  struct Case {
    float a[2], b[2], want;
  };
  // Angles run counter-clockwise from a to b and stay non-negative: from (0, 1) to (1, 0) is 3 *
  // pi / 2, not -pi / 2. Length does not matter, and a zero vector gives 0.
  const Case cases[] = {
      {{1, 0}, {0, 1}, kPi / 2}, {{0, 1}, {1, 0}, 3 * kPi / 2}, {{1, 0}, {-1, 0}, kPi},
      {{1, 0}, {2, 0}, 0},       {{1, 1}, {0, 0}, 0},           {{1, 0}, {1, -1}, 7 * kPi / 4},
  };
  for (Case c : cases) EXPECT_NEAR(HMath::calcAngle(c.a, c.b), c.want, 1e-5f) << c.b[0] << "," << c.b[1];
  // The differences 3, 4 and 0 give 5. The fourth component, 99, does not take part.
  EXPECT_FLOAT_EQ(HMath::Distance({1, 2, 3, 99}, {4, 6, 3}), 5.0f);
  EXPECT_FLOAT_EQ(HMath::distance({0, 0, 0}, {0, 3, 4}), 5.0f);
}

TEST(HMathRotation, BoundaryIntersection) {
  struct Case {
    glm::vec2 p, q, want;
    int side;
  };
  // Sides are 0 for x = 0, 1 for y = 0, 2 for x = 1, 3 for y = 1, and -1 when both points
  // coincide. In the steep case the direction is (-0.1, -0.5): x = 0 is reached only at y = -2,
  // outside the square, while y = 0 is reached at x = 0.4.
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.9f}, {0.5f, 1}, 3}, {{0.5f, 0.5f}, {0.5f, 0.1f}, {0.5f, 0}, 1},
      {{0.5f, 0.5f}, {0.1f, 0.5f}, {0, 0.5f}, 0}, {{0.5f, 0.5f}, {0.9f, 0.5f}, {1, 0.5f}, 2},
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, -1},
      {{0.5f, 0.5f}, {0.4f, 0.0f}, {0.4f, 0}, 1},  // steep: misses the left edge, leaves at the bottom
      {{0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}, 2},   // corner: the x edges are tried first
  };
  for (const Case& c : cases) {
    // 42 is no valid side, so a call that leaves the output unset fails the comparison.
    int side = 42;
    const glm::vec2 r = HMath::GetBoundaryIntersection(c.p, c.q, side);
    EXPECT_EQ(side, c.side) << c.q.x << "," << c.q.y;
    EXPECT_NEAR(r.x, c.want.x, 1e-6f);
    EXPECT_NEAR(r.y, c.want.y, 1e-6f);
  }
}

}  // namespace
