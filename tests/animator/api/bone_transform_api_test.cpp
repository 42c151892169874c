/*
 * Checks the calls that read, write and blend the translation, rotation and scale of a bone's
 * local side, its global side and the root. Tables of function pointers run the same checks over
 * these families, and the fixture supplies a chain of hip, spine and head. Parts and matrix are
 * two forms of one transform: a write to one must show in the other, and the sync fields record
 * which is newer. Edits take an operation number from 0 to 8 that combines the given value with
 * the current one, and a refused edit must leave the node exactly as it was.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::BoneTreeTest;
using kelo::test::Mat16;
using kelo::test::Near;
using kelo::test::Quat;
using kelo::test::ToMat16;
using kelo::test::ToMat4;
using kelo::test::Vec3;

// Quaternions here are x, y, z, w. A quarter turn holds the sine and cosine of half its angle, 45
// degrees, and both are 0.7071.
constexpr float kHalf = 0.70710678f;
constexpr Quat kQuarterX = {kHalf, 0, 0, kHalf};
constexpr Quat kQuarterY = {0, kHalf, 0, kHalf};
constexpr Quat kIdentityRotation = {0, 0, 0, 1};

// The families by the node and side they work on.
using GetNamed = int (*)(unsigned int, const char*, float*);
using SetNamed = int (*)(unsigned int, const char*, const float*, int);
using LerpNamed = int (*)(unsigned int, const char*, const float*, const float*, float, int);

struct NamedPart {
  // The text also completes the function names expected in the log, such as GetBone followed by
  // LocalScale, so it has to match the functions in its row.
  const char* part;  // "Local" or "Global", then the part
  GetNamed get;
  SetNamed set;
  LerpNamed lerp;
};
const NamedPart kNamedParts[] = {
    {"LocalTranslation", GetBoneLocalTranslation, SetBoneLocalTranslation, SetBoneLocalTranslationLerp},
    {"LocalRotation", GetBoneLocalRotation, SetBoneLocalRotation, SetBoneLocalRotationLerp},
    {"LocalScale", GetBoneLocalScale, SetBoneLocalScale, SetBoneLocalScaleLerp},
    {"GlobalTranslation", GetBoneGlobalTranslation, SetBoneGlobalTranslation, SetBoneGlobalTranslationLerp},
    {"GlobalRotation", GetBoneGlobalRotation, SetBoneGlobalRotation, SetBoneGlobalRotationLerp},
    {"GlobalScale", GetBoneGlobalScale, SetBoneGlobalScale, SetBoneGlobalScaleLerp},
};

// The root needs no bone name, so its calls have signatures of their own and cannot share the
// table above.
struct RootPart {
  const char* part;
  int (*get)(unsigned int, float*);
  int (*set)(unsigned int, const float*, int);
  int (*lerp)(unsigned int, const float*, const float*, float, int);
};
const RootPart kRootParts[] = {
    {"Translation", GetRootBoneTranslation, SetRootBoneTranslation, SetRootBoneTranslationLerp},
    {"Rotation", GetRootBoneRotation, SetRootBoneRotation, SetRootBoneRotationLerp},
    {"Scale", GetRootBoneScale, SetRootBoneScale, SetRootBoneScaleLerp},
};

Vec3 LocalTranslation(unsigned int tree, const char* bone) {
  Vec3 v{};
  EXPECT_EQ(GetBoneLocalTranslation(tree, bone, v.data()), 1);
  return v;
}

TEST_F(BoneTreeTest, MissingTreesAndBonesAreRefused) {
  kelo::test::LogCapture log;
  // The 9s are markers: they are passed as output to the refused reads, and the loop at the end
  // finds them unchanged if nothing was written. Four floats are enough for a rotation, the
  // largest part.
  float values[4] = {9, 9, 9, 9};
  const int32_t sync = Bone("hip").localSync;
  for (auto const& p : kNamedParts) {
    const std::string part(p.part);
    EXPECT_EQ(p.get(0, "hip", values), 0) << part;
    // The log is not cleared between the three calls, but the brackets around the function name
    // keep a Set message from matching its Lerp counterpart.
    EXPECT_TRUE(log.Has("(GetBone" + part + ") can not find bone uid=0")) << part;
    EXPECT_EQ(p.set(0, "hip", values, 0), 0) << part;
    EXPECT_TRUE(log.Has("(SetBone" + part + ") can not find bone uid=0")) << part;
    EXPECT_EQ(p.lerp(0, "hip", values, values, 0.5f, 0), 0) << part;
    EXPECT_TRUE(log.Has("(SetBone" + part + "Lerp) can not find bone uid=0")) << part;
    // Drops the messages about the unknown tree, so the empty log checked below speaks for the
    // unknown bone alone.
    log.Clear();
    EXPECT_EQ(p.get(tree, "tail", values), 0) << part;
    EXPECT_EQ(p.set(tree, "tail", values, 0), 0) << part;
    EXPECT_EQ(p.lerp(tree, "tail", values, values, 0.5f, 0), 0) << part;
    EXPECT_EQ(log.text(), "") << part;  // a missing bone is no error
    // Null names and null values are refused even when the tree, and in the later calls the bone,
    // exists.
    EXPECT_EQ(p.get(tree, nullptr, values), 0) << part;
    EXPECT_EQ(p.get(tree, "hip", nullptr), 0) << part;
    EXPECT_EQ(p.set(tree, "hip", nullptr, 0), 0) << part;
    EXPECT_EQ(p.lerp(tree, "hip", values, nullptr, 0.5f, 0), 0) << part;
  }
  for (auto const& p : kRootParts) {
    const std::string part(p.part);
    EXPECT_EQ(p.get(0, values), 0) << part;
    EXPECT_TRUE(log.Has("(GetRootBone" + part + ") can not find bone uid=0")) << part;
    EXPECT_EQ(p.set(0, values, 0), 0) << part;
    EXPECT_TRUE(log.Has("(SetRootBone" + part + ") can not find bone uid=0")) << part;
    EXPECT_EQ(p.lerp(0, values, values, 0.5f, 0), 0) << part;
    EXPECT_TRUE(log.Has("(SetRootBone" + part + "Lerp) can not find bone uid=0")) << part;
    EXPECT_EQ(p.get(tree, nullptr), 0) << part;
  }
  for (float v : values) EXPECT_EQ(v, 9.0f);
  EXPECT_EQ(Bone("hip").localSync, sync);  // not even brought up to date
}

TEST_F(BoneTreeTest, PartsOfAMatrixWrittenWhole) {
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0.0f, 0.0f, 1.0f));
  // Scale acts first, then the turn, then the move. The turn does not change the lengths of the
  // columns, so the scale can be read back as 2, 3, 4.
  const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)) * turn *
                      glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
  ASSERT_EQ(SetBoneLocalMatByName(tree, "head", ToMat16(m).data()), 1);
  Vec3 scale{};
  EXPECT_EQ(GetBoneLocalScale(tree, "head", scale.data()), 1);
  EXPECT_TRUE(Near(scale, Vec3{2, 3, 4}));
  EXPECT_TRUE(Near(LocalTranslation(tree, "head"), Vec3{1, 2, 3}));
  // Reading a part leaves the matrix as written.
  EXPECT_EQ(Local("head"), ToMat16(m));

  // A new translation keeps the rotation and scale of the matrix.
  const float moved[3] = {5, 0, 0};
  ASSERT_EQ(SetBoneLocalTranslation(tree, "head", moved, 0), 1);
  Mat16 expected = ToMat16(m);
  // Elements 12 to 14 are the translation column. The other thirteen must survive the move,
  // although the matrix is now rebuilt from its parts.
  expected[12] = 5;
  expected[13] = 0;
  expected[14] = 0;
  EXPECT_TRUE(Near(Local("head"), expected));
}

struct VectorCase {
  int operation;
  Vec3 current, value, expected;
};

// Translation and scale share the arithmetic of every operation.
TEST_F(BoneTreeTest, VectorOperations) {
  // With c the current and v the given value: 0 gives v, 1 and 2 add, 3 is c - v, 4 is v - c, 5
  // and 6 multiply, 7 is c / v and 8 is v / c. For c = 2 and v = 8, operation 8 gives 4. The added
  // rows for 4 and 8 use other values to confirm which side is subtracted or divided.
  const VectorCase cases[] = {
      {0, {2, 4, 8}, {1, 2, 4}, {1, 2, 4}},     {1, {2, 4, 8}, {1, 2, 4}, {3, 6, 12}},
      {2, {2, 4, 8}, {1, 2, 4}, {3, 6, 12}},    {3, {2, 4, 8}, {1, 2, 4}, {1, 2, 4}},
      {4, {2, 4, 8}, {1, 2, 4}, {-1, -2, -4}},  {5, {2, 4, 8}, {1, 2, 4}, {2, 8, 32}},
      {6, {2, 4, 8}, {1, 2, 4}, {2, 8, 32}},    {7, {2, 4, 8}, {1, 2, 4}, {2, 2, 2}},
      {8, {2, 4, 8}, {1, 2, 4}, {0.5f, 0.5f, 0.5f}}, {4, {1, 1, 1}, {3, 3, 3}, {2, 2, 2}},
      {8, {2, 4, 8}, {8, 8, 8}, {4, 2, 1}},
  };
  const struct {
    SetNamed set;
    GetNamed get;
  } parts[] = {{SetBoneLocalTranslation, GetBoneLocalTranslation}, {SetBoneLocalScale, GetBoneLocalScale}};
  for (auto const& part : parts) {
    for (auto const& c : cases) {
      // Operation 0 sets the starting value again for each case, since the result of the previous
      // one stays in the bone.
      ASSERT_EQ(part.set(tree, "head", c.current.data(), 0), 1);
      EXPECT_EQ(part.set(tree, "head", c.value.data(), c.operation), 1) << c.operation;
      Vec3 out{};
      ASSERT_EQ(part.get(tree, "head", out.data()), 1);
      EXPECT_TRUE(Near(out, c.expected)) << "operation " << c.operation;
    }
  }
}

// c a quarter turn about x, v a quarter turn about y.
TEST_F(BoneTreeTest, RotationOperations) {
  // The two turns do not commute, and the sign of z shows the order: c v has z = 0.5 and v c has z
  // = -0.5. Rotations have no separate sum and product, so operations 5 to 8 give the same results
  // as 1 to 4.
  const struct {
    int operation;
    Quat expected;
  } cases[] = {
      {0, kQuarterY},
      {1, {0.5f, 0.5f, 0.5f, 0.5f}},    // c v
      {2, {0.5f, 0.5f, -0.5f, 0.5f}},   // v c
      {3, {0.5f, -0.5f, -0.5f, 0.5f}},  // c v^-1
      {4, {0.5f, -0.5f, 0.5f, 0.5f}},   // v^-1 c
      {5, {0.5f, 0.5f, 0.5f, 0.5f}},    {6, {0.5f, 0.5f, -0.5f, 0.5f}},
      {7, {0.5f, -0.5f, -0.5f, 0.5f}},  {8, {0.5f, -0.5f, 0.5f, 0.5f}},
  };
  for (auto const& c : cases) {
    ASSERT_EQ(SetBoneLocalRotation(tree, "head", kQuarterX.data(), 0), 1);
    EXPECT_EQ(SetBoneLocalRotation(tree, "head", kQuarterY.data(), c.operation), 1);
    Quat out{};
    ASSERT_EQ(GetBoneLocalRotation(tree, "head", out.data()), 1);
    EXPECT_TRUE(Near(out, c.expected)) << "operation " << c.operation;
  }
  // Taking a rotation away from itself, from either side, leaves none.
  for (int operation : {3, 4}) {
    // For equal turns both orders of the product with the inverse must give (0, 0, 0, 1), so a
    // wrongly formed inverse shows here whichever side it is on.
    ASSERT_EQ(SetBoneLocalRotation(tree, "head", kQuarterX.data(), 0), 1);
    EXPECT_EQ(SetBoneLocalRotation(tree, "head", kQuarterX.data(), operation), 1);
    Quat out{};
    ASSERT_EQ(GetBoneLocalRotation(tree, "head", out.data()), 1);
    EXPECT_TRUE(Near(out, kIdentityRotation)) << "operation " << operation;
  }
}

// Each refused edit returns 0 and leaves the bone exactly as it was, sync state included.
TEST_F(BoneTreeTest, RefusedEditsChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 zeroX = {0, 1, 1};
  const Vec3 huge = {FLT_MAX, 0, 0};
  const Vec3 notANumber = {nan, 0, 0};
  // A quaternion of length zero has no inverse, because inverting divides by the squared length.
  // Operations 3 and 8 cover the inverse on the right and on the left.
  const Quat zeroRotation = {0, 0, 0, 0};
  const Quat notANumberRotation = {nan, 0, 0, 1};
  const Vec3 one = {1, 1, 1};
  // Written first as the current translation, its x plus the x of the value above is twice
  // FLT_MAX, which overflows to infinity. The two inputs are finite, so the refusal has to look at
  // the result.
  const Vec3 far = {FLT_MAX, 1, 0};
  const struct {
    const char* what;
    SetNamed set;
    const float* value;
    int operation;
    const float* translationFirst = nullptr;  // written with operation 0 before the edit
  } cases[] = {
      {"operation 9", SetBoneLocalTranslation, one.data(), 9},
      {"operation -1", SetBoneLocalScale, one.data(), -1},
      {"divisor 0", SetBoneLocalScale, zeroX.data(), 7},
      {"current 0", SetBoneLocalTranslation, one.data(), 8},  // the head's translation has x 0
      {"zero rotation inverted", SetBoneLocalRotation, zeroRotation.data(), 3},
      {"zero rotation inverted first", SetBoneLocalRotation, zeroRotation.data(), 8},
      {"overflow", SetBoneLocalTranslation, huge.data(), 1, far.data()},
      {"not a number", SetBoneGlobalTranslation, notANumber.data(), 0},
      {"not a number rotation", SetBoneGlobalRotation, notANumberRotation.data(), 0},
  };
  for (auto const& c : cases) {
    // Writing the matrix back over itself changes no value but leaves the parts out of date. An
    // edit that refreshed them before refusing would then show up in localSync or in the parts
    // compared below.
    ASSERT_EQ(SetBoneLocalMatByName(tree, "head", Local("head").data()), 1);  // the matrix is newer
    if (c.translationFirst) {
      ASSERT_EQ(SetBoneLocalTranslation(tree, "head", c.translationFirst, 0), 1);
    }
    // This is a copy while the one after the call is a reference, so the comparison sets the old
    // state against the live node.
    const animator::Node before = Bone("head");
    EXPECT_EQ(c.set(tree, "head", c.value, c.operation), 0) << c.what;
    const animator::Node& after = Bone("head");
    EXPECT_EQ(after.localSync, before.localSync) << c.what;
    EXPECT_EQ(after.globalSync, before.globalSync) << c.what;
    EXPECT_EQ(ToMat16(after.localMat), ToMat16(before.localMat)) << c.what;
    EXPECT_EQ(ToMat16(after.globalMat), ToMat16(before.globalMat)) << c.what;
    EXPECT_EQ(after.localTranslate, before.localTranslate) << c.what;
    EXPECT_EQ(after.localScale, before.localScale) << c.what;
    EXPECT_EQ(after.localRotate, before.localRotate) << c.what;
  }
  const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
  // The blended and the root calls have to refuse the same way: 9 is outside the range of
  // operations, and 7 would divide the root's x scale by 0.
  EXPECT_EQ(SetBoneLocalTranslationLerp(tree, "head", a, b, 0.5f, 9), 0);
  EXPECT_EQ(SetRootBoneScale(tree, zeroX.data(), 7), 0);
}

// A global edit moves neither the local side nor the children, and the next pass replaces it.
TEST_F(BoneTreeTest, GlobalEditsLastUntilTheNextPass) {
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  // Taken before the spine is edited, to show later that the child's global matrix did not follow
  // its parent.
  const Mat16 headGlobal = Global("head");
  Vec3 spine{};
  ASSERT_EQ(GetBoneGlobalTranslation(tree, "spine", spine.data()), 1);
  EXPECT_TRUE(Near(spine, Vec3{0, 2, 0}));
  const Vec3 localBefore = LocalTranslation(tree, "spine");

  const float lift[3] = {0, 0, 5};
  // Operation 1 adds, so (0, 2, 0) becomes (0, 2, 5). The change must appear in the global matrix
  // as well as in the part read back.
  ASSERT_EQ(SetBoneGlobalTranslation(tree, "spine", lift, 1), 1);
  ASSERT_EQ(GetBoneGlobalTranslation(tree, "spine", spine.data()), 1);
  EXPECT_TRUE(Near(spine, Vec3{0, 2, 5}));
  EXPECT_TRUE(Near(&Global("spine")[12], Vec3{0, 2, 5}.data(), 3));
  EXPECT_EQ(LocalTranslation(tree, "spine"), localBefore);
  EXPECT_EQ(Global("head"), headGlobal);

  // The pass composes the global side from the locals again. As the edit never reached the local
  // side, the spine returns to (0, 2, 0).
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(GetBoneGlobalTranslation(tree, "spine", spine.data()), 1);
  EXPECT_TRUE(Near(spine, Vec3{0, 2, 0}));
  Quat rotation{};
  ASSERT_EQ(GetBoneGlobalRotation(tree, "head", rotation.data()), 1);
  // A quarter turn about z, which the head has in global space in the rest pose.
  EXPECT_TRUE(Near(rotation, Quat{0, 0, kHalf, kHalf}));
  Vec3 scale{};
  ASSERT_EQ(GetBoneGlobalScale(tree, "head", scale.data()), 1);
  EXPECT_TRUE(Near(scale, Vec3{1, 1, 1}));
}

TEST_F(BoneTreeTest, BlendedValues) {
  const float zero[3] = {0, 0, 0}, to[3] = {2, 4, 6};
  const struct {
    float weight;
    // The weight is not clamped: 1.5 goes past the second value, to 1.5 x (2, 4, 6) = (3, 6, 9).
    // The case with weight 0 comes last and leaves the translation at zero for the check after the
    // loop.
    Vec3 expected;
  } translations[] = {{0.5f, {1, 2, 3}}, {1.5f, {3, 6, 9}}, {0.0f, {0, 0, 0}}};
  for (auto const& c : translations) {
    ASSERT_EQ(SetBoneLocalTranslationLerp(tree, "head", zero, to, c.weight, 0), 1);
    EXPECT_TRUE(Near(LocalTranslation(tree, "head"), c.expected)) << c.weight;
  }
  // The blend goes through the operation: here added to the current translation.
  ASSERT_EQ(SetBoneLocalTranslationLerp(tree, "head", zero, to, 0.5f, 1), 1);
  EXPECT_TRUE(Near(LocalTranslation(tree, "head"), Vec3{1, 2, 3}));

  const Quat negatedY = {0, -kHalf, 0, -kHalf};
  const struct {
    Quat a, b;
    float weight;
    Quat expected;
  } rotations[] = {
      {kQuarterX, kQuarterY, 0.0f, kQuarterX},
      {kQuarterX, kQuarterY, 1.0f, kQuarterY},
      {kQuarterX, negatedY, 1.0f, kQuarterY},  // the shorter arc: -b, the same rotation
      {kQuarterX, kQuarterX, 0.3f, kQuarterX},
      {kIdentityRotation, kQuarterX, 0.5f, {0.38268343f, 0, 0, 0.92387953f}},
  };
  for (auto const& c : rotations) {
    ASSERT_EQ(SetBoneLocalRotationLerp(tree, "head", c.a.data(), c.b.data(), c.weight, 0), 1);
    Quat out{};
    ASSERT_EQ(GetBoneLocalRotation(tree, "head", out.data()), 1);
    EXPECT_TRUE(Near(out, c.expected)) << c.weight;
  }

  const float one[3] = {1, 1, 1}, three[3] = {3, 3, 3};
  ASSERT_EQ(SetBoneLocalScale(tree, "head", Vec3{2, 2, 2}.data(), 0), 1);
  // The blend of 1 and 3 at one half is 2, and operation 5 multiplies it with the current 2 to
  // give 4.
  ASSERT_EQ(SetBoneLocalScaleLerp(tree, "head", one, three, 0.5f, 5), 1);
  Vec3 scale{};
  ASSERT_EQ(GetBoneLocalScale(tree, "head", scale.data()), 1);
  EXPECT_TRUE(Near(scale, Vec3{4, 4, 4}));

  // The global side must be current before it is edited. No pass may follow the three edits, as it
  // would replace them with values composed from the locals.
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(SetBoneGlobalTranslationLerp(tree, "head", zero, to, 0.5f, 0), 1);
  ASSERT_EQ(SetBoneGlobalScaleLerp(tree, "head", one, three, 0.5f, 0), 1);
  ASSERT_EQ(SetBoneGlobalRotationLerp(tree, "head", kIdentityRotation.data(), kQuarterY.data(), 1.0f, 0), 1);
  // The three parts were written separately, in the order translation, scale, rotation, and must
  // still combine as translation x rotation x scale.
  const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)) *
                             glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
  EXPECT_TRUE(Near(Global("head"), ToMat16(expected)));
}

// The root's parts are its local side, which places the skeleton, with or without bones.
TEST(BoneTransformApi, RootPartsPlaceTheSkeleton) {
  const unsigned int empty = CreateBone("");
  const float shift[3] = {1, 2, 3};
  ASSERT_EQ(SetRootBoneTranslation(empty, shift, 0), 1);
  ASSERT_EQ(SetRootBoneRotation(empty, kQuarterX.data(), 0), 1);
  ASSERT_EQ(SetRootBoneScale(empty, Vec3{2, 2, 2}.data(), 0), 1);
  // Blended edits on top of the plain ones: the scale becomes 2 x 2 = 4, and the translation (1,
  // 2, 3) + (1, 1, 1) = (2, 3, 4). The second quarter turn about x makes a half turn.
  ASSERT_EQ(SetRootBoneScaleLerp(empty, Vec3{1, 1, 1}.data(), Vec3{3, 3, 3}.data(), 0.5f, 5), 1);
  ASSERT_EQ(SetRootBoneTranslationLerp(empty, Vec3{0, 0, 0}.data(), Vec3{2, 2, 2}.data(), 0.5f, 1), 1);
  ASSERT_EQ(SetRootBoneRotationLerp(empty, kIdentityRotation.data(), kQuarterX.data(), 1.0f, 1), 1);
  Vec3 translation{}, scale{};
  Quat rotation{};
  ASSERT_EQ(GetRootBoneTranslation(empty, translation.data()), 1);
  ASSERT_EQ(GetRootBoneRotation(empty, rotation.data()), 1);
  ASSERT_EQ(GetRootBoneScale(empty, scale.data()), 1);
  EXPECT_TRUE(Near(translation, Vec3{2, 3, 4}));
  EXPECT_TRUE(Near(rotation, Quat{1, 0, 0, 0}));  // two quarter turns about x
  EXPECT_TRUE(Near(scale, Vec3{4, 4, 4}));
  Mat16 root{};
  ASSERT_EQ(GetRootBoneMat(empty, root.data()), 1);
  // A half turn about x negates the y and z axes, and the scale makes the diagonal 4, -4, -4. The
  // translation is applied last, so it is neither turned nor scaled.
  EXPECT_TRUE(Near(root, {4, 0, 0, 0, 0, -4, 0, 0, 0, 0, -4, 0, 2, 3, 4, 1}));
  DeleteBone(empty);

  const unsigned int tree = CreateBone(kelo::test::kChain);
  ASSERT_EQ(SetRootBoneTranslation(tree, shift, 0), 1);
  // The root's parts reach the bones through this pass. The hip rests at (0, 1, 0), so a shift of
  // (1, 2, 3) puts it at (1, 3, 3).
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  Vec3 hip{};
  ASSERT_EQ(GetBoneGlobalTranslation(tree, "hip", hip.data()), 1);
  EXPECT_TRUE(Near(hip, Vec3{1, 3, 3}));
  DeleteBone(tree);
}

}  // namespace
