/*
 * Exercises the C functions that read, write and multiply a bone's local, global, delta and
 * inverse bind matrices by bone name, on the fixture's three-bone tree. Matrices cross the
 * boundary as sixteen floats, column by column, with the translation at 12 to 14. A written local
 * reaches the globals at BoneLocalToGlobal, and the globals reach the deltas at BoneGlobalToDelta,
 * so the tests run the passes in that order and check what is still old in between.
 */
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::BoneTreeTest;
using kelo::test::Mat16;
using kelo::test::Near;
using kelo::test::ToMat16;
using kelo::test::ToMat4;

// Sixteen distinct values, not affine, with a shear: read back as written, never recomposed.
constexpr Mat16 kArbitrary = {1.5f, 0.25f, -2, 0.125f, 3, 4, 0.5f, -1, -0.75f, 2, 5, 0.0625f, 7, 8, 9, 2};

glm::mat4 Translate(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

TEST_F(BoneTreeTest, MissingTreesAndBonesAreRefused) {
  kelo::test::LogCapture log;
  Mat16 m = kArbitrary;
  // Ten floats hold the translation, the rotation as x, y, z, w, and the scale; these values
  // change nothing.
  const float trs[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  using Get = int (*)(unsigned int, const char*, float*);
  using Set = int (*)(unsigned int, const char*, const float*);
  // The name is also the middle part of the function names expected in the log, so one row covers
  // a getter and its setter.
  const struct {
    const char* name;
    Get get;
    Set set;
  } matrices[] = {
      {"LocalMat", GetBoneLocalMatByName, SetBoneLocalMatByName},
      {"GlobalMat", GetBoneGlobalMatByName, SetBoneGlobalMatByName},
      {"DeltaMat", GetBoneDeltaMatByName, SetBoneDeltaMatByName},
      {"InvBindMat", GetBoneInvBindMatByName, SetBoneInvBindMatByName},
  };
  for (auto const& matrix : matrices) {
    const std::string name(matrix.name);
    EXPECT_EQ(matrix.get(0, "hip", m.data()), 0) << name;
    EXPECT_TRUE(log.Has("(GetBone" + name + "ByName) can not find bone uid=0"));
    EXPECT_EQ(matrix.set(0, "hip", m.data()), 0) << name;
    EXPECT_TRUE(log.Has("(SetBone" + name + "ByName) can not find bone uid=0"));
    // Emptied here so that the check for an empty log below covers just the calls with a missing
    // bone.
    log.Clear();
    // A bone the tree lacks: 0, silently, the array untouched; a null name or array: 0.
    EXPECT_EQ(matrix.get(tree, "tail", m.data()), 0) << name;
    EXPECT_EQ(matrix.set(tree, "tail", m.data()), 0) << name;
    EXPECT_EQ(log.text(), "") << name;
    EXPECT_EQ(matrix.get(tree, nullptr, m.data()), 0) << name;
    EXPECT_EQ(matrix.get(tree, "hip", nullptr), 0) << name;
    EXPECT_EQ(matrix.set(tree, "hip", nullptr), 0) << name;
  }
  // The same array went through all the refused getters, so one comparison shows that none of them
  // wrote to it.
  EXPECT_EQ(m, kArbitrary);
  EXPECT_EQ(MulBoneLocalMatByName(0, "hip", m.data(), 0), 0);
  EXPECT_TRUE(log.Has("(MulBoneLocalMatByName) can not find bone uid=0"));
  EXPECT_EQ(TRSMulBoneLocalMatByName(0, "hip", trs, 0), 0);
  EXPECT_TRUE(log.Has("(TRSMulBoneLocalMatByName) can not find bone uid=0"));
  EXPECT_EQ(MulBoneLocalMatByName(tree, "tail", m.data(), 0), 0);
  EXPECT_EQ(TRSMulBoneLocalMatByName(tree, "hip", nullptr, 0), 0);
}

TEST_F(BoneTreeTest, LocalMatrixReadsBackExactlyAndReachesTheGlobalAtThePass) {
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  const Mat16 oldGlobal = Global("head");
  ASSERT_EQ(SetBoneLocalMatByName(tree, "head", kArbitrary.data()), 1);
  EXPECT_EQ(Local("head"), kArbitrary);
  // The stored global is still that of the last pass; the new local is not combined with the
  // parent until the next one.
  EXPECT_EQ(Global("head"), oldGlobal);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  // The last row of kArbitrary is not 0, 0, 0, 1, so this match needs a full four by four product
  // in the pass.
  const glm::mat4 expected = ToMat4(Global("spine")) * ToMat4(kArbitrary);
  EXPECT_TRUE(Near(Global("head"), ToMat16(expected)));
}

// The spine's rest local holds a quarter turn about z and a lift of 1.
TEST_F(BoneTreeTest, MultiplyModesPickTheSide) {
  const glm::mat4 local = ToMat4(Local("spine"));
  const glm::mat4 m = Translate(1.0f, 2.0f, 3.0f);
  // Mode 0 puts the given matrix on the left. The values 1, 2 and -1 share one expected product,
  // so the mode is a zero or non-zero switch and not a list of choices.
  const struct {
    int mode;
    glm::mat4 expected;
  } cases[] = {{0, m * local}, {1, local * m}, {2, local * m}, {-1, local * m}};
  for (auto const& c : cases) {
    // The multiplication changes the stored local, so each case puts the same start value back.
    ASSERT_EQ(SetBoneLocalMatByName(tree, "spine", ToMat16(local).data()), 1);
    ASSERT_EQ(MulBoneLocalMatByName(tree, "spine", ToMat16(m).data(), c.mode), 1);
    EXPECT_TRUE(Near(Local("spine"), ToMat16(c.expected))) << "mode " << c.mode;
  }
  // Mode 0 moves along the parent's axes, mode 1 along the bone's own (turned) ones.
  const Mat16 parentFrame = ToMat16(m * local);
  const Mat16 ownFrame = ToMat16(local * m);
  // The spine's lift is (0, 1, 0). From the left, (1, 2, 3) is simply added to it: (1, 3, 3).
  EXPECT_TRUE(Near(&parentFrame[12], std::array<float, 3>{1, 3, 3}.data(), 3));
  // From the right, the quarter turn first takes (1, 2, 3) to (-2, 1, 3), and the lift then makes
  // it (-2, 2, 3).
  EXPECT_TRUE(Near(&ownFrame[12], std::array<float, 3>{-2, 2, 3}.data(), 3));

  // The identity leaves the values as they are.
  ASSERT_EQ(SetBoneLocalMatByName(tree, "spine", kArbitrary.data()), 1);
  ASSERT_EQ(MulBoneLocalMatByName(tree, "spine", ToMat16(glm::mat4(1.0f)).data(), 0), 1);
  EXPECT_EQ(Local("spine"), kArbitrary);
}

TEST_F(BoneTreeTest, TransformPartsComposeIntoTheLocal) {
  const Mat16 identity = ToMat16(glm::mat4(1.0f));
  // In the first row the translation stays 1, 2, 3 beside a scale of 2, so the scale is applied
  // before the translation. The bare w has length 3 and must still give no rotation and no extra
  // scale.
  const struct {
    const char* what;
    float trs[10];
    Mat16 expected;
  } cases[] = {
      {"translate and scale", {1, 2, 3, 0, 0, 0, 1, 2, 2, 2}, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
      {"nothing", {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, identity},
      {"a bare w", {0, 0, 0, 0, 0, 0, 3, 1, 1, 1}, identity},
      {"half turn about x", {0, 0, 0, 1, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
  };
  for (auto const& c : cases) {
    // On an identity local the product is the composed matrix itself, so the expected values do
    // not depend on the side.
    ASSERT_EQ(SetBoneLocalMatByName(tree, "hip", identity.data()), 1);
    ASSERT_EQ(TRSMulBoneLocalMatByName(tree, "hip", c.trs, 0), 1);
    EXPECT_TRUE(Near(Local("hip"), c.expected)) << c.what;
  }
  // Composed from the bone's side with a non-zero mode.
  const glm::mat4 local = ToMat4(Local("spine"));
  const float lift[10] = {1, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  ASSERT_EQ(TRSMulBoneLocalMatByName(tree, "spine", lift, 7), 1);
  EXPECT_TRUE(Near(Local("spine"), ToMat16(local * Translate(1.0f, 0.0f, 0.0f))));
}

TEST_F(BoneTreeTest, GlobalDeltaAndInverseBindMatrices) {
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  const Mat16 computed = Global("spine");

  // A global written whole reads back as written, feeds the delta pass and lasts until the
  // next global pass.
  ASSERT_EQ(SetBoneGlobalMatByName(tree, "spine", kArbitrary.data()), 1);
  EXPECT_EQ(Global("spine"), kArbitrary);
  // With an identity inverse bind the delta equals the global, so the exact comparison below shows
  // the written global went into the pass.
  ASSERT_EQ(SetBoneInvBindMatByName(tree, "spine", ToMat16(glm::mat4(1.0f)).data()), 1);
  ASSERT_EQ(BoneGlobalToDelta(tree), 1);
  Mat16 delta{};
  ASSERT_EQ(GetBoneDeltaMatByName(tree, "spine", delta.data()), 1);
  EXPECT_EQ(delta, kArbitrary);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  EXPECT_EQ(Global("spine"), computed);

  // A delta written here is replaced by global x inverse bind at the next pass.
  const Mat16 inverseBind = ToMat16(Translate(0.0f, -2.0f, 0.0f));
  ASSERT_EQ(SetBoneInvBindMatByName(tree, "spine", inverseBind.data()), 1);
  Mat16 read{};
  ASSERT_EQ(GetBoneInvBindMatByName(tree, "spine", read.data()), 1);
  EXPECT_EQ(read, inverseBind);
  ASSERT_EQ(SetBoneDeltaMatByName(tree, "spine", kArbitrary.data()), 1);
  ASSERT_EQ(GetBoneDeltaMatByName(tree, "spine", delta.data()), 1);
  EXPECT_EQ(delta, kArbitrary);
  ASSERT_EQ(BoneGlobalToDelta(tree), 1);
  ASSERT_EQ(GetBoneDeltaMatByName(tree, "spine", delta.data()), 1);
  // The spine's global lies at (0, 2, 0) with a quarter turn, which takes the inverse bind's (0,
  // -2, 0) to (2, 0, 0); the delta's translation is therefore (2, 2, 0).
  EXPECT_TRUE(Near(delta, ToMat16(ToMat4(computed) * ToMat4(inverseBind))));
}

}  // namespace
