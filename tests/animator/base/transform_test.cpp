/*
 * Tests splitting matrices into translation, rotation and scale, joining them again, blending
 * them, and combining poses without building matrices. Expected values are worked by hand or come
 * from the plain glm or matrix calculation that a faster helper replaces. Results that must be
 * identical are compared by their bytes, the others within a tolerance. Random inputs come from
 * fixed seeds, and the helpers that may write over an operand are also run that way.
 */
#include "animator/base/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using animator::compose;
using animator::decompose;

constexpr float kPi = 3.14159265358979f;

void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// Compares the components as they stand, so q and -q count as different although they turn a
// vector alike. The sign is part of what the tests below check.
void ExpectNear(glm::quat a, glm::quat b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

// Unlike ==, this tells 0 from -0 and accepts a NaN with the same bits.
bool SameBits(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0; }

TEST(AnimatorTransform, DecomposeSplitsTranslationRotationAndScale) {
  glm::vec3 t, s;
  glm::quat q;
  decompose(glm::mat4(1.0f), t, q, s);
  ExpectNear(t, glm::vec3(0));
  ExpectNear(s, glm::vec3(1));
  ExpectNear(q, glm::quat(1, 0, 0, 0));

  // 180 degrees about X has trace -1: the x-dominant case.
  decompose(glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1)),
            t, q, s);
  // Here 1 + 1 + 1 + 1 = 4 under the root gives x = 2 / 2 = 1, and the other components come from
  // entries that are zero, so exact comparison holds.
  EXPECT_EQ(q.x, 1.0f);
  EXPECT_EQ(q.w, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);

  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
  // Without shear the matrix columns stay at right angles, so even an uneven scale can be
  // recovered as the column lengths.
  decompose(compose(glm::vec3(4, 5, 6), turn, glm::vec3(2, 3, 4)), t, q, s);
  ExpectNear(t, glm::vec3(4, 5, 6));
  ExpectNear(s, glm::vec3(2, 3, 4));
  ExpectNear(q, turn);
}

TEST(AnimatorTransform, DecomposeTakesTheFourthRowIntoTheScaleAndSurvivesAZeroColumn) {
  glm::mat4 m(1.0f);
  m[0][3] = 1.0f;  // column 0 is (1, 0, 0, 1)
  glm::vec3 t, s;
  glm::quat q;
  decompose(m, t, q, s);
  // The length is taken over all four entries: the root of 1 + 0 + 0 + 1.
  EXPECT_FLOAT_EQ(s.x, std::sqrt(2.0f));

  // A zero x scale leaves a column with no direction to recover. The scale must still read 0 and
  // the rotation must come out as the identity, not NaN.
  decompose(compose(glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(0, 1, 1)), t, q, s);
  ExpectNear(s, glm::vec3(0, 1, 1));
  ExpectNear(t, glm::vec3(1, 2, 3));
  EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
}

