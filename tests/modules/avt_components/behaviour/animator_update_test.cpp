// The animator's frame: the pose and blendshape weights of the fixture clips, the tracking
// layers' weights from head rotation, body tracking and gestures, and the face corrections.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using T = ANIMATION_LAYER_TYPE;
using H = Constants::HeadRotateAnimType;
using B = Constants::BlendingType;
using Mode = Constants::RENDER_MODE;

constexpr float kPi = 3.14159265f;
const glm::vec4 kNoTurn(0.0f, 0.0f, 0.0f, 1.0f);

// A turn of `degrees` about one axis (0 X, 1 Y, 2 Z), x, y, z, w.
glm::vec4 Turn(int axis, float degrees) {
  glm::vec4 q(0.0f, 0.0f, 0.0f, std::cos(degrees * kPi / 360.0f));
  q[axis] = std::sin(degrees * kPi / 360.0f);
  return q;
}

// The angle of a bone's local rotation, in degrees.
float LocalTurn(const AnimatorComponent& animator, const std::string& bone) {
  float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  animator.GetBoneLocalRotationFromSkeletonTree(bone, q);
  return 2.0f * std::acos(std::min(std::fabs(q[3]), 1.0f)) * 180.0f / kPi;
}

class AnimatorFrame : public ::testing::Test {
 protected:
  // One frame of the given tracking, the tree reset first as the instance does.
  void Update(Mode mode, double dt, bool human, int32_t count, std::vector<int32_t> gestures, bool headTrack,
              glm::vec4 head) {
    time += dt;
    animator.ResetSkeletonTreeToLocalOrigin();
    animator.UpdateAnimation(mode, time, dt, human, count, pose, 0, gestures, headTrack, head);
  }
  void HeadLayers(std::initializer_list<int32_t> ids) {
    for (const int32_t id : ids)
      ASSERT_TRUE(
          animator.AddAnimationLayer(T::HeadRotation, id, test::kRootSpineHead, f.hash, {}, 0.0f, B::Additive, false));
  }
  std::vector<float> Weights(T type, int32_t first, int32_t last) {
    std::vector<float> weights;
    for (int32_t id = first; id <= last; ++id)
      weights.push_back(f.Weight(AnimationLayerTypeToString(type) + "_" + std::to_string(id)));
    return weights;
  }

  test::FixtureAnimator f;
  AnimatorComponent& animator = f.animator;
  std::vector<float> pose;
  double time = 1.0;
};

TEST_F(AnimatorFrame, BodyClipPosesTheTreeAndItsBoneMemory) {
  for (const char* folder : {"body", "compatible"}) {
    SCOPED_TRACE(folder);
    test::FixtureAnimator fresh;
    ASSERT_TRUE(fresh.Add(*test::Bundle(folder, 1)));
    fresh.Frame(0.5);
    fresh.Frame(0.52);
    float spine[3] = {}, head[3] = {};
    ASSERT_TRUE(fresh.animator.GetBoneGlobalTranslationFromSkeletonTree("Spine", spine));
    ASSERT_TRUE(fresh.animator.GetBoneGlobalTranslationFromSkeletonTree("Head", head));
    EXPECT_NEAR(spine[1], 11.0f, 1e-4f);
    EXPECT_NEAR(head[1], 12.0f, 1e-4f);
    // Spine's three rows of its delta matrix: the translation column moved by (0, 10, 0).
    const float* row = fresh.animator.GetBoneMemory(fresh.hash)->data->data() + 12;
    EXPECT_NEAR(row[3], 0.0f, 1e-4f);
    EXPECT_NEAR(row[7], 10.0f, 1e-4f);
    EXPECT_NEAR(row[11], 0.0f, 1e-4f);
  }
}

TEST_F(AnimatorFrame, BlendshapeWeightsAreCopiedWhileAnAnimationCarriesThem) {
  ASSERT_TRUE(f.Add(*test::Bundle("body", 1)));
  f.Frame(0.5);
  EXPECT_EQ(animator.m_bs_anim_weights, (std::vector<float>{0.25f, 0.5f, 0.75f}));
  const float* kept = animator.m_bs_anim_weights.data();
  f.Frame(0.54);
  EXPECT_EQ(animator.m_bs_anim_weights.data(), kept);  // same count: the vector is reused
  ASSERT_TRUE(animator.RemoveAnimation(1));
  f.Frame(0.58);
  EXPECT_TRUE(animator.m_bs_anim_weights.empty());

  test::FixtureAnimator compatible;
  ASSERT_TRUE(compatible.Add(*test::Bundle("compatible", 2)));
  compatible.Frame(0.5);
  ASSERT_EQ(compatible.animator.m_bs_anim_weights.size(), 52u);
  EXPECT_NEAR(compatible.animator.m_bs_anim_weights[26], 0.5f, 1e-4f);
}

