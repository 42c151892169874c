/*
 * Checks how expression weights drive the closed-eye fade and the eye bone offsets. The face
 * shapes occupy the tail of m_expression, as many entries as m_face_pup_weights has.
 * ProcessCloseEye writes an adjusted copy of the weights and sets a flag, and
 * ComputeBoneOffsetForEye reads that copy instead of m_expression while the flag is set.
 */
#include "core/mesh/mesh_ext_data.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

MeshEXTData Head() {
  MeshEXTData d;
  // Key 3 counts from 1 and so names expression weight 2 as the driver; the list names face shape
  // 1, stored at index 5 - 2 + 1 = 4.
  d.m_expr_face_pup_idx = {{3, {1}}};
  d.m_face_pup_weights = {0.2f, 0.8f};
  d.m_expression = {0, 0, 0.45f, 0.3f, 0.6f};
  d.m_expression_close_eye.assign(5, 0.0f);
  return d;
}

TEST(MeshEXTData, ClosedEyeFadesTheListedFaceShapes) {
  MeshEXTData d = Head();
  d.ProcessCloseEye();
  EXPECT_TRUE(d.m_close_eye_processed);
  ASSERT_EQ(d.m_expression_close_eye.size(), 5u);
  // The driver 0.45 is half of the 0.9 at which the fade is complete, so the face shape's own
  // weight 0.8 is halved. The 0.6 in m_expression is not the base.
  EXPECT_FLOAT_EQ(d.m_expression_close_eye[4], 0.4f);
  EXPECT_FLOAT_EQ(d.m_expression_close_eye[3], 0.3f);
  EXPECT_FLOAT_EQ(d.m_expression_close_eye[2], 0.45f);
}

TEST(MeshEXTData, FadeLimits) {
  struct Case {
    float expression, expected;
  };
  // The fade is clamped at both ends: a driver of 0.9 or more gives 0, and one of 0 or less leaves
  // the full 0.8.
  for (const Case c : {Case{0.9f, 0.0f}, Case{1.0f, 0.0f}, Case{-0.5f, 0.8f}, Case{0.0f, 0.8f}}) {
    MeshEXTData d = Head();
    d.m_expression[2] = c.expression;
    d.ProcessCloseEye();
    EXPECT_FLOAT_EQ(d.m_expression_close_eye[4], c.expected) << c.expression;
  }
  MeshEXTData d = Head();
  d.m_expr_face_pup_idx = {{3, {}}, {0, {1}}, {9, {1}}, {2, {5, -1}}};  // empty or out of range: skipped
  d.ProcessCloseEye();
  EXPECT_EQ(d.m_expression_close_eye, d.m_expression);
}

TEST(MeshEXTData, BoneOffsetsBlendTheFaceShapes) {
  MeshEXTData d;
  d.m_face_pup_weights = {0, 0, 0};
  d.m_expression = {0.9f, 123.0f, 0.25f, 0.5f};
  d.m_eye_bone_data = {1, 0, 0, 1, 0, 0, 0, 4, 0, 1, 0, 2, 0, 0, 0, 4, 0, 0, 1, 3, 0, 0, 0, 4};
  float left[12], right[10];
  std::fill(left, left + 12, 9.0f);
  d.ComputeBoneOffsetForEye(left, 12, right, 10);
  // Weights 0.25 and 0.5 come from the last two expressions, and the first shape takes the
  // remainder, 0.25; the 123 in its slot is not used. Value 7 is 0.25 * 1 + 0.25 * 2 + 0.5 * 3 =
  // 2.25, repeated in 8 and 9. The old 9s past the ten results are cleared too.
  const float expected[12] = {0.25f, 0.25f, 0.5f, 0, 0, 0, 0, 2.25f, 2.25f, 2.25f, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(left[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(right[7], 4.0f);
  // Closed-eye weights are used while the flag is set, every time.
  d.m_expression_close_eye = {0, 0, 0, 1};
  d.m_close_eye_processed = true;
  for (int round = 0; round < 2; ++round) {
    d.ComputeBoneOffsetForEye(left, 10, right, 10);
    EXPECT_FLOAT_EQ(left[2], 1.0f);
  }
}

TEST(MeshEXTData, BoneOffsetsNeedRoom) {
  MeshEXTData d;
  d.m_face_pup_weights = {1, 1};
  d.m_expression = {1, 1};
  // Two face shapes need 16 floats, 4 for each eye. With 8 no blend is made, but left is still
  // cleared of its old values.
  d.m_eye_bone_data.assign(8, 1.0f);  // one entry short
  float left[10], right[9];
  std::fill(left, left + 10, 5.0f);
  d.ComputeBoneOffsetForEye(left, 10, right, 9);
  for (float v : left) EXPECT_EQ(v, 0.0f);
}

TEST(MeshEXTData, UpdateExpressionCopiesOnlyWholeRanges) {
  MeshEXTData d = Head();
  const float src[4] = {1, 2, 3, 4};
  // Arguments after the source size are source start, target start and count: src[1..3] lands in
  // weights 2 to 4.
  EXPECT_TRUE(d.UpdateExpression(src, 4, 1, 2, 3));
  EXPECT_EQ(d.m_expression, (std::vector<float>{0, 0, 2, 3, 4}));
  EXPECT_FALSE(d.UpdateExpression(src, 4, 0, 3, 3));   // one past the weights
  EXPECT_FALSE(d.UpdateExpression(src, 4, 2, 0, 3));   // one past the source
  EXPECT_FALSE(d.UpdateExpression(src, 4, -1, 0, 1));
  EXPECT_FALSE(d.UpdateExpression(nullptr, 4, 0, 0, 1));
  EXPECT_EQ(d.m_expression, (std::vector<float>{0, 0, 2, 3, 4}));
}

}  // namespace
}  // namespace kelo