TEST(AnimatorTransform, ComposeAndItsInverse) {
  const glm::mat4 m = compose(glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(2, 2, 2));
  // glm matrices are built from columns, so the last vector is the translation.
  EXPECT_EQ(m, glm::mat4(glm::vec4(2, 0, 0, 0), glm::vec4(0, 2, 0, 0), glm::vec4(0, 0, 2, 0), glm::vec4(1, 2, 3, 1)));

  // The uneven scale and the tilted axis matter: with a uniform scale, an inverse that applied
  // scale and rotation in the wrong order would still pass.
  const glm::vec3 t(1, -2, 0.5f), s(2, 0.5f, 3);
  const glm::quat q = glm::angleAxis(1.1f, glm::normalize(glm::vec3(0, 1, 1)));
  const glm::mat4 identity = animator::compose_inverse(t, q, s) * compose(t, q, s);
  const glm::mat4 identityTR = animator::compose_inverse(t, q) * compose(t, q);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(identity[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
      EXPECT_NEAR(identityTR[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
    }
}

TEST(AnimatorTransform, DecomposeLookAtOfTheIdentityView) {
  glm::vec3 position, target, up;
  animator::decomposelookat(glm::mat4(1.0f), position, target, up);
  ExpectNear(position, glm::vec3(0, 0, 0));
  // A view matrix looks down -Z, and the target is placed one unit ahead of the position.
  ExpectNear(target, glm::vec3(0, 0, -1));
  ExpectNear(up, glm::vec3(0, 1, 0));

  animator::decomposelookat(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)), position, target,
                            up);
  ExpectNear(position, glm::vec3(0, 0, 5));
  // The distance to the original target is not kept in a view matrix: looking from z = 5 at the
  // origin gives back a target at z = 4.
  ExpectNear(target, glm::vec3(0, 0, 4));
}

TEST(AnimatorTransform, LerpMat4CopiesAtTheEndsAndBlendsBetween) {
  // A shear cannot be expressed as translation, rotation and scale, so it is lost when the matrix
  // is split and joined. That makes it visible whether the blend copied its input or rebuilt it.
  glm::mat4 sheared(1.0f);
  sheared[1][0] = 0.3f;
  sheared[3] = glm::vec4(1, 2, 3, 1);
  const glm::mat4 b = compose(glm::vec3(3, 0, 0), glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1)), glm::vec3(3));

  EXPECT_TRUE(SameBits(animator::lerpmat4(sheared, b, 0.0f), sheared));
  EXPECT_TRUE(SameBits(animator::lerpmat4(sheared, b, 1.0f), b));
  // The upper end has some slack: 0.99991 already returns b unchanged.
  EXPECT_TRUE(SameBits(animator::lerpmat4(sheared, b, 0.99991f), b));
  EXPECT_FALSE(SameBits(animator::lerpmat4(sheared, b, 0.0001f), sheared));  // already decomposed

  glm::vec3 t, s;
  glm::quat q;
  decompose(animator::lerpmat4(glm::mat4(1.0f), b, 0.5f), t, q, s);
  // Halfway between 0 and 3 is 1.5, between scales 1 and 3 is 2, and half of the quarter turn is
  // 45 degrees.
  ExpectNear(t, glm::vec3(1.5f, 0, 0));
  ExpectNear(s, glm::vec3(2));
  EXPECT_NEAR(animator::QuatToAngle(q, glm::quat(1, 0, 0, 0)), kPi / 4, 1e-5f);

  // This form blends the rotation alone; translation and scale stay those of the first matrix, not
  // of b.
  decompose(animator::lerpmat4_quatonly(compose(glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(1)), b, 0.5f), t,
            q, s);
  ExpectNear(t, glm::vec3(1, 2, 3));
  ExpectNear(s, glm::vec3(1));
  EXPECT_NEAR(animator::QuatToAngle(q, glm::quat(1, 0, 0, 0)), kPi / 4, 1e-5f);
}

TEST(AnimatorTransform, RotationInterpolationTakesTheShortWay) {
  const glm::quat q = glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
  const glm::quat r = glm::angleAxis(1.5f, glm::normalize(glm::vec3(0, 1, 1)));
  // -r is the same rotation as r, so the blend must take the same path and also come out with the
  // same sign.
  for (float t : {0.1f, 0.5f, 0.9f}) ExpectNear(animator::slerp_shortest(q, -r, t), animator::slerp_shortest(q, r, t));
  // From q to -q there is nothing to turn, and the result keeps the sign of the first argument.
  ExpectNear(animator::slerp_shortest(q, -q, 0.3f), q);
}

// Takes the largest difference of a single component, so a result of opposite sign counts as a
// large error.
float LargestDifference(glm::quat a, glm::quat b) {
  float d = 0.0f;
  for (int i = 0; i < 4; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

TEST(AnimatorTransform, MatrixProductIsGlmsToTheBit) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(-3.0f, 3.0f);
  for (int n = 0; n < 200; ++n) {
    glm::mat4 a, b;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        a[c][r] = any(rng);
        b[c][r] = any(rng);
      }
    const glm::mat4 expected = a * b;
    EXPECT_TRUE(SameBits(animator::multiply(a, b), expected));
    glm::mat4 intoA = a, intoB = b;
    // The output is the last argument and may be either operand. This would fail if a column were
    // written while the operand it replaces was still needed.
    animator::multiply(intoA, b, intoA);
    animator::multiply(a, intoB, intoB);
    EXPECT_TRUE(SameBits(intoA, expected));
    EXPECT_TRUE(SameBits(intoB, expected));
  }
}

