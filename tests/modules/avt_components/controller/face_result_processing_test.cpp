/*
 * Checks the functions that adjust a tracked face: rotation offset and roll limit, translation,
 * expression remapping and mirroring, and the flipped view matrix. The tests feed in literal
 * inputs and compare the results with known numbers or with rotations composed separately through
 * glm. Rotations travel as vec4 in x, y, z, w order, so small helpers build that layout and
 * compare up to sign. The expression functions change the vector they are given, so those tests
 * read the result from their own input.
 */
#include "modules/avt_components/controller/face_result_processing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "tests/core/log_capture.h"

namespace {

using Controller::ExprPostprocess;

constexpr float kDeg = 0.017453292f;

// A quaternion holds half the angle: 60 degrees gives z = sin 30 = 0.5 and w = cos 30, about
// 0.866.
glm::vec4 AboutZ(float degrees) { return {0.0f, 0.0f, std::sin(degrees * kDeg / 2), std::cos(degrees * kDeg / 2)}; }

// Copied by member name because glm's quaternion constructor takes w first, while the vec4 layout
// here keeps it last.
glm::vec4 Q(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat Axis(float degrees, glm::vec3 axis) { return glm::angleAxis(degrees * kDeg, axis); }

// Equal as rotations: q and -q are the same turn.
void ExpectSameRotation(glm::vec4 a, glm::vec4 b, float eps = 1e-5f) {
  // A negative dot product means the two quaternions have opposite signs, so b is negated before
  // the components are compared.
  const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], sign * b[i], eps) << "component " << i;
}

TEST(QuaterionMul, AppliesZThenYThenXAfterTheRotation) {
  ExpectSameRotation(Controller::QuaterionMul({0, 0, 0, 1}, {0, 0, 10}), AboutZ(10));
  const glm::vec4 expected =
      Q(Axis(30, {0, 0, 1}) * Axis(20, {0, 1, 0}) * Axis(10, {1, 0, 0}));
  ExpectSameRotation(Controller::QuaterionMul({0, 0, 0, 1}, {10, 20, 30}), expected);
  // The other order is a different rotation, so the order is what the first check holds.
  const glm::vec4 other = Q(Axis(10, {1, 0, 0}) * Axis(20, {0, 1, 0}) * Axis(30, {0, 0, 1}));
  // For unit quaternions the absolute dot product is 1 when the rotations are equal. These two
  // orders end up about 0.005 away from 1, well over the limit.
  EXPECT_GT(std::fabs(std::fabs(glm::dot(expected, other)) - 1.0f), 1e-3f);
  const glm::vec4 r = Q(Axis(40, {0, 1, 0}));
  // An offset of 0.0005 degrees has to return the input bit for bit, hence the exact comparison
  // and not a tolerance.
  EXPECT_EQ(Controller::QuaterionMul(r, {0, 0, 0.0005f}), r);
}

TEST(PostProcessFaceProcessorRotation, OffsetsThenClampsTheRoll) {
  const glm::vec4 r = Q(Axis(25, {0, 1, 0}) * Axis(-12, {1, 0, 0}));
  // With a zero offset and the full -180 to 180 range the rotation comes back exactly, without the
  // rounding that splitting it into angles and rebuilding it would add.
  EXPECT_EQ(Controller::PostProcessFaceProcessorRotation(r, {0, 0, 0}, {-180, 180}), r);
  ExpectSameRotation(Controller::PostProcessFaceProcessorRotation(r, {5, -7, 3}, {-180, 180}),
                     Controller::QuaterionMul(r, {5, -7, 3}));
  // The roll is limited, not rejected: 60 degrees becomes 30, the nearer end of the range.
  ExpectSameRotation(Controller::PostProcessFaceProcessorRotation(AboutZ(60), {0, 0, 0}, {-30, 30}), AboutZ(30));
  ExpectSameRotation(Controller::PostProcessFaceProcessorRotation(AboutZ(-60), {0, 0, 0}, {-30, 30}), AboutZ(-30));
  // Recomposed in another order: a roll inside the range still moves a turned and tilted head.
  const glm::vec4 rolled = Q(Axis(25, {0, 1, 0}) * Axis(-12, {1, 0, 0}) * Axis(10, {0, 0, 1}));
  const glm::vec4 limited = Controller::PostProcessFaceProcessorRotation(rolled, {0, 0, 0}, {-90, 90});
  EXPECT_GT(std::fabs(1.0f - std::fabs(glm::dot(limited, rolled))), 1e-6f);
  // The input is built as Y 25, X -12, Z 10, and the result holds the same three angles multiplied
  // as Z, Y, X. A roll of 10 is within 90, so the change comes from the new order and not from
  // clamping.
  ExpectSameRotation(limited, Q(Axis(10, {0, 0, 1}) * Axis(25, {0, 1, 0}) * Axis(-12, {1, 0, 0})));
}