// Head tracking gives each head-rotation layer the share of its limit the head has turned.
TEST_F(AnimatorFrame, HeadRotationWeightsFollowTheAngles) {
  struct Case {
    const char* name;
    glm::vec4 head;
    std::map<H, float> limits;
    std::vector<float> weights;  // layers 0 to 5
  };
  const Case cases[] = {
      {"half the X limit", Turn(0, 32.199f), {}, {0.5f, 0, 0, 0, 0, 0}},
      {"past the negative X limit", Turn(0, -60.0f), {}, {0, 1.0f, 0, 0, 0, 0}},
      {"half the Z limit", Turn(2, 27.646f), {}, {0, 0, 0, 0, 0, 0.5f}},
      {"negative Y", Turn(1, -25.663f), {}, {0, 0, 0, 0.5f, 0, 0}},
      {"past a stored limit", Turn(0, 45.0f), {{H::XPositive, 30.0f}}, {1.0f, 0, 0, 0, 0, 0}},
      {"a clip without an angle", Turn(1, 25.663f), {{H::YPositive, 0.0f}}, {0, 0, 0.5f, 0, 0, 0}},
      {"a limit of the other sign", Turn(0, -20.0f), {{H::XNegative, 40.0f}}, {0, 0.5f, 0, 0, 0, 0}},
      {"no turn", kNoTurn, {}, {0, 0, 0, 0, 0, 0}},
  };
  HeadLayers({0, 1, 2, 3, 4, 5, 6});
  animator.SetFaceProcessorRotationAnimationWeight({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.7f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    animator.m_head_rotate_angle_limits = c.limits;
    Update(Mode::Normal, 0.04, false, 0, {0, 0}, true, c.head);
    const std::vector<float> weights = Weights(T::HeadRotation, 0, 5);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(weights[i], c.weights[i], 1e-4f) << "layer " << i;
    EXPECT_NEAR(f.Weight("HeadRotation_6"), 0.7f, 1e-6f);  // past the six directions: its base weight
  }
  // Head tracking off, or the AR mode: every head layer stays at 0.
  Update(Mode::Normal, 0.04, false, 0, {0, 0}, false, Turn(0, 32.199f));
  EXPECT_EQ(Weights(T::HeadRotation, 0, 6), std::vector<float>(7, 0.0f));
  Update(Mode::AR, 0.04, false, 0, {0, 0}, true, Turn(0, 32.199f));
  EXPECT_EQ(Weights(T::HeadRotation, 0, 6), std::vector<float>(7, 0.0f));
}

TEST_F(AnimatorFrame, BodyTrackingFadesItsLayerInAndPosesTheTree) {
  ASSERT_TRUE(
      animator.AddAnimationLayer(T::HumanProcessor, 0, test::kRootSpineHead, f.hash, {}, 0.0f, B::Override, true));
  // Three bones, Spine raised to (0, 5, 0).
  for (int bone = 0; bone < 3; ++bone) {
    glm::mat4 m(1.0f);
    if (bone == 1) m = glm::translate(m, glm::vec3(0.0f, 5.0f, 0.0f));
    pose.insert(pose.end(), &m[0][0], &m[0][0] + 16);
  }
  Update(Mode::Normal, 0.25, true, 1, {0, 0}, false, kNoTurn);
  EXPECT_NEAR(f.Weight("HumanProcessor_0"), 0.5f, 1e-5f);  // half of 0.5 s
  Update(Mode::Normal, 0.25, true, 1, {0, 0}, false, kNoTurn);
  EXPECT_FLOAT_EQ(f.Weight("HumanProcessor_0"), 1.0f);
  EXPECT_NEAR(test::LocalTranslation(animator, "Spine")[1], 5.0f, 1e-4f);
  // The AR mode: the layer at 0 while its fade stays full.
  Update(Mode::AR, 0.25, true, 1, {0, 0}, false, kNoTurn);
  EXPECT_FLOAT_EQ(f.Weight("HumanProcessor_0"), 0.0f);
  EXPECT_FLOAT_EQ(animator.GetTransitionSystemWeight(T::HumanProcessor), 1.0f);
  // The body lost: the layer fades out again.
  Update(Mode::Normal, 0.25, true, 0, {0, 0}, false, kNoTurn);
  EXPECT_NEAR(f.Weight("HumanProcessor_0"), 0.5f, 1e-5f);
}

TEST_F(AnimatorFrame, GestureLayersFollowTheRecognisedGestures) {
  ASSERT_TRUE(f.Add(*test::Bundle("gesture", 300)));
  // The left hand shows gesture 3; the tracked right hand shows none, so its fade holds.
  Update(Mode::Normal, 0.05, true, 1, {3, 0}, false, kNoTurn);
  EXPECT_NEAR(f.Weight("GestureLeft_0"), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(f.Weight("GestureRight_0"), 0.0f);
  EXPECT_EQ(animator.m_current_gesture_anim_ids[0], 300);
  EXPECT_EQ(animator.m_current_gesture_anim_ids[1], 0);
  Update(Mode::Normal, 0.05, true, 2, {3, 3}, false, kNoTurn);
  EXPECT_FLOAT_EQ(f.Weight("GestureLeft_0"), 1.0f);
  EXPECT_NEAR(f.Weight("GestureRight_0"), 0.5f, 1e-5f);
  // A gesture without an animation on a tracked body holds the hand's weight.
  Update(Mode::Normal, 0.05, true, 2, {3, 5}, false, kNoTurn);
  EXPECT_NEAR(f.Weight("GestureRight_0"), 0.5f, 1e-5f);

  // The AR mode: every tracking layer at 0, the fades where they were.
  Update(Mode::AR, 0.05, true, 2, {3, 3}, false, kNoTurn);
  EXPECT_FLOAT_EQ(f.Weight("GestureLeft_0"), 0.0f);
  EXPECT_FLOAT_EQ(f.Weight("GestureRight_0"), 0.0f);
  EXPECT_FLOAT_EQ(animator.GetTransitionSystemWeight(T::GestureLeft), 1.0f);

  // Body and gestures lost: a full 0.1 s fade is gone after 0.1 s. A list without the hands
  // counts as no gesture.
  Update(Mode::Normal, 0.05, true, 0, {0, 0}, false, kNoTurn);
  EXPECT_NEAR(f.Weight("GestureLeft_0"), 0.5f, 1e-5f);
  Update(Mode::Normal, 0.05, true, 0, {}, false, kNoTurn);
  EXPECT_FLOAT_EQ(f.Weight("GestureLeft_0"), 0.0f);
  EXPECT_FLOAT_EQ(f.Weight("GestureRight_0"), 0.0f);

  // Removed, the animation is made current again when it comes back under its handle.
  ASSERT_TRUE(animator.RemoveAnimation(300));
  EXPECT_EQ(animator.m_current_gesture_anim_ids[0], 0);
}

TEST_F(AnimatorFrame, PausedControllerHoldsItsClockButWeightsStillMove) {
  ASSERT_TRUE(f.Add(*test::Bundle("body", 1)));
  HeadLayers({0});
  f.Frame(2.0);
  f.Frame(2.01);
  animator.PauseAnimator();
  const float progress = animator.GetAnimationProgress(1, T::Normal);
  Update(Mode::Normal, 0.02, false, 0, {0, 0}, true, Turn(0, 32.199f));
  EXPECT_FLOAT_EQ(animator.GetAnimationProgress(1, T::Normal), progress);
  EXPECT_NEAR(f.Weight("HeadRotation_0"), 0.5f, 1e-4f);
  // Still mixed: the pose holds after the tree was reset.
  EXPECT_NEAR(test::LocalTranslation(animator, "Spine")[1], 11.0f, 1e-4f);
}

// Face corrections after the animation, on a skeleton with eyes.
class FaceCorrections : public ::testing::Test {
 protected:
  FaceCorrections() {
    const std::string bones =
        R"({"Root":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
        R"("Head":{"index":1,"parentname":"Root","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
        R"("LeftEye":{"index":2,"parentname":"Head","localpos":[0.3,0.2,0.5],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
        R"("RightEye":{"index":3,"parentname":"Head","localpos":[-0.3,0.2,0.5],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
    animator.MergeBoneToSkeletonTree(test::HashOf(bones), bones, 75);
  }
  bool Correct(Mode mode, double dt, bool rotateHead, bool human, int32_t faceTracked) {
    animator.ResetSkeletonTreeToLocalOrigin();
    return animator.TransformSleletonByFaceProcessor(mode, dt, true, rotateHead, human, 1, faceTracked, Turn(1, 90.0f),
                                                     root, head, eye, "Root", "Head", "LeftEye", "RightEye");
  }
  AnimatorComponent animator;
  const glm::mat4 root = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 0, 1));
  const glm::mat4 head = glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(1, 0, 0));
  const glm::mat4 eye = glm::rotate(glm::mat4(1.0f), 0.2f, glm::vec3(0, 1, 0));
};

