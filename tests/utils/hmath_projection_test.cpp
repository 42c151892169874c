/*
 * Checks the HMath projection, look-at, object and eye matrices, mostly against glm or against
 * values worked out from the sizes and the focal length. Matrices are flat lists of 16 floats in
 * glm's column-major order, so element 11 decides whether w comes from +z or -z. Many builders
 * also take a rotation, which can exchange width and height, and a mode or override, which picks a
 * 2x2 block for the x and y axes. The builders differ in how they treat these codes, and the tests
 * fix those differences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "utils/hmath.h"

namespace {

using vec = HMath::vec;

// glm stores columns one after another, so the copy keeps the translation in elements 12 to 14.
vec FromGlm(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return vec(p, p + 16);
}

// The tolerance grows with the expected value once that exceeds 1, so b must be the reference. A
// tolerance of 0 asks for equal values.
void ExpectNear(const vec& a, const vec& b, float tol, const std::string& what = "") {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol * std::max(1.0f, std::fabs(b[i]))) << what << " [" << i << "]";
}

// Clip-space depth / w of an eye-space point on the axis.
float NdcDepth(const vec& M, float z) {
  const vec c = HMath::MulPoint2D(M, {0, 0, z, 1});
  return c[2] / c[3];
}

constexpr float kN = 0.1f, kF = 100.0f;

TEST(HMathProjection, FieldOfViewProjectionsAreGlmPerspectives) {
  const float fov = 60.0f, aspect = 0.75f;
  // The two families read aspect in opposite ways. With a cotangent of 1.732, Projection divides
  // by 0.75 and gets 2.309 in M0, while the FOVAndAspect form multiplies and gets 1.299, hence the
  // 1 / aspect passed to glm below.
  ExpectNear(HMath::Projection(fov, aspect, kN, kF), FromGlm(glm::perspectiveLH_NO(glm::radians(fov), aspect, kN, kF)),
             1e-6f, "Projection");
  ExpectNear(HMath::CreateProjectionMatrixFromFOVAndAspect(fov, aspect, kN, kF),
             FromGlm(glm::perspectiveLH_NO(glm::radians(fov), 1.0f / aspect, kN, kF)), 1e-6f, "aspect multiplies");
  ExpectNear(HMath::NonFace_CreateProjectionMatrixFromFOVAndAspect(fov, aspect, kN, kF),
             HMath::CreateProjectionMatrixFromFOVAndAspect(fov, aspect, kN, kF), 1e-6f, "NonFace");
  // Near and far planes land on -1 and +1 (w taken from +z).
  EXPECT_NEAR(NdcDepth(HMath::Projection(fov, aspect, kN, kF), kN), -1.0f, 1e-5f);
  EXPECT_NEAR(NdcDepth(HMath::Projection(fov, aspect, kN, kF), kF), 1.0f, 1e-4f);
}

TEST(HMathProjection, IntrinsicsProjections) {
  const float focal = 800.0f;
  vec M = HMath::CreateVerdaneProjectionMatrix(720, 1280, 0, 0, focal, kN, kF, {});
  // The x and y scales are negative here: -1600 / 720 = -2.22 and -1600 / 1280 = -1.25. An empty
  // last argument leaves the choice of block to the mode.
  EXPECT_FLOAT_EQ(M[0], -2 * focal / 720);
  EXPECT_FLOAT_EQ(M[5], -2 * focal / 1280);
  EXPECT_FLOAT_EQ(M[11], 1.0f);
  EXPECT_FLOAT_EQ(M[15], 0.0f);
  EXPECT_NEAR(NdcDepth(M, kN), -1.0f, 1e-5f);
  // A quarter turn exchanges the sizes; the block still comes from the mode only.
  M = HMath::CreateVerdaneProjectionMatrix(720, 1280, 1, 0, focal, kN, kF, {});
  EXPECT_FLOAT_EQ(M[0], -2 * focal / 1280);
  EXPECT_FLOAT_EQ(M[1], 0.0f);
  // Mirror bits: 4 negates M0 and M4, 8 negates M1 and M5.
  const vec base = HMath::CreateVerdaneProjectionMatrix(720, 1280, 0, 1, focal, kN, kF, {});
  // M0 and M4 feed clip-space x, M1 and M5 feed y. Bit 4 therefore mirrors the picture left to
  // right and bit 8 top to bottom, whichever block the low mode bits choose.
  const vec mx = HMath::CreateVerdaneProjectionMatrix(720, 1280, 0, 1 | 4, focal, kN, kF, {});
  const vec my = HMath::CreateVerdaneProjectionMatrix(720, 1280, 0, 1 | 8, focal, kN, kF, {});
  EXPECT_EQ(mx[0], -base[0]);
  EXPECT_EQ(mx[4], -base[4]);
  EXPECT_EQ(mx[1], base[1]);
  EXPECT_EQ(my[1], -base[1]);
  EXPECT_EQ(my[5], -base[5]);
  EXPECT_EQ(my[4], base[4]);
  // A 4-float block replaces the mode's block, mirror bits included.
  const vec blk = HMath::CreateVerdaneProjectionMatrix(720, 1280, 0, 13, focal, kN, kF, {1, 0, 0, 1});
  ExpectNear(blk, HMath::CreateVerdaneProjectionMatrix(720, 1280, 0, 0, focal, kN, kF, {}), 0);

  // Float sizes truncate; flipY negates sy.
  const vec p = HMath::CreateProjectionMatrix(720.9f, 1280.5f, 0, 0, focal, kN, kF, {}, false);
  EXPECT_FLOAT_EQ(p[0], -2 * focal / 720);
  EXPECT_FLOAT_EQ(HMath::CreateProjectionMatrix(720, 1280, 0, 0, focal, kN, kF, {}, true)[5], 2 * focal / 1280);
  const vec rh = HMath::CreateProjectionMatrixRH(720, 1280, 0, 0, focal, kN, kF, {});
  EXPECT_FLOAT_EQ(rh[0], 2 * focal / 720);
  EXPECT_FLOAT_EQ(rh[11], -1.0f);
  // The right-handed form takes w from -z, so visible points have negative eye depth and the
  // planes are probed at -kN and -kF.
  EXPECT_NEAR(NdcDepth(rh, -kN), -1.0f, 1e-5f);
  EXPECT_NEAR(NdcDepth(rh, -kF), 1.0f, 1e-4f);
}

TEST(HMathProjection, FovProjectionsSpanTheShorterSide) {
  // c is about 2.145. The shorter side gets c itself and the longer one c scaled by 720 / 1280,
  // about 1.206, so turning the screen swaps the two values.
  const float fov = 50.0f, c = 1.0f / std::tan(glm::radians(fov) / 2);
  ExpectNear(HMath::CreateProjectionMatrix_GL(500, 500, 0, 0, fov, kN, kF, {}),
             FromGlm(glm::perspectiveRH_NO(glm::radians(fov), 1.0f, kN, kF)), 1e-5f, "square");
  vec M = HMath::CreateProjectionMatrix_GL(1280, 720, 0, 0, fov, kN, kF, {});
  EXPECT_NEAR(M[0], 720 * c / 1280, 1e-5f);
  EXPECT_NEAR(M[5], c, 1e-5f);
  M = HMath::CreateProjectionMatrix_GL(720, 1280, 0, 0, fov, kN, kF, {});
  EXPECT_NEAR(M[0], c, 1e-5f);
  EXPECT_NEAR(M[5], 720 * c / 1280, 1e-5f);

  // _FOV: negative cotangent, LH; an override of 0 means "use mode".
  M = HMath::CreateProjectionMatrix_FOV(fov, kN, kF, 0, 1280, 720, 0, 2, false);
  // Two negatives cancel: the cotangent is negated and so is the mode 2 block, which leaves +1.206
  // in M0 and +c in M5.
  EXPECT_NEAR(M[0], -1 * (720 * -c / 1280), 1e-5f);  // mode 2 block [-1, 0, 0, -1]
  EXPECT_NEAR(M[5], c, 1e-5f);
  ExpectNear(HMath::CreateProjectionMatrix_FOV(fov, kN, kF, 2, 1280, 720, 0, 0, false), M, 0, "override 2");
  // With the identity block of mode 0, M5 would be -c; the last argument flips it to +c.
  EXPECT_NEAR(HMath::CreateProjectionMatrix_FOV(fov, kN, kF, 0, 1280, 720, 0, 0, true)[5], c, 1e-5f);
  // _FOV_GL: an override of 0 is the identity block; only -1 selects mode.
  const vec id = HMath::CreateProjectionMatrix_FOV_GL(fov, 1280, 720, kN, kF, 0, 0, 2);
  // Mode 2 is passed but ignored, since override 0 already selects the identity block. With -1 the
  // same mode takes effect and M0 turns negative.
  EXPECT_NEAR(id[0], 720 * c / 1280, 1e-5f);
  EXPECT_NEAR(id[5], c, 1e-5f);
  const vec byMode = HMath::CreateProjectionMatrix_FOV_GL(fov, 1280, 720, kN, kF, -1, 0, 2);
  EXPECT_NEAR(byMode[0], -720 * c / 1280, 1e-5f);
  // Its scales follow the block's columns: mode 1 block [0, 1, -1, 0] puts sx in M1.
  const vec turned = HMath::CreateProjectionMatrix_FOV_GL(fov, 1280, 720, kN, kF, 1, 0, 0);
  EXPECT_NEAR(turned[1], 720 * c / 1280, 1e-5f);
  EXPECT_NEAR(turned[4], -c, 1e-5f);
}

// The matrix form writes every element: a matrix that held another projection reads as the list.
TEST(HMathProjection, TheFovGlMatrixFormOverwritesWhatTheMatrixHeld) {
  const struct {
    int width, height, overrideMode, rotation, mode;
  } cases[] = {{1280, 720, 0, 0, 2}, {1280, 720, -1, 0, 2}, {1280, 720, 1, 0, 0}, {720, 1280, -1, 1, 13}};
  for (const auto& c : cases) {
    // This puts 7 on the diagonal and 0 elsewhere. A perspective matrix needs 0 in M15, and a
    // quarter-turn block needs 0 in M0 and M5, so a version that skipped its zero elements would
    // leave a 7 behind.
    glm::mat4 m(7.0f);
    HMath::CreateProjectionMatrix_FOV_GL(40.0f, c.width, c.height, kN, kF, c.overrideMode, c.rotation, c.mode, m);
    EXPECT_EQ(FromGlm(m), HMath::CreateProjectionMatrix_FOV_GL(40.0f, c.width, c.height, kN, kF, c.overrideMode,
                                                               c.rotation, c.mode))
        << c.overrideMode << " " << c.rotation << " " << c.mode;
  }
}

TEST(HMathProjection, Orthographic) {
  const vec g = HMath::GLM_Ortho(16, 9, 4, kN, kF);
  // The third argument is the full width of the view: 4 gives 2 to each side, and the height
  // follows the 16:9 sizes as 1.125.
  const float half = 2.0f, halfH = 2.0f * 9 / 16;
  ExpectNear(g, FromGlm(glm::ortho(-half, half, -halfH, halfH, kN, kF)), 1e-6f, "GLM_Ortho");
  const vec o = HMath::CreateProjectionMatrix_Orth(640, 480, 0, 0, 0, kN, kF);
  EXPECT_FLOAT_EQ(o[0], 2.0f / 640);
  EXPECT_FLOAT_EQ(o[5], 2.0f / 480);
  EXPECT_FLOAT_EQ(o[10], 2.0f / (kN - kF));
  EXPECT_FLOAT_EQ(o[15], 1.0f);
  // (a + b) & 3 odd exchanges the sizes; mode ((c - a) & 3) + b picks the block.
  const vec t = HMath::CreateProjectionMatrix_Orth(640, 480, 1, 0, 2, kN, kF);
  EXPECT_FLOAT_EQ(t[1], -2.0f / 640);  // block of mode 1 is [0, 1, -1, 0]: M1 = r2 * 2/H, H = 640
  // The odd sum 1 + 0 swaps the sizes to W = 480 and H = 640, and ((2 - 1) & 3) + 0 gives mode 1.
  // M4 is then r1 * 2 / W. Here M1 takes the height, unlike in _FOV_GL, where it takes the x
  // scale.
  EXPECT_FLOAT_EQ(t[4], 2.0f / 480);
}

TEST(HMathProjection, OrthographicCodesAtTheIntLimits) {
  // Script-given codes: sums and differences wrap (only their low bits count), sizes beyond the
  // int range stay floats. Each case has the same low bits as a small one.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  struct Case {
    int a, b, c;
  } cases[] = {{kMax, kMax, kMin}, {kMin, kMin, kMax}, {kMax, 1, kMin}, {kMin, -1, kMax}};
  // Low bits of a sum or difference depend only on the low bits of its operands, so masking with
  // 15 must not change the matrix. For the first case kMax + kMax wraps to -2 and 15 + 15 is 30;
  // both leave 2 after & 3.
  for (const Case& k : cases) {
    const vec big = HMath::CreateProjectionMatrix_Orth(640, 480, k.a, k.b, k.c, kN, kF);
    const vec low = HMath::CreateProjectionMatrix_Orth(640, 480, k.a & 15, k.b & 15, k.c & 15, kN, kF);
    ExpectNear(big, low, 0, "low bits");
  }
  const vec huge = HMath::CreateProjectionMatrix_Orth(3e38f, -3e38f, 0, 0, 0, kN, kF);
  // 3e38 lies far beyond the int range, where a conversion to int would be undefined, so the size
  // has to remain a float.
  EXPECT_FLOAT_EQ(huge[0], 2.0f / 3e38f);
  const vec nan = HMath::CreateProjectionMatrix_Orth(std::nanf(""), 480, 0, 0, 0, kN, kF);
  EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(HMathProjection, LookAtMatrices) {
  const vec e = {1, 2, 5}, t = {0, 0.5f, -1}, u = {0, 1, 0};
  const glm::vec3 ge(1, 2, 5), gt(0, 0.5f, -1), gu(0, 1, 0);
  ExpectNear(HMath::LookAt(e, t, u, 0), FromGlm(glm::lookAtLH(ge, gt, gu)), 1e-6f, "LH");
  ExpectNear(HMath::LookAt(e, t, u, 0), HMath::GLM_LookAtLH(e, t, u), 1e-6f);
  ExpectNear(HMath::LookAtRH(e, t, u), FromGlm(glm::lookAtRH(ge, gt, gu)), 1e-6f, "RH");
  ExpectNear(HMath::LookAtRH(e, t, u), HMath::GLM_LookAtRH(e, t, u), 0);
  // Handedness 1: right-handed axes with the translation terms' sign flipped.
  ExpectNear(HMath::LookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 1), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}, 1e-6f);
  // Short inputs read as zeros.
  ExpectNear(HMath::GLM_LookAtRH({0, 0, 5}, {}, {0, 1, 0}), HMath::GLM_LookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), 0);
}

TEST(HMathProjection, ObjectAndEyeMatrices) {
  const glm::quat q = glm::angleAxis(0.6f, glm::normalize(glm::vec3(1, -1, 2)));
  // HMath quaternions are ordered x, y, z, w, whereas glm's constructor takes w first.
  const vec qv = {q.x, q.y, q.z, q.w};
  const vec V = HMath::CreateViewMatrix(qv, {1, 2, 3});
  const vec A = HMath::RotationFromQuaternion(qv);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(V[i], A[i]);
  // The position is stored as given, neither rotated nor negated.
  ExpectNear({V[12], V[13], V[14], V[15]}, {1, 2, 3, 1}, 0);
  const vec S = HMath::CreateMatrix({2, 3, 4}, qv, {5, 6, 7});
  // Scale i multiplies the three rotation elements starting at 4 * i; the scales 2, 3 and 4 are i
  // + 2.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(S[4 * i + j], (i + 2.0f) * A[4 * i + j], 1e-6f);
  ExpectNear({S[12], S[13], S[14], S[15]}, {5, 6, 7, 1}, 0);

  ExpectNear(HMath::CreateEyeMatrix({3, 4, 5}, {0, 0}), FromGlm(glm::mat4(1)), 1e-6f, "no gaze");
  const vec gaze = {0.5f, -0.3f};
  const vec R = HMath::CreateEyeMatrix_EXT(gaze);
  // The gaze is weighted by -0.8 across and -0.4 up and down, so (0.5, -0.3) looks towards (-0.4,
  // 0.12, -1) before normalising.
  const glm::vec3 n = glm::normalize(glm::vec3(-0.8f * 0.5f, -0.4f * -0.3f, -1));
  // The last component is 0 because this is a direction, which a translation must not move.
  const vec r = HMath::MulPoint(R, {0, 0, -1, 0});
  ExpectNear({r[0], r[1], r[2]}, {n.x, n.y, n.z}, 1e-5f, "looks along the gaze");
  // The gaze turns about the eye centre, which stays in place.
  const vec E = HMath::CreateEyeMatrix({3, 4, 5}, gaze);
  ExpectNear(HMath::TransformPoint(E, {3, 4, 5}), {3, 4, 5}, 1e-5f, "centre fixed");
}

TEST(HMathProjection, OrientationRecords) {
  ARInfo i = HMath::getARInfo(640, 480, 1, false);
  EXPECT_EQ(i.width, 480);
  EXPECT_EQ(i.height, 640);
  ExpectNear({i.rotation[0], i.rotation[1], i.rotation[2], i.rotation[3]}, {0, 1, -1, 0}, 0);
  // 5 is quarter turn 1 plus mirror bit 4. Against the block [0, 1, -1, 0] of a plain turn, the
  // mirror negates the 1 when the last argument is false and the -1 when it is true.
  i = HMath::getARInfo(640, 480, 5, false);
  ExpectNear({i.rotation[0], i.rotation[1], i.rotation[2], i.rotation[3]}, {0, -1, -1, 0}, 0);
  i = HMath::getARInfo(640, 480, 5, true);
  ExpectNear({i.rotation[0], i.rotation[1], i.rotation[2], i.rotation[3]}, {0, 1, 1, 0}, 0);
  i = HMath::getARInfo(640, 480, 2 | 8, false);
  EXPECT_EQ(i.width, 640);
  ExpectNear({i.rotation[0], i.rotation[1], i.rotation[2], i.rotation[3]}, {-1, 0, 0, 1}, 0);

  struct Row {
    int rot, fx, fy;
    float r00, r01, r10, r11;
  };
  // fx negates the first row of the turn and fy the second: turn 1 is [0, -1, 1, 0], and with fx
  // it becomes [0, 1, 1, 0]. Code 7 gives the identity rather than being reduced to turn 3.
  const Row rows[] = {
      {0, 0, 0, 1, 0, 0, 1},  {0, 1, 0, -1, 0, 0, 1}, {0, 0, 1, 1, 0, 0, -1}, {1, 0, 0, 0, -1, 1, 0},
      {1, 1, 0, 0, 1, 1, 0},  {1, 0, 1, 0, -1, -1, 0}, {2, 0, 0, -1, 0, 0, -1}, {3, 0, 0, 0, 1, -1, 0},
      {0, 1, 1, -1, 0, 0, -1}, {1, 1, 1, 0, 1, -1, 0}, {7, 0, 0, 1, 0, 0, 1},
  };
  for (const Row& r : rows) {
    const glm::mat2 m = HMath::GetTransformMat(r.rot, r.fx, r.fy);
    // glm is column-major: m[c][r].
    EXPECT_EQ(m[0][0], r.r00) << r.rot << r.fx << r.fy;
    EXPECT_EQ(m[1][0], r.r01) << r.rot << r.fx << r.fy;
    EXPECT_EQ(m[0][1], r.r10) << r.rot << r.fx << r.fy;
    EXPECT_EQ(m[1][1], r.r11) << r.rot << r.fx << r.fy;
  }
}

}  // namespace
