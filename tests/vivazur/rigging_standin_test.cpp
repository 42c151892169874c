/*
 * Exercises the skeleton and retargeter C calls end to end: JSON bone maps or bone arrays become
 * skeletons, poses go in as flat float arrays, and results are compared with values worked out by
 * hand. The helpers copy returned pointers into vectors and strings, so later calls can't change
 * what a test compares. A local bone record is eight floats: translation x y z, quaternion x y z
 * w, then one scale. Handles are deleted by hand at the end of each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <vivazur_rigging.h>

#include "tests/support/vkai_test_support.h"

namespace {

// A null return means the map was refused; otherwise the caller has to delete the skeleton.
VKAI_HumanSkeleton* FromBonemap(const std::string& text) {
  return VKAI_NewHumanSkeletonFromBonemap(text.data(), int(text.size()));
}

// Null becomes an empty vector, so a refused read fails a comparison instead of being
// dereferenced. Otherwise the caller vouches that count floats are there.
std::vector<float> Floats(const float* p, int count) { return p ? std::vector<float>(p, p + count) : std::vector<float>{}; }

std::vector<float> Record(VKAI_HumanSkeleton* s, const char* bone) {
  return Floats(VKAI_HumanSkeletonGetBoneTRS(0, s, bone, int(std::strlen(bone))), 8);
}

// The call reports the length through its last argument, and the copy relies on that rather than
// on a terminating zero.
std::string Name(VKAI_HumanSkeleton* s, int index) {
  int length = 0;
  const char* p = VKAI_HumanSkeletonGetBoneName(s, index, &length);
  return p ? std::string(p, size_t(length)) : std::string();
}

// With no rotation b sits globally at (0, 1, 0) + (2, 0, 0) = (2, 1, 0). Neither bone states a
// rotation, so both rest at the identity quaternion.
const std::string kChain = R"({"a": {"index": 0, "parentname": "", "localpos": [0, 1, 0]},
                               "b": {"index": 1, "parentname": "a", "localpos": [2, 0, 0]}})";

TEST(StandinSkeleton, BonemapsThatAreNoTreeAreRefused) {
  // In turn: texts that are no JSON object of bone objects, an unknown parent, a two-bone cycle, a
  // bone that is its own parent, indices given for only some bones, a gap in them, a duplicate, a
  // vector that is too short, one with a text in it, an empty bone name and a parent that is no
  // text.
  const char* refused[] = {
      "",
      "[]",
      "not json",
      R"({"a": 1})",
      R"({"a": {"parentname": "nobody"}})",
      R"({"a": {"parentname": "b"}, "b": {"parentname": "a"}})",
      R"({"a": {"parentname": "a"}})",
      R"({"a": {"index": 0}, "b": {}})",
      R"({"a": {"index": 0}, "b": {"index": 2}})",
      R"({"a": {"index": 0}, "b": {"index": 0}})",
      R"({"a": {"localpos": [1, 2]}})",
      R"({"a": {"localrot": [0, 0, "x", 1]}})",
      R"({"": {}})",
      R"({"a": {"parentname": 3}})",
  };
  for (const char* text : refused) EXPECT_EQ(FromBonemap(text), nullptr) << text;
  EXPECT_EQ(VKAI_NewHumanSkeletonFromBonemap(nullptr, 4), nullptr);

  // Without indices the bones keep file order; an index may be a text that begins with a number.
  VKAI_HumanSkeleton* ordered = FromBonemap(R"({"z": {}, "y": {"parentname": "z"}})");
  // The indices reverse the file order here: y gets 0 and its parent z gets 1, so a parent may
  // come after its child.
  VKAI_HumanSkeleton* indexed = FromBonemap(R"({"z": {"index": "1"}, "y": {"index": 0, "parentname": "z"}})");
  ASSERT_TRUE(ordered && indexed);
  EXPECT_EQ(Name(ordered, 0), "z");
  EXPECT_EQ(Name(indexed, 0), "y");
  // Starts at 5 so that the 0 checked below must have been written by the failing call.
  int length = 5;
  EXPECT_EQ(VKAI_HumanSkeletonGetBoneName(indexed, 2, &length), nullptr);
  EXPECT_EQ(length, 0);
  VKAI_DeleteHumanSkeleton(ordered);
  VKAI_DeleteHumanSkeleton(indexed);
}

TEST(StandinSkeleton, BoneDescriptionsMustFormATree) {
  const float r[4] = {0, 0, 0, 1}, t[3] = {0, 0, 0}, s[3] = {1, 1, 1};
  struct Bone {
    int index;
    const char* name;
    const char* parent;
  };
  // In turn: a gap in the indices, a repeated name, an unknown parent and a two-bone cycle. Each
  // Add still returns 1, because the tree as a whole is judged only when the skeleton is built.
  const std::vector<std::vector<Bone>> refused = {
      {{0, "a", ""}, {2, "b", "a"}},
      {{0, "a", ""}, {1, "a", ""}},
      {{0, "a", ""}, {1, "b", "c"}},
      {{0, "a", "b"}, {1, "b", "a"}},
  };
  for (const auto& bones : refused) {
    VKAI_HumanSkeletonBoneInfoArray* info = VKAI_NewHumanSkeletonBoneInfoArray();
    for (const Bone& b : bones)
      ASSERT_EQ(VKAI_HumanSkeletonBoneInfoArrayAdd(info, b.index, b.name, int(std::strlen(b.name)), b.parent,
                                                   int(std::strlen(b.parent)), r, t, s),
                1);
    EXPECT_EQ(VKAI_NewHumanSkeletonFromBoneInfoArray(info), nullptr);
    // The array stays with the caller even when the build is refused.
    VKAI_DeleteHumanSkeletonBoneInfoArray(info);
  }
  VKAI_HumanSkeletonBoneInfoArray* info = VKAI_NewHumanSkeletonBoneInfoArray();
  // Add itself rejects what it can judge from one bone: a null rotation, a negative index or a
  // null array.
  EXPECT_EQ(VKAI_HumanSkeletonBoneInfoArrayAdd(info, 0, "a", 1, "", 0, nullptr, t, s), 0);
  EXPECT_EQ(VKAI_HumanSkeletonBoneInfoArrayAdd(info, -1, "a", 1, "", 0, r, t, s), 0);
  EXPECT_EQ(VKAI_HumanSkeletonBoneInfoArrayAdd(nullptr, 0, "a", 1, "", 0, r, t, s), 0);
  VKAI_DeleteHumanSkeletonBoneInfoArray(info);
}

TEST(StandinSkeleton, PosesComposeAndRoundTrip) {
  VKAI_HumanSkeleton* s = FromBonemap(kChain);
  ASSERT_NE(s, nullptr);
  // a turns a quarter about z: b, two along a's x, ends up at (0, 3, 0).
  const std::vector<float> trs = {0, 1, 0, 0, 0, 0.70710678f, 0.70710678f, 1, 2, 0, 0, 0, 0, 0, 1, 1};
  // Two bones need 2 * 8 = 16 floats, so a count of 15 is refused.
  EXPECT_EQ(VKAI_HumanSkeletonSetLocalTRS(s, trs.data(), 15), 0);
  ASSERT_EQ(VKAI_HumanSkeletonSetLocalTRS(s, trs.data(), 16), 1);
  VKAI_HumanSkeletonUpdateGlobalPose(s);
  int count = 0;
  const std::vector<float> global = Floats(VKAI_HumanSkeletonGetGlobalTransform(s, &count), 32);
  ASSERT_EQ(count, 32);
  // Each bone has a 4x4 matrix of 16 floats with the translation in elements 12 to 14, so b's x
  // and y are at 16 + 12 = 28 and at 29. The quarter turn takes b's offset (2, 0, 0) to (0, 2, 0),
  // and a's (0, 1, 0) is added.
  EXPECT_NEAR(global[28], 0.0f, 1e-6f);
  EXPECT_NEAR(global[29], 3.0f, 1e-6f);

  // The global pose read as mocap RTS poses a second skeleton the same way.
  const std::vector<float> rts = Floats(VKAI_HumanSkeletonGetMocapRTS(s, &count), 16);
  ASSERT_EQ(count, 16);
  VKAI_HumanSkeleton* copy = FromBonemap(kChain);
  ASSERT_EQ(VKAI_HumanSkeletonSetMocapRTS(copy, rts.data(), 16), 1);
  const std::vector<float> local = Record(copy, "b");
  // b's record starts at float 8 of trs. The tolerance is wider than above because the values went
  // from local to global and back.
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(local[i], trs[8 + i], 1e-5f) << i;
  EXPECT_EQ(VKAI_HumanSkeletonSetMocapRTS(copy, rts.data(), 8), 0);

  // Rest pose back; the foot offset is the first bone's distance from its rest position.
  VKAI_HumanSkeletonTranslateRoot(s, 0, 0, 5);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(VKAI_HumanSkeletonGetCurFootToBindFootDert(s, &x, &y, &z), 1);
  // The root moved from (0, 1, 0) to (0, 1, 5), which leaves 5 along z.
  EXPECT_NEAR(z, 5.0f, 1e-6f);
  VKAI_HumanSkeletonResetToBind(s);
  EXPECT_EQ(Record(s, "b"), (std::vector<float>{2, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(VKAI_HumanSkeletonGetBoneTRS(1, s, "b", 1), nullptr);
  EXPECT_EQ(VKAI_HumanSkeletonGetBoneTRS(0, s, "c", 1), nullptr);
  VKAI_DeleteHumanSkeleton(copy);
  VKAI_DeleteHumanSkeleton(s);
}

TEST(StandinSkeleton, RetargetCopiesLocalRotationsByRole) {
  VKAI_HumanSkeleton* source = FromBonemap(R"({"hip": {}, "knee": {"parentname": "hip"}})");
  VKAI_HumanSkeleton* target = FromBonemap(kChain);
  const std::string roles = R"({"map": {"hip": "a", "knee": "b"}})";
  // The map leads from a source bone to a role. The target has no map of its own, so its bone
  // names serve as the roles: hip drives a, and knee drives b.
  ASSERT_EQ(VKAI_HumanSkeletonSetRetargetConfig(source, roles.data(), int(roles.size())), 1);
  // The refused text must leave the earlier map in force, since the retargeting below depends on
  // it.
  EXPECT_EQ(VKAI_HumanSkeletonSetRetargetConfig(source, "[1]", 3), 0);
  const float knee[8] = {7, 8, 9, 0, 0.6f, 0, 0.8f, 1};
  ASSERT_EQ(VKAI_HumanSkeletonSetBoneTRS(0, source, "knee", 4, knee), 1);

  VKAI_HumanSkeletonRetarget(source, target, false);
  // With false only the rotation crosses over and b keeps its own offset (2, 0, 0); with true the
  // translation (7, 8, 9) follows as well.
  EXPECT_EQ(Record(target, "b"), (std::vector<float>{2, 0, 0, 0, 0.6f, 0, 0.8f, 1}));
  VKAI_HumanSkeletonRetarget(source, target, true);
  EXPECT_EQ(Record(target, "b"), (std::vector<float>{7, 8, 9, 0, 0.6f, 0, 0.8f, 1}));

  // The bind pose takes the rest rotations of the same roles.
  const std::string rotated = R"({"a": {}, "b": {"parentname": "a", "localrot": [1, 0, 0, 0]}})";
  VKAI_HumanSkeleton* rest = FromBonemap(rotated);
  VKAI_HumanSkeletonAdjustBindPose(source, rest);
  // knee takes b's rest rotation (1, 0, 0, 0) but keeps its own rest offset of zero; the pose set
  // earlier is gone.
  EXPECT_EQ(Record(source, "knee"), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));
  VKAI_DeleteHumanSkeleton(rest);
  VKAI_DeleteHumanSkeleton(source);
  VKAI_DeleteHumanSkeleton(target);
}

TEST(StandinRetargeter, RefusesBadBuffersAndAcceptsNullDeletes) {
  const std::string config = "{}", bonemap = kChain, json = "{}";
  struct Row {
    std::string config, bonemap, internal_roles, target_roles, mirror;
  };
  // Each row spoils one buffer. In the last one the key is known but its type is wrong: a text is
  // refused where the number 2 is accepted below.
  const Row refused[] = {
      {"", bonemap, "", "", ""},           {"[]", bonemap, "", "", ""},
      {config, "", "", "", ""},            {config, "{\"a\": 1}", "", "", ""},
      {config, bonemap, "[]", "", ""},     {config, bonemap, "", R"({"map": 1})", ""},
      {config, bonemap, "", "", "{oops"},  {R"({"follow_mode": "x"})", bonemap, "", "", ""},
  };
  for (const Row& r : refused) {
    EXPECT_EQ(VKAI_NewHumanRetargeterFromBuffers(r.config.data(), int(r.config.size()), r.bonemap.data(),
                                                 int(r.bonemap.size()), r.internal_roles.data(),
                                                 int(r.internal_roles.size()), r.target_roles.data(),
                                                 int(r.target_roles.size()), r.mirror.data(), int(r.mirror.size()),
                                                 nullptr, 0),
              nullptr)
        << r.config << " " << r.bonemap << " " << r.internal_roles << " " << r.target_roles << " " << r.mirror;
  }
  EXPECT_EQ(VKAI_NewHumanRetargeterFromBundle("[]", 2), nullptr);

  const std::string follow = R"({"follow_mode": 2})";
  // The role, mirror and last buffers are optional: null with length 0 is accepted.
  VKAI_HumanRetargeter* r = VKAI_NewHumanRetargeterFromBuffers(follow.data(), int(follow.size()), bonemap.data(),
                                                               int(bonemap.size()), nullptr, 0, nullptr, 0, nullptr,
                                                               0, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(VKAI_HumanRetargeterGetTargetFollowMode(r), 2);
  VKAI_HumanRetargeterResult* result = VKAI_NewHumanRetargeterResult();
  std::vector<float> rts(16, 0.0f);
  // In these records the rotation comes first: 3 and 11 are the w of two identity quaternions, 7
  // and 15 the scales.
  rts[3] = rts[11] = rts[7] = rts[15] = 1;
  // No target yet: nothing to retarget onto.
  EXPECT_EQ(VKAI_HumanRetargeterProcess2Result(r, 0, 3, rts.data(), 16, nullptr, 0, nullptr, 0, result), 0);
  EXPECT_EQ(VKAI_HumanRetargeterSetTargetBonemap(r, 0, "{", 1), 0);
  EXPECT_EQ(VKAI_HumanRetargeterSetTargetBonemap(r, 1, bonemap.data(), bonemap.size()), 0);
  ASSERT_EQ(VKAI_HumanRetargeterSetTargetBonemap(r, 0, bonemap.data(), bonemap.size()), 1);
  EXPECT_EQ(VKAI_HumanRetargeterProcess2Result(r, 0, 3, rts.data(), 15, nullptr, 0, nullptr, 0, result), 0);
  ASSERT_EQ(VKAI_HumanRetargeterProcess2Result(r, 0, 3, rts.data(), 16, nullptr, 0, nullptr, 0, result), 1);
  int count = 0;
  EXPECT_NE(VKAI_HumanRetargeterGetTargetTransformArrayFromResult(result, &count), nullptr);
  // Two target bones with 16 floats each.
  EXPECT_EQ(count, 32);
  const int ids[] = {1, 3};
  // The same array is checked with both ids and then with the first alone, so it is the 3 that
  // makes the list valid.
  EXPECT_EQ(VKAI_HumanRetargeterCheckValidTrackIds(r, ids, 2), 1);
  EXPECT_EQ(VKAI_HumanRetargeterCheckValidTrackIds(r, ids, 1), 0);
  // A reset empties the result but not the handle, which still has to be deleted.
  VKAI_ResetHumanRetargeterResult(result);
  EXPECT_EQ(VKAI_HumanRetargeterGetTargetTransformArrayFromResult(result, &count), nullptr);
  EXPECT_EQ(count, 0);
  VKAI_DeleteHumanRetargeterResult(result);
  VKAI_DeleteHumanRetargeter(r);

  // Taken after this test's own deletes, so that the comparison sees the null deletes alone.
  const int live = VKAITEST_LiveHandleCount();
  VKAI_DeleteHumanRetargeter(nullptr);
  VKAI_DeleteHumanRetargeterResult(nullptr);
  VKAI_DeleteHumanSkeleton(nullptr);
  VKAI_DeleteHumanSkeletonBoneInfoArray(nullptr);
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
}

}  // namespace