// The fast rotation blend against glm's trigonometry, over every arc and on either side of the
// sphere (a negative dot product takes the other sign of b).
TEST(AnimatorTransform, RotationBlendIsWithinRoundingOfSlerp) {
  struct Arc {
    float degrees;  // between the rotations
    // Quaternions lie at half the angle of their rotations, so 119 and 121 degrees sit on either
    // side of a dot product of cos 60 = 0.5.
    const char* what;
  } arcs[] = {{0.001f, "nearly equal"},
              {0.5f, "a keyframe step"},
              {12, "a step"},
              {50, "a fade"},
              {119, "below the half-arc split"},
              {121, "above it"},
              {179.5f, "nearly opposite"}};
  std::mt19937 rng(11);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> weight(0.0f, 1.0f);
  for (Arc const& arc : arcs) {
    float worst = 0.0f;
    for (int n = 0; n < 4000; ++n) {
      // Four normal draws scaled to unit length give rotations spread evenly over all directions.
      const glm::quat a = glm::normalize(glm::quat(normal(rng), normal(rng), normal(rng), normal(rng)));
      const glm::vec3 axis = glm::normalize(glm::vec3(normal(rng), normal(rng), normal(rng)));
      // Turning a by the arc about a unit axis puts b exactly that far from it, whatever a is.
      glm::quat b = glm::angleAxis(glm::radians(arc.degrees), axis) * a;
      if (n % 2) b = -b;
      // Every fifth round uses the exact middle. As 5 and 2 share no factor, it meets both signs
      // of b.
      const float t = n % 5 == 0 ? 0.5f : weight(rng);
      worst = std::max(worst, LargestDifference(animator::slerp_shortest(a, b, t), glm::slerp(a, b, t)));
    }
    // Only the worst of the 4000 rounds is checked, so a failing arc reports one line with its
    // name.
    EXPECT_LT(worst, 1e-6f) << arc.what;
  }
  // The ends, equal rotations, and weights outside [0, 1], which glm answers itself.
  const glm::quat q = glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
  const glm::quat r = glm::angleAxis(1.5f, glm::normalize(glm::vec3(0, 1, 1)));
  EXPECT_LT(LargestDifference(animator::slerp_shortest(q, r, 0.0f), q), 1e-7f);
  EXPECT_LT(LargestDifference(animator::slerp_shortest(q, r, 1.0f), r), 1e-6f);
  for (float t : {-0.5f, 1.5f, 0.3f}) EXPECT_EQ(animator::slerp_shortest(q, q, t), glm::slerp(q, q, t));
  for (float t : {-0.5f, 1.5f}) EXPECT_EQ(animator::slerp_shortest(q, r, t), glm::slerp(q, r, t));
}

TEST(AnimatorTransform, ManyRotationBlendsAtOnceMatchOneAtATime) {
  std::mt19937 rng(2);
  std::normal_distribution<float> normal;
  // The count splits as 25 * 8 + 4 + 1.
  const size_t n = 205;  // groups of eight, then one of four and one alone
  std::vector<glm::quat> a(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = glm::normalize(glm::quat(normal(rng), normal(rng), normal(rng), normal(rng)));
    // The spread cycles through far apart, close and almost equal. The periods 3, 7 and 2 share no
    // factor, so 42 steps cover the combinations, among them b equal to a and b equal to -a.
    const float spread = i % 3 == 0 ? 3.0f : i % 3 == 1 ? 0.2f : 0.001f;
    b[i] = glm::normalize(a[i] + spread * glm::quat(normal(rng), normal(rng), normal(rng), normal(rng)));
    if (i % 7 == 0) b[i] = a[i];
    if (i % 2) b[i] = -b[i];
  }
  // A NaN is not equal to itself, so the results below are compared by their bytes.
  b[9] = glm::quat(std::nanf(""), 0, 0, 1);  // glm's answer in a group of four, as alone
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f}) {
    // The outputs are sized beforehand because the call receives only pointers and a count. The
    // second vector starts as a copy of a, to be read and overwritten by the same call.
    std::vector<glm::quat> out(n), inPlace = a;
    animator::slerp_shortest(a.data(), b.data(), t, out.data(), n);
    animator::slerp_shortest(inPlace.data(), b.data(), t, inPlace.data(), n);
    for (size_t i = 0; i < n; ++i) {
      const glm::quat one = animator::slerp_shortest(a[i], b[i], t);
      EXPECT_EQ(std::memcmp(&out[i], &one, sizeof one), 0) << "t " << t << " at " << i;
      EXPECT_EQ(std::memcmp(&inPlace[i], &one, sizeof one), 0) << "t " << t << " at " << i;
    }
  }
}