// Builds an entry with one driving index and one target. The range holds breakpoints for the
// driving value, and values holds the output at each breakpoint, so the two lists normally have
// equal length.
ExprPostprocess Entry(int index, std::vector<float> range, int target, std::vector<float> values, bool max = false) {
  ExprPostprocess e;
  e.index = index;
  e.range = std::move(range);
  ExprPostprocess::BSInfo bs;
  bs.index = target;
  bs.range = std::move(values);
  bs.enable_max = max;
  e.bs_list.push_back(bs);
  return e;
}

TEST(PostProcessExpression, InterpolatesBetweenBreakpoints) {
  struct Case {
    float driving, current;
    bool enable_max;
    float expected;
  };
  // The breakpoints 0 and 1 map to 0 and 0.5, so 0.25 gives 0.125, while 2 and -1 are held at the
  // end values 0.5 and 0. Without the max flag the result overwrites the current value, so 0.7
  // becomes 0. With it the larger one stays: 0.3 beats 0.125 but loses to 0.375.
  const Case cases[] = {
      {0.25f, 0.0f, false, 0.125f}, {2.0f, 0.0f, false, 0.5f},  {-1.0f, 0.7f, false, 0.0f},
      {0.25f, 0.3f, true, 0.3f},    {0.75f, 0.3f, true, 0.375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driving << " max " << c.enable_max);
    // The table has no "young_100" key, so these cases also go through the fallback to "default".
    const Controller::ExprPostprocessTable table = {{"default", {Entry(0, {0, 1}, 3, {0, 0.5f}, c.enable_max)}}};
    std::vector<float> e = {c.driving, 0.0f};
    // Cases with a zero current value keep two elements, which makes the write to index 3 grow the
    // vector.
    if (c.current != 0.0f) e = {c.driving, 0.0f, 0.0f, c.current};
    Controller::PostProcessExpression(e, table, "young_100");
    ASSERT_EQ(e.size(), 4u);  // grown to the target's index
    EXPECT_FLOAT_EQ(e[3], c.expected);
  }
}

TEST(PostProcessExpression, PicksTheAgeLevelAndSkipsBadTargets) {
  kelo::test::LogCapture log;
  Controller::ExprPostprocessTable table = {{"young_100", {Entry(0, {0, 1}, 1, {0, 1})}},
                                            {"default", {Entry(0, {0, 1}, 1, {0, 4})}}};
  std::vector<float> e = {0.5f, 0.0f};
  Controller::PostProcessExpression(e, table, "young_100");
  // The "young_100" entry gives 0.5; the "default" entry would have given 0.5 * 4 = 2.
  EXPECT_FLOAT_EQ(e[1], 0.5f);
  // A negative target and one with too few values change nothing; later entries see earlier writes.
  table = {{"default", {Entry(0, {0, 1}, -2, {0, 1}), Entry(0, {0, 1, 2}, 1, {0, 1}), Entry(0, {0, 1}, 2, {0, 2}),
                        Entry(2, {0, 2}, 3, {0, 10})}}};
  e = {1.5f, 9.0f};
  Controller::PostProcessExpression(e, table, "old");
  // The driving value 1.5 is held at breakpoint 1, which writes 2 to index 2. The last entry then
  // reads that 2 and writes 10 to index 3. Index 1 keeps its 9 because its entry has three
  // breakpoints but two values.
  EXPECT_EQ(e, (std::vector<float>{1.5f, 9.0f, 2.0f, 10.0f}));
  // Falling back to "default" is normal and logs nothing; the message is for a table that lacks
  // both keys.
  EXPECT_EQ(log.text().find("find no face processor"), std::string::npos);

  table = {{"kid", {Entry(0, {0, 1}, 1, {0, 1})}}};
  e = {0.5f};
  Controller::PostProcessExpression(e, table, "old");
  // With neither "old" nor "default" in the table the expression keeps its values and its length.
  EXPECT_EQ(e, std::vector<float>{0.5f});
  EXPECT_NE(log.text().find("PostProcessExpression: find no face processor expression post processor for "
                            "age_level_type = old, age_level_real = default"),
            std::string::npos)
      << log.text();
}

