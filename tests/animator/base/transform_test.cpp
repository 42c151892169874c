#include "animator/base/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using animator::compose;
using animator::decompose;

constexpr float kPi = 3.14159265358979f;

void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

void ExpectNear(glm::quat a, glm::quat b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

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
  EXPECT_EQ(q.x, 1.0f);
  EXPECT_EQ(q.w, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);

  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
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
  EXPECT_FLOAT_EQ(s.x, std::sqrt(2.0f));

  decompose(compose(glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(0, 1, 1)), t, q, s);
  ExpectNear(s, glm::vec3(0, 1, 1));
  ExpectNear(t, glm::vec3(1, 2, 3));
  EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
}

TEST(AnimatorTransform, ComposeAndItsInverse) {
  const glm::mat4 m = compose(glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(2, 2, 2));
  EXPECT_EQ(m, glm::mat4(glm::vec4(2, 0, 0, 0), glm::vec4(0, 2, 0, 0), glm::vec4(0, 0, 2, 0), glm::vec4(1, 2, 3, 1)));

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
  ExpectNear(target, glm::vec3(0, 0, -1));
  ExpectNear(up, glm::vec3(0, 1, 0));

  animator::decomposelookat(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)), position, target,
                            up);
  ExpectNear(position, glm::vec3(0, 0, 5));
  ExpectNear(target, glm::vec3(0, 0, 4));
}

TEST(AnimatorTransform, LerpMat4CopiesAtTheEndsAndBlendsBetween) {
  glm::mat4 sheared(1.0f);
  sheared[1][0] = 0.3f;
  sheared[3] = glm::vec4(1, 2, 3, 1);
  const glm::mat4 b = compose(glm::vec3(3, 0, 0), glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1)), glm::vec3(3));

  EXPECT_TRUE(SameBits(animator::lerpmat4(sheared, b, 0.0f), sheared));
  EXPECT_TRUE(SameBits(animator::lerpmat4(sheared, b, 1.0f), b));
  EXPECT_TRUE(SameBits(animator::lerpmat4(sheared, b, 0.99991f), b));
  EXPECT_FALSE(SameBits(animator::lerpmat4(sheared, b, 0.0001f), sheared));  // already decomposed

  glm::vec3 t, s;
  glm::quat q;
  decompose(animator::lerpmat4(glm::mat4(1.0f), b, 0.5f), t, q, s);
  ExpectNear(t, glm::vec3(1.5f, 0, 0));
  ExpectNear(s, glm::vec3(2));
  EXPECT_NEAR(animator::QuatToAngle(q, glm::quat(1, 0, 0, 0)), kPi / 4, 1e-5f);

  decompose(animator::lerpmat4_quatonly(compose(glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(1)), b, 0.5f), t,
            q, s);
  ExpectNear(t, glm::vec3(1, 2, 3));
  ExpectNear(s, glm::vec3(1));
  EXPECT_NEAR(animator::QuatToAngle(q, glm::quat(1, 0, 0, 0)), kPi / 4, 1e-5f);
}

TEST(AnimatorTransform, RotationInterpolationTakesTheShortWay) {
  const glm::quat q = glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
  const glm::quat r = glm::angleAxis(1.5f, glm::normalize(glm::vec3(0, 1, 1)));
  for (float t : {0.1f, 0.5f, 0.9f}) ExpectNear(animator::slerp_shortest(q, -r, t), animator::slerp_shortest(q, r, t));
  ExpectNear(animator::slerp_shortest(q, -q, 0.3f), q);
}

TEST(AnimatorTransform, ScalarAndVectorHelpers) {
  ExpectNear(animator::normalize_safe(glm::vec3(0.001f)), glm::vec3(0));
  ExpectNear(animator::normalize_safe(glm::vec3(3, 0, 4)), glm::vec3(0.6f, 0, 0.8f));

  struct Clamp {
    float in, out;
  };
  for (const Clamp c : {Clamp{-1, 0}, Clamp{0.25f, 0.25f}, Clamp{7, 1}, Clamp{std::nanf(""), 0}})
    EXPECT_EQ(animator::Clamp01(c.in), c.out);
  EXPECT_FLOAT_EQ(animator::Lerp(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(animator::Lerp(2, 4, 2.0f), 6.0f);

  const glm::quat quarterZ = glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1));
  const glm::vec3 pivot(1, 1, 0);
  ExpectNear(animator::RotateAround(pivot + glm::vec3(0.3f, 0, 0), pivot, quarterZ), pivot + glm::vec3(0.3f, 0, 0));
  ExpectNear(animator::RotateAround(pivot + glm::vec3(1, 0, 0), pivot, quarterZ), pivot + glm::vec3(0, 1, 0));
}

TEST(AnimatorTransform, QuatToAngle) {
  const glm::quat q = glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 1, 0)));
  EXPECT_NEAR(animator::QuatToAngle(q, -q), 0.0f, 1e-3f);
  EXPECT_NEAR(animator::QuatToAngle(glm::quat(1, 0, 0, 0), glm::angleAxis(kPi / 2, glm::vec3(0, 1, 0))), kPi / 2, 1e-5f);
  // A dot product that rounding pushed past 1 still gives an angle.
  const glm::quat nearlyUnit(1.0000001f, 0, 0, 0);
  EXPECT_EQ(animator::QuatToAngle(nearlyUnit, nearlyUnit), 0.0f);
}

}  // namespace