TEST_F(FaceCorrections, EachModeMovesItsBones) {
  // The AR mode: head and root take their matrices; the face fade stays.
  EXPECT_TRUE(Correct(Mode::AR, 0.5, false, true, 1));
  EXPECT_GT(LocalTurn(animator, "Head"), 1.0f);
  EXPECT_GT(LocalTurn(animator, "Root"), 1.0f);
  EXPECT_GT(LocalTurn(animator, "LeftEye"), 1.0f);
  EXPECT_FLOAT_EQ(animator.m_face_processor_transition.weight, 0.0f);

  // Neither: only the eyes, and the head when asked.
  Correct(Mode::Normal, 0.5, false, false, 1);
  EXPECT_LT(LocalTurn(animator, "Head"), 1e-3f);
  EXPECT_LT(LocalTurn(animator, "Root"), 1e-3f);
  EXPECT_GT(LocalTurn(animator, "RightEye"), 1.0f);
  Correct(Mode::Normal, 0.5, true, false, 1);
  EXPECT_GT(LocalTurn(animator, "Head"), 1.0f);
  EXPECT_LT(LocalTurn(animator, "Root"), 1e-3f);
}

TEST_F(FaceCorrections, WithTheBodyDriverTheHeadFollowsTheFaceByItsFade) {
  // Face tracked for the whole second: the head turns 0.6 of the way to the face's 90 degrees.
  Correct(Mode::Normal, 1.0, false, true, 1);
  EXPECT_FLOAT_EQ(animator.m_face_processor_transition.weight, 1.0f);
  EXPECT_NEAR(LocalTurn(animator, "Head"), 54.0f, 0.5f);
  EXPECT_LT(LocalTurn(animator, "Root"), 1e-3f);
  // Face lost: the follow weight falls to 0 over 1 s.
  Correct(Mode::Normal, 0.5, false, true, 0);
  EXPECT_NEAR(animator.m_face_processor_transition.weight, 0.5f, 1e-5f);
  EXPECT_NEAR(LocalTurn(animator, "Head"), 27.0f, 1.0f);
  Correct(Mode::Normal, 0.5, false, true, 0);
  EXPECT_FLOAT_EQ(animator.m_face_processor_transition.weight, 0.0f);
  EXPECT_LT(LocalTurn(animator, "Head"), 1e-3f);
}

TEST_F(FaceCorrections, EyesTurnTowardTheCameraByTheWeight) {
  animator.ResetSkeletonTreeToLocalOrigin();
  animator.SkeletonTreeLocalToGlobal();
  EXPECT_TRUE(animator.FocusEyeToCamera(glm::vec3(5.0f, 1.2f, 5.0f), 0.0f, 0.0f, 0.0f, "LeftEye", "RightEye"));
  EXPECT_LT(LocalTurn(animator, "LeftEye"), 1e-3f);
  EXPECT_TRUE(animator.FocusEyeToCamera(glm::vec3(5.0f, 1.2f, 5.0f), 0.0f, 0.0f, 1.0f, "LeftEye", "RightEye"));
  EXPECT_GT(LocalTurn(animator, "LeftEye"), 10.0f);
  EXPECT_GT(LocalTurn(animator, "RightEye"), 10.0f);
}

}  // namespace
}  // namespace Controller