TEST(FlipHorizontalExpression, MirrorsPairsAndPadsTo46) {
  std::vector<float> e(10);
  for (int i = 0; i < 10; ++i) e[i] = float(i + 1);
  Controller::FlipHorizontalExpression(e);
  ASSERT_EQ(e.size(), 46u);
  EXPECT_EQ(e[0], 2.0f);
  EXPECT_EQ(e[1], 1.0f);
  // Slots 8 and 9 are a pair, so slot 9 receives the 9 that slot 8 held.
  EXPECT_EQ(e[9], 9.0f);
  std::vector<float> full(50);
  for (int i = 0; i < 50; ++i) full[i] = float(i + 1);
  Controller::FlipHorizontalExpression(full);
  // Each input value is its slot number plus one, so an entry here names its source slot. Not
  // every slot has a partner: 16, 19, 21 and 33 to 43 stay put, 20 swaps with 22 across 21, and
  // the slots from 46 on are left alone.
  const int expected[] = {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15, 17, 19, 18, 20, 23, 22, 21, 25, 24,
                          27, 26, 29, 28, 31, 30, 33, 32, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 45,
                          47, 48, 49, 50};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(full[i], float(expected[i])) << i;
}

TEST(GetFlipViewMatrix, LooksFromTheMirroredEye) {
  const glm::vec3 eye(1, 3, 5), centre(1, 2, 0), up(0, 1, 0);
  // The last argument is the height of the mirror plane. With y = 1 the eye's height 3 becomes 2 *
  // 1 - 3 = -1 and the centre's 2 becomes 0.
  const glm::mat4 v = Controller::GetFlipViewMatrix(eye, centre, up, 1.0f);
  // The mirrored eye (1, -1, 5) goes to the origin; the mirrored centre lies ahead (negative z).
  const glm::vec4 e = v * glm::vec4(1, -1, 5, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], 0.0f, 1e-5f);
  const glm::vec4 c = v * glm::vec4(1, 0, 0, 1);
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  EXPECT_LT(c.z, 0.0f);
  // Side axis reversed compared with an ordinary look-at: +x of the world maps to -x.
  EXPECT_LT((v * glm::vec4(1, 0, 0, 0)).x, 0.0f);
}

TEST(FaceResultTranslation, QuarterTurnsSwapTheAxes) {
  // No rotation: roll 0, pitch 0, yaw 0; unrotated input and offset 0 add (0, 0).
  const glm::vec3 t(1, 2, 3);
  const glm::vec3 same = Controller::PostProcessFaceProcessorTranslation(t, {0, 0, 0, 1}, {10, 10, 10}, 0, 0, 0);
  EXPECT_EQ(same, t);
  // One quarter turn of offset: (r = 3, mode 0) moves y by (0 - pi/2) * scale x.
  const glm::vec3 turned = Controller::PostProcessFaceProcessorTranslation(t, {0, 0, 0, 1}, {2, 10, 10}, 0, 0, 1);
  EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
  // The y scale is 10 and the x scale is 2, so the expected 2 - 3.14 = -1.14 shows that the x
  // scale is applied to y after a quarter turn.
  EXPECT_NEAR(turned.y, 2.0f - 1.5707963f * 2.0f, 1e-5f);
  EXPECT_EQ(turned.z, 3.0f);
}

}  // namespace
