/*
 * Checks the calls that turn tracked poses into edits of a bone's local matrix, plus the offset
 * edit of the inverse bind matrix. Most tests use a fixture whose root and spine are already
 * moved, capture a matrix, make one edit, and compare the result with a product composed here in
 * glm. Expectations in model space need a pass from local to global first, because the edits go
 * into the local side. Refused calls must return 0 and leave the bone's matrix unchanged. The last
 * test builds its own skeleton and runs a whole frame, from reset to the copied 3x4 deltas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::Mat16;
using kelo::test::Near;
using kelo::test::ToMat16;
using kelo::test::ToMat4;

glm::mat4 Translate(glm::vec3 const& v) { return glm::translate(glm::mat4(1.0f), v); }
// The angle is in radians, as glm::rotate takes it, so 0.3f is about 17 degrees.
glm::mat4 Rotate(float angle, glm::vec3 const& axis) { return glm::rotate(glm::mat4(1.0f), angle, axis); }

// A NaN or an infinity in one element is enough to fail, which a tolerance check on its own would
// not spell out.
bool AllFinite(Mat16 const& m) {
  for (float v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

// The chain under a root matrix that turns and moves it, with the spine bent away from its rest
// pose, so the bind pose, the current pose and the root all differ.
class BoneTrackingTest : public kelo::test::BoneTreeTest {
 protected:
  // The base fixture must run first because it provides the tree used here. The root is turned and
  // then moved, since the right factor acts first. The spine's bend is multiplied on the right, so
  // it acts in the bone's own axes and leaves the translation column as it was.
  void SetUp() override {
    BoneTreeTest::SetUp();
    const Mat16 root = ToMat16(Translate({0.5f, -0.25f, 1.0f}) * Rotate(0.3f, {1, 0, 0}));
    ASSERT_EQ(SetRootBoneMat(tree, root.data()), 1);
    const Mat16 spine = ToMat16(ToMat4(Local("spine")) * Rotate(0.2f, {0, 1, 0}));
    ASSERT_EQ(SetBoneLocalMatByName(tree, "spine", spine.data()), 1);
  }
  // Reads the matrix the tree holds at this moment, so a test that overwrites it sees the new one.
  // The check is an EXPECT because ASSERT macros need a function returning void.
  glm::mat4 InvBind(const char* name) {
    Mat16 m{};
    EXPECT_EQ(GetBoneInvBindMatByName(tree, name, m.data()), 1);
    return ToMat4(m);
  }
  // Runs the pass over the tree before reading, so local edits made so far are in the result. A
  // matrix taken earlier is a copy and does not follow later edits, which lets tests hold a before
  // and an after.
  glm::mat4 GlobalNow(const char* name) {
    EXPECT_EQ(BoneLocalToGlobal(tree), 1);
    return ToMat4(Global(name));
  }
};

TEST_F(BoneTrackingTest, MissingTreesAndBonesAreRefused) {
  kelo::test::LogCapture log;
  // One buffer serves all the signatures: read as a track it is rotation x, y, z, w, then
  // translation, then scale, and its sixteen floats also cover a matrix. Its content has no
  // effect, as these calls must be refused before applying it.
  const float values[16] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1};
  const struct {
    const char* function;
    std::function<int(unsigned int, const char*)> call;
  } cases[] = {
      {"AddDDETrackToBoneLocalMatByNameRTS",
       [&](unsigned int t, const char* n) { return AddDDETrackToBoneLocalMatByNameRTS(t, n, values); }},
      {"AddDDETrackToBoneLocalMatByNameRotation",
       [&](unsigned int t, const char* n) { return AddDDETrackToBoneLocalMatByNameRotation(t, n, values); }},
      {"AddBoneLocalWithGlobalMat",
       [&](unsigned int t, const char* n) { return AddBoneLocalWithGlobalMat(t, n, values, 1); }},
      {"BoneEyeToCamera", [&](unsigned int t, const char* n) { return BoneEyeToCamera(t, n, values, 0, 0, 1); }},
      {"LerpDDETrackToBoneLocalMatByNameRTS",
       [&](unsigned int t, const char* n) { return LerpDDETrackToBoneLocalMatByNameRTS(t, n, values, 0.5f); }},
      {"SetBoneInvBindMatByNameWithTRSOffset",
       [&](unsigned int t, const char* n) {
         return SetBoneInvBindMatByNameWithTRSOffset(t, n, values, values + 3, values + 7);
       }},
  };
  // An unknown tree is logged under the name of the called function, while an unknown bone in a
  // real tree returns 0 silently. Clearing the log before each of the two checks keeps one message
  // from answering for the other.
  for (auto const& c : cases) {
    log.Clear();
    EXPECT_EQ(c.call(0, "head"), 0) << c.function;
    EXPECT_TRUE(log.Has(std::string("(") + c.function + ") can not find bone uid=0")) << c.function;
    log.Clear();
    EXPECT_EQ(c.call(tree, "tail"), 0) << c.function;
    EXPECT_EQ(log.text(), "") << c.function;
    EXPECT_EQ(c.call(tree, nullptr), 0) << c.function;
  }
  // Below the weight at which the tracked rotation is off, nothing is looked up at all.
  log.Clear();
  EXPECT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(0, "head", values, 0.00009f), 1);
  EXPECT_EQ(log.text(), "");
}

TEST_F(BoneTrackingTest, NeutralInputsLeaveTheLocalMatrix) {
  const float neutralTrack[10] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
  // The last three floats are a pivot away from the origin. With an identity rotation it cancels,
  // as moving by -p and back by p changes nothing.
  const float noTurn[7] = {0, 0, 0, 1, 3, -2, 5};
  const Mat16 identity = ToMat16(glm::mat4(1.0f));
  const float camera[3] = {4, 1, 2};
  const struct {
    const char* what;
    const char* bone;
    std::function<int()> call;
  } cases[] = {
      {"track", "spine", [&] { return AddDDETrackToBoneLocalMatByNameRTS(tree, "spine", neutralTrack); }},
      {"rotation of a top bone", "hip", [&] { return AddDDETrackToBoneLocalMatByNameRotation(tree, "hip", noTurn); }},
      {"rotation of a child", "head", [&] { return AddDDETrackToBoneLocalMatByNameRotation(tree, "head", noTurn); }},
      {"model-space matrix, origin", "spine",
       [&] { return AddBoneLocalWithGlobalMat(tree, "spine", identity.data(), 0); }},
      {"model-space matrix, bind position", "spine",
       [&] { return AddBoneLocalWithGlobalMat(tree, "spine", identity.data(), 1); }},
      {"eye at weight 0", "head", [&] { return BoneEyeToCamera(tree, "head", camera, 0.5f, 0.25f, 0.0f); }},
  };
  for (auto const& c : cases) {
    const Mat16 before = Local(c.bone);
    // Starting from the agreeing state makes the final check meaningful: kSyncMatrix afterwards
    // shows that the call wrote the matrix and marked it as newest, even though its value came out
    // the same.
    Bone(c.bone).localSync = animator::kSyncAgree;
    EXPECT_EQ(c.call(), 1) << c.what;
    EXPECT_TRUE(Near(Local(c.bone), before)) << c.what;
    EXPECT_EQ(Bone(c.bone).localSync, animator::kSyncMatrix) << c.what;
  }
}

TEST_F(BoneTrackingTest, TrackedTranslationMovesOnlyTheTranslationColumn) {
  const glm::vec3 t(0.5f, -1.0f, 2.0f);
  // The track holds an identity rotation, then t, then unit scale, so whatever changes in the
  // local matrix comes from the translation alone.
  const float track[10] = {0, 0, 0, 1, t.x, t.y, t.z, 1, 1, 1};
  const glm::mat4 before = ToMat4(Local("spine"));
  const glm::mat4 invBind = InvBind("spine");
  ASSERT_EQ(AddDDETrackToBoneLocalMatByNameRTS(tree, "spine", track), 1);
  const glm::mat4 after = ToMat4(Local("spine"));
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(Near(&after[c][0], &before[c][0], 4)) << "column " << c;
  // The translation, given in the bone's bind axes, applied before the current local transform.
  const glm::vec3 moved = glm::mat3(before) * (glm::mat3(invBind) * t);
  // Multiplying a matrix on the right by a translation d leaves its first three columns alone and
  // adds its 3x3 part times d to the fourth. Here d is t turned by the inverse bind axes.
  const glm::vec3 expected = glm::vec3(before[3]) + moved;
  EXPECT_TRUE(Near(&after[3][0], &expected[0], 3));
  // Keeps the test from passing on a shift too small to notice; t itself is about 2.29 long.
  EXPECT_GT(glm::length(moved), 1.0f);
}

TEST_F(BoneTrackingTest, PivotSelectorsPairUpAndTheBindPositionStays) {
  const Mat16 turn = ToMat16(Rotate(0.5f, {0, 0, 1}));
  const Mat16 start = Local("spine");
  std::vector<Mat16> results;
  // The local matrix is put back before each selector because the edit multiplies onto the current
  // one, and without that the four turns would pile up. Results 0 and 1 belong to selectors -1 and
  // 0, results 2 and 3 to selectors 1 and 2.
  for (int selector : {-1, 0, 1, 2}) {
    ASSERT_EQ(SetBoneLocalMatByName(tree, "spine", start.data()), 1);
    ASSERT_EQ(AddBoneLocalWithGlobalMat(tree, "spine", turn.data(), selector), 1);
    results.push_back(Local("spine"));
  }
  EXPECT_TRUE(Near(results[0], results[1]));
  EXPECT_TRUE(Near(results[2], results[3]));
  // About the bind position the translation column stays; about the model origin the turn moves
  // the bone, whose bind position is away from the origin.
  EXPECT_TRUE(Near(&results[2][12], &start[12], 3));
  EXPECT_FALSE(Near(&results[1][12], &start[12], 3, 1e-3f));
}

TEST_F(BoneTrackingTest, RotationTurnsTopBonesInTheParentFrameAndChildrenAboutThePivot) {
  const glm::quat q = glm::angleAxis(0.4f, glm::normalize(glm::vec3(1, 1, 0)));
  // A top bone: R x L, the pivot floats not read.
  const float nan = std::nanf("");
  const float top[7] = {q.x, q.y, q.z, q.w, nan, nan, nan};
  const glm::mat4 hipBefore = ToMat4(Local("hip"));
  ASSERT_EQ(AddDDETrackToBoneLocalMatByNameRotation(tree, "hip", top), 1);
  // With the rotation on the left, the hip's translation turns too, about the parent's origin, and
  // not just its axes.
  EXPECT_TRUE(Near(Local("hip"), ToMat16(glm::mat4_cast(q) * hipBefore)));

  // A child turned about its own global position keeps it, and turns by q in model space.
  const glm::mat4 headBefore = GlobalNow("head");
  // The pivot is given in model space and must come from a fresh pass. With the pivot p at the
  // bone's own position, moving by -p, turning and moving back by p sends that position to itself.
  const float child[7] = {q.x, q.y, q.z, q.w, headBefore[3].x, headBefore[3].y, headBefore[3].z};
  ASSERT_EQ(AddDDETrackToBoneLocalMatByNameRotation(tree, "head", child), 1);
  const glm::mat4 headAfter = GlobalNow("head");
  EXPECT_TRUE(Near(&headAfter[3][0], &headBefore[3][0], 3));
  const glm::mat3 expectedAxes = glm::mat3_cast(q) * glm::mat3(headBefore);
  // The temporary mat3 lives until the full expression ends, so its address stays valid while Near
  // reads the nine packed floats.
  EXPECT_TRUE(Near(&glm::mat3(headAfter)[0][0], &expectedAxes[0][0], 9));
}

TEST_F(BoneTrackingTest, LerpMovesOnlyTheRotationTowardTheTurnedBindPose) {
  const glm::quat q = glm::angleAxis(0.8f, glm::vec3(0, 1, 0));
  // The 9s and 7s fill the translation and scale places with values that would throw the matrix
  // far off if the blend used them.
  const float track[10] = {q.x, q.y, q.z, q.w, 9, 9, 9, 7, 7, 7};
  // The bind pose turned by q about the bind position, in model space: what the bone's global
  // matrix becomes at full weight under any root matrix.
  const glm::mat4 bind = glm::inverse(InvBind("head"));
  const glm::vec3 p(bind[3]);
  // Read from the right: the bind pose, moved so that p sits at the origin, turned by q, and moved
  // back. The position p therefore stays while the axes turn.
  const glm::mat4 turned = Translate(p) * glm::mat4_cast(q) * Translate(-p) * bind;
  const Mat16 start = Local("head");
  // A weight just short of 1 has to land on the full result within 1e-4. At this end the whole
  // global matrix is compared, translation included, unlike the half-way case further down.
  for (float weight : {0.99991f, 1.0f}) {
    ASSERT_EQ(SetBoneLocalMatByName(tree, "head", start.data()), 1);
    ASSERT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(tree, "head", track, weight), 1);
    EXPECT_TRUE(Near(ToMat16(GlobalNow("head")), ToMat16(turned), 1e-4f)) << weight;
  }
  ASSERT_EQ(SetBoneLocalMatByName(tree, "head", start.data()), 1);
  ASSERT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(tree, "head", track, 0.00009f), 1);
  // Compared exactly, not within a tolerance: a weight this small reports success but must not
  // rewrite the matrix, not even with rounding.
  EXPECT_EQ(Local("head"), start);

  // Half way: translation and scale stay, the rotation moves part of the way.
  const glm::mat4 before = ToMat4(start);
  ASSERT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(tree, "head", track, 0.5f), 1);
  const glm::mat4 half = ToMat4(Local("head"));
  EXPECT_TRUE(Near(&half[3][0], &before[3][0], 3));
  // The length of a column is the scale along that axis, so equal lengths before and after mean
  // that the blend turned the axes without stretching them.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(glm::length(glm::vec3(half[c])), glm::length(glm::vec3(before[c])), 1e-5f);
  EXPECT_FALSE(Near(ToMat16(half), start, 1e-3f));
}

TEST_F(BoneTrackingTest, EyeTurnsTowardTheCameraAndStaysFiniteWhenParallel) {
  // In the rest pose under a moved root, full weight turns the bone's forward axis (model +z in
  // its bind frame) onto the adjusted direction to the camera, about the eye.
  ASSERT_EQ(BoneResetToLocalOrigin(tree), 1);
  // The fixture's root also turns, so it is replaced by a pure move. The rest pose then keeps its
  // bind axes in model space, and the bone's forward axis lies along model +z.
  ASSERT_EQ(SetRootBoneMat(tree, ToMat16(Translate({0.5f, -0.25f, 1.0f})).data()), 1);
  const glm::mat4 before = GlobalNow("head");
  const glm::vec3 eye(before[3]);
  // The w of 0 makes this a direction, so the translation of the inverse bind matrix drops out.
  const glm::vec3 forward = glm::vec3(InvBind("head") * glm::vec4(0, 0, 1, 0));
  const float height = 0.5f, distance = -0.25f;
  const glm::vec3 camera(eye.x + 2.0f, eye.y + 1.0f, eye.z + 3.0f);
  const float at[3] = {camera.x, camera.y, camera.z};
  ASSERT_EQ(BoneEyeToCamera(tree, "head", at, height, distance, 1.0f), 1);
  const glm::mat4 after = GlobalNow("head");
  // Height is added to the camera's y and distance to its z. From the eye the camera is at (2, 1,
  // 3), which becomes (2, 1.5, 2.75), or about (0.538, 0.404, 0.740) once normalized.
  const glm::vec3 expected = glm::normalize(camera + glm::vec3(0, height, distance) - eye);
  const glm::vec3 looking = glm::normalize(glm::mat3(after) * forward);
  EXPECT_TRUE(Near(&looking[0], &expected[0], 3, 1e-4f));
  EXPECT_TRUE(Near(&after[3][0], &before[3][0], 3));

  // A camera straight ahead, straight behind, or at the eye: the bone stays, finite.
  ASSERT_EQ(BoneResetToLocalOrigin(tree), 1);
  const Mat16 start = Local("head");
  const glm::vec3 eyeNow(GlobalNow("head")[3]);
  // Parallel or opposite directions have a zero cross product and so give no turn axis, and a
  // camera at the eye gives no direction at all. Normalizing either would divide by zero.
  for (float along : {3.0f, -3.0f, 0.0f}) {
    const float place[3] = {eyeNow.x, eyeNow.y, eyeNow.z + along};
    EXPECT_EQ(BoneEyeToCamera(tree, "head", place, 0, 0, 1.0f), 1) << along;
    const Mat16 now = Local("head");
    EXPECT_TRUE(AllFinite(now)) << along;
    EXPECT_TRUE(Near(now, start)) << along;
  }
}

TEST_F(BoneTrackingTest, InverseBindOffsetsStartFromTheLoadedMatrix) {
  const Mat16 loaded = ToMat16(InvBind("spine"));
  const Mat16 other = ToMat16(Translate({3, 3, 3}));
  // Overwriting the matrix first tells the two possible starting points apart: a neutral offset
  // applied to the current matrix would give this one back, not the loaded one.
  ASSERT_EQ(SetBoneInvBindMatByName(tree, "spine", other.data()), 1);
  const float none[3] = {0, 0, 0}, noTurn[4] = {0, 0, 0, 1}, unit[3] = {1, 1, 1};
  ASSERT_EQ(SetBoneInvBindMatByNameWithTRSOffset(tree, "spine", none, noTurn, unit), 1);
  EXPECT_TRUE(Near(ToMat16(InvBind("spine")), loaded));

  const glm::quat turn = glm::angleAxis(0.3f, glm::vec3(0, 0, 1));
  const float shift[3] = {1, 0, 0}, turned[4] = {turn.x, turn.y, turn.z, turn.w}, grow[3] = {2, 2, 2};
  ASSERT_EQ(SetBoneInvBindMatByNameWithTRSOffset(tree, "spine", shift, turned, grow), 1);
  const Mat16 once = ToMat16(InvBind("spine"));
  // Repeating the same offset must not add up. The second call gives the first result again
  // because both start from the loaded matrix.
  ASSERT_EQ(SetBoneInvBindMatByNameWithTRSOffset(tree, "spine", shift, turned, grow), 1);
  EXPECT_TRUE(Near(ToMat16(InvBind("spine")), once));
  const glm::mat4 bind = glm::inverse(ToMat4(loaded));
  // The shift is added to the bind position along model axes, while the turn and the scale go on
  // the right and act in the bone's own axes. The product is a bind matrix, hence the inverse
  // around it.
  const glm::mat4 expected = glm::inverse(Translate(glm::vec3(bind[3]) + glm::vec3(1, 0, 0)) *
                                          glm::mat4(glm::mat3(bind)) * glm::mat4_cast(turn) *
                                          glm::scale(glm::mat4(1.0f), glm::vec3(2)));
  EXPECT_TRUE(Near(once, ToMat16(expected)));

  // A zero scale leaves nothing to invert.
  const float flat[3] = {1, 0, 1};
  EXPECT_EQ(SetBoneInvBindMatByNameWithTRSOffset(tree, "spine", none, noTurn, flat), 0);
  EXPECT_EQ(ToMat16(InvBind("spine")), once);
}

TEST_F(BoneTrackingTest, SingularBindOrParentMatricesChangeNothing) {
  const Mat16 zero{};
  // A turn of 45 degrees about z, with sine and cosine of 22.5 degrees in z and w. It is not
  // neutral, so a call that went through would show in the local matrix.
  const float track[10] = {0, 0, 0.3826834f, 0.9238795f, 0, 0, 0, 1, 1, 1};
  const Mat16 identity = ToMat16(glm::mat4(1.0f));
  const float camera[3] = {5, 5, 5};
  // An all-zero inverse bind matrix has no inverse, so there is no bind pose to derive. The three
  // edits that need one refuse, while the eye call reports success and still leaves the bone as it
  // was.
  ASSERT_EQ(SetBoneInvBindMatByName(tree, "spine", zero.data()), 1);
  const Mat16 spine = Local("spine");
  EXPECT_EQ(AddDDETrackToBoneLocalMatByNameRTS(tree, "spine", track), 0);
  EXPECT_EQ(AddBoneLocalWithGlobalMat(tree, "spine", identity.data(), 0), 0);
  EXPECT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(tree, "spine", track, 0.5f), 0);
  EXPECT_EQ(BoneEyeToCamera(tree, "spine", camera, 0, 0, 1), 1);  // no bind frame to turn in: left
  EXPECT_EQ(Local("spine"), spine);

  // A parent flattened to nothing.
  const Mat16 flatHip = ToMat16(glm::scale(glm::mat4(1.0f), glm::vec3(1, 0, 1)));
  ASSERT_EQ(SetBoneLocalMatByName(tree, "hip", flatHip.data()), 1);
  EXPECT_EQ(AddDDETrackToBoneLocalMatByNameRotation(tree, "spine", track), 0);
  // The head's own bind matrix is intact here. Its parent is the spine, whose global matrix
  // contains the hip's flattened one, and a product with a singular factor is singular as well.
  EXPECT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(tree, "head", track, 0.5f), 0);
  EXPECT_EQ(Local("spine"), spine);
  // A weight that is not a number composes nothing finite.
  EXPECT_EQ(LerpDDETrackToBoneLocalMatByNameRTS(tree, "hip", track, std::nanf("")), 0);
  EXPECT_EQ(Local("hip"), flatHip);
}

// One frame of the avatar's order on a root, spine, head and two eye bones, against matrices
// composed here from the skeleton text's rest transforms.
TEST(BoneTrackingAvatar, FrameOrderMatchesComposedMatrices) {
  const char* skeleton =
      R"({"root":{"parentname":"","localpos":[0,0.5,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("spine":{"parentname":"root","localpos":[0,1,0],"localrot":[0.0998334,0,0,0.9950042],"localscale":[1,1,1]},)"
      R"("head":{"parentname":"spine","localpos":[0,0.8,0.1],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("eye_l":{"parentname":"head","localpos":[0.1,0.2,0.15],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("eye_r":{"parentname":"head","localpos":[-0.1,0.2,0.15],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
  const unsigned int tree = CreateBone(skeleton);
  ASSERT_NE(tree, 0u);
  const std::vector<std::string> names = {"root", "spine", "head", "eye_l", "eye_r"};
  // Parents come before their children, which lets the global matrices below be composed in one
  // forward loop.
  const int parent[5] = {-1, 0, 1, 2, 2};
  std::vector<glm::mat4> rest = {
      Translate({0, 0.5f, 0}),
      Translate({0, 1, 0}) * glm::mat4_cast(glm::quat(0.9950042f, 0.0998334f, 0, 0)),
      Translate({0, 0.8f, 0.1f}),
      Translate({0.1f, 0.2f, 0.15f}),
      Translate({-0.1f, 0.2f, 0.15f}),
  };
  std::vector<glm::mat4> invBind(5);
  for (int i = 0; i < 5; ++i) {
    glm::mat4 bind = rest[size_t(i)];
    // Walks up to the top bone, putting each parent on the left. For eye_l at index 3 it visits 2,
    // 1 and 0 and gives root x spine x head x eye_l.
    for (int p = parent[i]; p >= 0; p = parent[p]) bind = rest[size_t(p)] * bind;
    invBind[size_t(i)] = glm::inverse(bind);
  }
  const glm::mat4 rootMat = Translate({0, 0, -2}) * Rotate(0.25f, {0, 1, 0});
  const glm::mat4 head = Rotate(0.35f, {0, 1, 0}) * Rotate(-0.1f, {1, 0, 0});
  const glm::mat4 root = Translate({0.2f, 0, 0.1f});
  const glm::mat4 eyes = Rotate(0.15f, {0, 1, 0});
  const glm::mat4 bend = Rotate(0.05f, {0, 0, 1});

  std::vector<float>* memory = nullptr;
  const unsigned int handle = CreateBoneAnimationMemoryVectorFloat(
      R"({"root":{"index":0},"spine":{"index":1},"head":{"index":2},"eye_l":{"index":3},"eye_r":{"index":4}})",
      &memory);
  ASSERT_NE(handle, 0u);
  ASSERT_NE(memory, nullptr);
  const float* storage = memory->data();

  // The frame: reset, a deformation edit, the tracking corrections, the passes, the copy out.
  ASSERT_EQ(BoneResetToLocalOrigin(tree), 1);
  ASSERT_EQ(SetRootBoneMat(tree, ToMat16(rootMat).data()), 1);
  ASSERT_EQ(MulBoneLocalMatByName(tree, "spine", ToMat16(bend).data(), 1), 1);
  ASSERT_EQ(AddBoneLocalWithGlobalMat(tree, "head", ToMat16(head).data(), 0), 1);
  ASSERT_EQ(AddBoneLocalWithGlobalMat(tree, "root", ToMat16(root).data(), 0), 1);
  ASSERT_EQ(AddBoneLocalWithGlobalMat(tree, "eye_l", ToMat16(eyes).data(), 1), 1);
  ASSERT_EQ(AddBoneLocalWithGlobalMat(tree, "eye_r", ToMat16(eyes).data(), 1), 1);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(BoneGlobalToDelta(tree), 1);
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);

  std::vector<glm::mat4> local = rest;
  local[1] = local[1] * bend;
  // Carries a model-space matrix into the bone's bind frame and puts it on the right of the local
  // one. An identity m leaves the local matrix unchanged, since the inverse bind and bind matrices
  // cancel. Only local[i] changes, so the order of the calls below does not affect the result.
  const auto about = [&](int i, glm::mat4 const& m, bool atBindPosition) {
    const glm::mat4 bind = glm::inverse(invBind[size_t(i)]);
    const glm::vec3 p(bind[3]);
    const glm::mat4 inModel = atBindPosition ? Translate(p) * m * Translate(-p) : m;
    local[size_t(i)] = local[size_t(i)] * invBind[size_t(i)] * inModel * bind;
  };
  about(2, head, false);
  about(0, root, false);
  about(3, eyes, true);
  about(4, eyes, true);
  std::vector<glm::mat4> global(5);
  for (int i = 0; i < 5; ++i) global[size_t(i)] = (parent[i] < 0 ? rootMat : global[size_t(parent[i])]) * local[size_t(i)];

  ASSERT_EQ(memory->size(), 60u);
  EXPECT_EQ(memory->data(), storage);  // the right width: written in place
  for (int i = 0; i < 5; ++i) {
    // The delta takes a point from the bind pose to the current pose; a bone whose global matrix
    // equals its bind matrix gives the identity.
    const glm::mat4 delta = global[size_t(i)] * invBind[size_t(i)];
    float rows[12];
    // glm indexes by column first, so the indices are swapped to write rows. The translation lands
    // in floats 3, 7 and 11, and the constant last row is left out, giving twelve floats for each
    // bone.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) rows[4 * r + c] = delta[c][r];
    EXPECT_TRUE(Near(memory->data() + 12 * i, rows, 12, 1e-5f)) << names[size_t(i)];
  }
  EXPECT_EQ(DeleteBoneAnimationMemory(handle), 1);
  EXPECT_EQ(DeleteBone(tree), 1);
}

}  // namespace