// Whichever width the processor runs, each float is the vector blend's own b t + a (1 - t), over
// whole steps and a tail, and into a.
TEST(AnimatorTransform, ManyFloatBlendsAtOnceMatchOneAtATime) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> any(-10.0f, 10.0f);
  // 23 is no multiple of 4, 8 or 16, so steps of those widths leave a tail.
  const size_t n = 23;
  std::vector<float> a(n), b(n);
  for (size_t i = 0; i < n; ++i) a[i] = any(rng), b[i] = any(rng);
  // 1.7 lies past the end: the weight is not clamped.
  for (float t : {0.0f, 0.3f, 1.0f, 1.7f}) {
    std::vector<float> out(n), inPlace = a;
    animator::lerp_floats(a.data(), b.data(), t, out.data(), n);
    animator::lerp_floats(inPlace.data(), b.data(), t, inPlace.data(), n);
    for (size_t i = 0; i < n; ++i) {
      // volatile makes the compiler store both products, so it cannot fuse a multiplication with
      // the sum and round only once, which could change the last bit.
      volatile float bt = b[i] * t, au = a[i] * (1.0f - t);  // two roundings, then the sum
      const float one = bt + au;
      EXPECT_EQ(std::memcmp(&out[i], &one, sizeof one), 0) << "t " << t << " at " << i;
      EXPECT_EQ(std::memcmp(&inPlace[i], &one, sizeof one), 0) << "t " << t << " at " << i;
    }
  }
}

TEST(AnimatorTransform, QuaternionProductAndTurnAreGlms) {
  std::mt19937 rng(4);
  std::normal_distribution<float> normal;
  for (int n = 0; n < 200; ++n) {
    // Only p, the rotation that turns the vector, is made unit; the right operand of the product
    // may have any length.
    const glm::quat p = glm::normalize(glm::quat(normal(rng), normal(rng), normal(rng), normal(rng)));
    const glm::quat q(normal(rng), normal(rng), normal(rng), normal(rng));  // any length
    const glm::vec3 v(normal(rng), normal(rng), normal(rng));
    ExpectNear(animator::product(p, q), p * q, 1e-5f);
    ExpectNear(animator::rotated(p, v), p * v, 1e-5f);
  }
}

// The pose helpers against the matrix products they stand for: the same pose, and the rotation
// with the sign decompose gives.
TEST(AnimatorTransform, PosesCombineAsTheirMatricesDo) {
  std::mt19937 rng(7);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> size(0.2f, 3.0f);
  auto rotation = [&] { return glm::normalize(glm::quat(normal(rng), normal(rng), normal(rng), normal(rng))); };
  auto vector = [&] { return glm::vec3(normal(rng), normal(rng), normal(rng)); };
  for (int n = 0; n < 500; ++n) {
    const glm::vec3 ct = vector(), tt0 = vector(), kt = vector(), pt0 = vector();
    const glm::quat cr = rotation(), tr0 = rotation(), kr = rotation(), pr0 = rotation();
    // The change, the key and the pose it is applied to get one size for all axes, since the
    // helpers refuse them otherwise. Only the target ts0 may be stretched unevenly.
    const glm::vec3 cs(size(rng)), ts0(size(rng), size(rng), size(rng)), ks(size(rng)), ps0(size(rng));

    // The helpers work in place, so they get copies and the originals remain for the matrix
    // product.
    glm::vec3 tt = tt0, ts = ts0;
    glm::quat tr = tr0;
    // ASSERT ends the test on a refusal, as the values would then not be a combined pose and the
    // comparisons would mean nothing.
    ASSERT_TRUE(animator::prepend_change(ct, cr, cs, tt, tr, ts));
    // The change stands on the left. Its uniform scale can be exchanged with the target's
    // rotation, which is why the product is again a translation, a rotation and a scale.
    const animator::TRS product = decompose(compose(ct, cr, cs) * compose(tt0, tr0, ts0));
    ExpectNear(tt, product.translation, 2e-5f);
    ExpectNear(tr, product.rotation, 2e-5f);
    ExpectNear(ts, product.scale, 2e-5f);

    glm::vec3 pt = pt0, ps = ps0;
    glm::quat pr = pr0;
    ASSERT_TRUE(animator::append_inverse(pt, pr, ps, animator::pose_inverse(kt, kr, ks)));
    // The inverse of the key stands on the right, the opposite side from the change above.
    const animator::TRS relative = decompose(compose(pt0, pr0, ps0) * animator::compose_inverse(kt, kr, ks));
    ExpectNear(pt, relative.translation, 2e-5f);
    ExpectNear(pr, relative.rotation, 2e-5f);
    ExpectNear(ps, relative.scale, 2e-5f);

    // q and -q build the same matrix, so both must come out with the one sign that decompose
    // picks.
    for (glm::quat q : {cr, -cr})
      ExpectNear(animator::decomposed_sign(q), decompose(compose(glm::vec3(0), q, glm::vec3(1))).rotation, 2e-5f);
  }
}

TEST(AnimatorTransform, PosesThatAreNoProductOfTheirPartsAreLeftToMatrices) {
  const glm::quat turn = glm::angleAxis(0.3f, glm::vec3(0, 0, 1));
  const glm::vec3 t(1, 2, 3);
  struct Case {
    glm::vec3 changeScale, targetScale;
    glm::quat changeRotation;
    const char* what;
  } cases[] = {{glm::vec3(1, 2, 1), glm::vec3(1), turn, "a change that shears"},
               {glm::vec3(-1), glm::vec3(1), turn, "a mirroring change"},
               {glm::vec3(1), glm::vec3(1, -1, 1), turn, "a mirrored target"},
               {glm::vec3(1), glm::vec3(1), turn * 1.01f, "a rotation that is no unit"}};
  for (Case const& c : cases) {
    glm::vec3 tt = t, ts = c.targetScale;
    glm::quat tr = turn;
    EXPECT_FALSE(animator::prepend_change(t, c.changeRotation, c.changeScale, tt, tr, ts)) << c.what;
    // A refusal must leave the target as it was, so that the caller can still compute it with
    // matrices.
    EXPECT_EQ(tt, t);
    EXPECT_EQ(tr, turn);
    EXPECT_EQ(ts, c.targetScale);
  }
  glm::vec3 pt = t, ps(2);
  glm::quat pr = turn;
  // The two calls refuse for different reasons: first the key has an uneven scale, then the pose
  // itself has one.
  EXPECT_FALSE(animator::append_inverse(pt, pr, ps, animator::pose_inverse(t, turn, glm::vec3(1, 2, 3))));
  ps = glm::vec3(1, 2, 3);
  EXPECT_FALSE(animator::append_inverse(pt, pr, ps, animator::pose_inverse(t, turn, glm::vec3(1))));
  // Checked after both calls, so neither refusal may have touched the translation or the rotation.
  EXPECT_EQ(pt, t);
  EXPECT_EQ(pr, turn);
}

TEST(AnimatorTransform, ScalarAndVectorHelpers) {
  // The length is about 0.0017, which counts as too short to have a direction, so the answer is
  // zero and not a unit vector.
  ExpectNear(animator::normalize_safe(glm::vec3(0.001f)), glm::vec3(0));
  ExpectNear(animator::normalize_safe(glm::vec3(3, 0, 4)), glm::vec3(0.6f, 0, 0.8f));

  struct Clamp {
    float in, out;
  };
  // Comparisons with NaN are false, so the way the clamp is written decides what becomes of it;
  // here it must be 0.
  for (const Clamp c : {Clamp{-1, 0}, Clamp{0.25f, 0.25f}, Clamp{7, 1}, Clamp{std::nanf(""), 0}})
    EXPECT_EQ(animator::Clamp01(c.in), c.out);
  EXPECT_FLOAT_EQ(animator::Lerp(2, 4, 0.25f), 2.5f);
  // The weight is not clamped: 2 + (4 - 2) * 2 = 6.
  EXPECT_FLOAT_EQ(animator::Lerp(2, 4, 2.0f), 6.0f);

  const glm::quat quarterZ = glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1));
  const glm::vec3 pivot(1, 1, 0);
  // An offset of 0.3 comes back unturned, though a quarter turn would give (0, 0.3, 0). The offset
  // of length 1 in the next line does turn from X to Y.
  ExpectNear(animator::RotateAround(pivot + glm::vec3(0.3f, 0, 0), pivot, quarterZ), pivot + glm::vec3(0.3f, 0, 0));
  ExpectNear(animator::RotateAround(pivot + glm::vec3(1, 0, 0), pivot, quarterZ), pivot + glm::vec3(0, 1, 0));
}

TEST(AnimatorTransform, QuatToAngle) {
  const glm::quat q = glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 1, 0)));
  // The wider tolerance is needed because the inverse cosine is steep near 1: an error of 6e-8 in
  // the dot product already gives an angle of about 7e-4.
  EXPECT_NEAR(animator::QuatToAngle(q, -q), 0.0f, 1e-3f);
  EXPECT_NEAR(animator::QuatToAngle(glm::quat(1, 0, 0, 0), glm::angleAxis(kPi / 2, glm::vec3(0, 1, 0))), kPi / 2, 1e-5f);
  // A dot product that rounding pushed past 1 still gives an angle.
  const glm::quat nearlyUnit(1.0000001f, 0, 0, 0);
  // The dot product is about 1.0000002, and the inverse cosine of a number above 1 is NaN.
  EXPECT_EQ(animator::QuatToAngle(nearlyUnit, nearlyUnit), 0.0f);
}

}  // namespace
