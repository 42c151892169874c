// An instance's skeleton pose of the frame: root motion, shaping (root matrix, heel), the arm
// collision through the AI library's skeleton, the accessory pose rows and the body-tracking layer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/rigging/rigging_skeleton.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"
#include "vivazur_test.h"

namespace kelo::test {
namespace {

using Controller::ANIMATION_LAYER_TYPE;
using Controller::Constants;

std::string Bone(const char* name, const char* parent, const char* position, bool last = false) {
  return std::string("\"") + name + "\":{\"index\":0,\"parentname\":\"" + parent + "\",\"localpos\":[" + position +
         "],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}" + (last ? "" : ",");
}

// root -> global -> head (eyes under it) and a foot; numbered in order.
std::string Skeleton(const char* foot = "foot") {
  std::string text = "{" + Bone("root", "None", "0,0,0") + Bone("global", "root", "0,0,0") +
                     Bone("head", "global", "0,1.5,0") + Bone("eye_l", "head", "0.1,0,0") +
                     Bone("eye_r", "head", "-0.1,0,0") + Bone(foot, "global", "0,0.1,0", true) + "}";
  for (int i = 0, at = 0; (at = int(text.find("\"index\":0", at))) >= 0; ++i, ++at)
    text.replace(at, 9, "\"index\":" + std::to_string(i));
  return text;
}

class SkeletonUpdate : public PoseFixture {
 protected:
  SkeletonUpdate() {
    auto& names = scene->bone_group.bone_name_map;
    names["Global_M"] = "global";
    names["Eye_L"] = "eye_l";
    names["Eye_R"] = "eye_r";
    Merge(*instance);
  }
  static void Merge(Controller::Instance& target) {
    const std::string text = Skeleton();
    target.state->animator->MergeBoneToSkeletonTree(Controller::BoneMap(text).hashCode, text, 75);
  }
  void Frame(Controller::Instance& target, double dt = 0.0) {
    const glm::mat4 I(1.0f);
    target.UpdateSkeletonTreeAndMVP(scene, 1.0, dt, Constants::RENDER_MODE::Normal, I, I, I, I);
  }
  static glm::vec3 Global(const Controller::Instance& target, const std::string& bone) {
    glm::vec3 t(-1.0f);
    target.state->animator->GetBoneGlobalTranslationFromSkeletonTree(bone, &t.x);
    return t;
  }
  static glm::vec3 Local(const Controller::Instance& target, const std::string& bone) {
    glm::vec3 t(-1.0f);
    target.state->animator->GetBoneLocalTranslationFromSkeletonTree(bone, &t.x);
    return t;
  }
};

TEST_F(SkeletonUpdate, AMissingRootKeyGivesNoRootMotionAndIsAdded) {
  scene->bone_group.bone_name_map.erase("Root_M");
  s().root_translation_delta = glm::vec3(9.0f);
  Frame(*instance);
  EXPECT_EQ(s().root_translation_delta, glm::vec3(0.0f));
  ASSERT_EQ(scene->bone_group.bone_name_map.count("Root_M"), 1u);
  EXPECT_EQ(scene->bone_group.bone_name_map["Root_M"], "");
  EXPECT_EQ(s().global_scale_ratio, glm::vec3(1.0f));
}

TEST_F(SkeletonUpdate, EveryInstanceTakesTheScenesHeelLevel) {
  glm::mat4 lift = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
  std::vector<float> matrix(&lift[0][0], &lift[0][0] + 16);
  scene->bone_group.HighHeeledBoneData["highHeel"]["foot"] = matrix;
  scene->bone_group.HighHeeledBoneData["lowHeel"]["foot"] = matrix;
  auto second = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  Merge(*second);
  s().heel_level = 0;
  second->state->heel_level = 3;
  const struct {
    int level;
    bool lifted;
  } cases[] = {{3, true}, {1, true}, {2, false}, {4, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    scene->heel_level = c.level;  // the main loop's highest level of the scene's instances
    for (auto* target : {instance.get(), second.get()}) {
      Frame(*target);
      EXPECT_TRUE(Near3(Local(*target, "foot"), glm::vec3(0, 0.1f, c.lifted ? 5.0f : 0.0f)));
    }
  }
}

// The model matrix (here a step in x and a quarter turn about the head) reaches the skeleton only
// when it is handed to the bone: otherwise the object block's model carries it, and a bone
// carrying the turn as well would turn what it skins twice.
TEST_F(SkeletonUpdate, TheRootBoneTakesNothingOrTheWholeModelMatrix) {
  s().bone_original_positions["head"] = glm::vec3(0, 1.5f, 0);
  s().transform_current[0] = 7.0f;
  s().transform_current[4] = 90.0f;
  Frame(*instance);
  const glm::mat4 model = s().model_matrix;
  EXPECT_TRUE(Near3(Apply(model, glm::vec3(0, 1.5f, 1)), glm::vec3(6, 1.5f, 0)));
  EXPECT_TRUE(Near3(Global(*instance, "root"), glm::vec3(0.0f)));
  EXPECT_TRUE(NearMat(s().head_delta_matrix, glm::mat4(1.0f)));
  EXPECT_EQ(s().RootBoneMatrix(), glm::mat4(1.0f));
  EXPECT_EQ(s().ObjectModelMatrix(), model);

  s().model_mat_to_bone = true;
  Frame(*instance);
  EXPECT_TRUE(Near3(Global(*instance, "head"), Apply(model, glm::vec3(0, 1.5f, 0))));
  EXPECT_TRUE(Near3(Global(*instance, "eye_l"), Apply(model, glm::vec3(0.1f, 1.5f, 0))));
  // The head's delta follows the root: the hair placement with it.
  EXPECT_TRUE(NearMat(s().head_delta_matrix, model));
  EXPECT_EQ(s().hair_matrix, s().head_delta_matrix);
  EXPECT_EQ(s().RootBoneMatrix(), model);
  EXPECT_EQ(s().ObjectModelMatrix(), glm::mat4(1.0f));

  // The reference poses are the model's own, whatever root the last frame left.
  instance->ResetSkeletonTreeToOriginal();
  EXPECT_TRUE(Near3(Global(*instance, "eye_l"), glm::vec3(0.1f, 1.5f, 0)));
  Frame(*instance);
  instance->UpdateSkeletonTreeByDeformation(scene, Constants::RENDER_MODE::Normal);
  EXPECT_TRUE(Near3(Global(*instance, "eye_l"), glm::vec3(0.1f, 1.5f, 0)));
}

// The eyes find the camera in the model's space, where the skeleton is: an avatar turned about
// its head with the camera turned with it about the same axis looks at it as before.
TEST_F(SkeletonUpdate, TheEyesFindTheCameraOfATurnedAvatarAsOfAnUnturnedOne) {
  s().bone_original_positions["head"] = glm::vec3(0, 1.5f, 0);
  s().enable_focus_eye_to_camera = true;
  s().focus_eye_params = glm::vec3(0, 0, 1);
  glm::vec4 turns[2];
  const float angles[] = {0.0f, 40.0f};
  for (int i = 0; i < 2; ++i) {
    s().transform_current[4] = angles[i];
    s().transform_dirty = true;
    // The camera at (1, 2, 10), turned about the head's axis as the avatar is.
    const float a = glm::radians(-angles[i]);
    scene->render_camera_position =
        glm::vec3(std::cos(a) * 1 + std::sin(a) * 10, 2, -std::sin(a) * 1 + std::cos(a) * 10);
    for (int frame = 0; frame < 2; ++frame) Frame(*instance);
    s().animator->GetBoneLocalRotationFromSkeletonTree("eye_l", &turns[i].x);
  }
  EXPECT_LT(turns[0].w, 0.999f) << "the eye turned";
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(turns[1][i], turns[0][i], 1e-4f) << i;
}

TEST_F(SkeletonUpdate, FeatureRowsComeFromTheHeadDeltaTimesTheRestMatrices) {
  for (int i = 0; i < 8; ++i) s().feature_rest_matrices[i] = glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 0, 0));
  const auto before_a = s().feature_pose_rows_a;
  Frame(*instance);
  EXPECT_EQ(s().feature_pose_rows_a, before_a);  // off: kept

  s().feature_pose_enabled = true;
  s().model_mat_to_bone = true;
  s().transform_current[1] = 10.0f;  // the head's delta moves by (0, 10, 0)
  Frame(*instance);
  ASSERT_EQ(s().feature_pose_rows_a.size(), 9u);
  ASSERT_EQ(s().feature_pose_rows_b.size(), 15u);
  const int a[] = {2, 0, 1}, b[] = {7, 5, 3, 4, 6};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(s().feature_pose_rows_a[3 * k].w, float(a[k]));
    EXPECT_FLOAT_EQ(s().feature_pose_rows_a[3 * k + 1].w, 10.0f);
    EXPECT_EQ(s().feature_pose_rows_a[3 * k + 2], glm::vec4(0, 0, 1, 0));
  }
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(s().feature_pose_rows_b[3 * k].w, float(b[k]));
}

// The AI library's calls while the trace is on, by name.
std::vector<std::string> TracedCalls() {
  std::vector<std::string> names;
  char name[128], args[512];
  uint64_t thread = 0;
  for (int i = 0; i < VKAITEST_TraceCount(); ++i)
    if (VKAITEST_TraceGet(i, name, sizeof name, args, sizeof args, &thread)) names.emplace_back(name);
  return names;
}

TEST_F(SkeletonUpdate, ArmCollisionRunsThroughTheCollisionSkeletonInOrder) {
  s().self_collision_enabled = true;
  VKAITEST_ClearTrace();
  VKAITEST_SetTraceEnabled(1);
  Frame(*instance);  // no collision skeleton yet: nothing asked of the AI library
  EXPECT_TRUE(TracedCalls().empty());

  auto skeleton = std::make_shared<Controller::Rigging::Skeleton>();
  // The AI library's bone maps name no parent with an empty text.
  std::string bonemap = Skeleton();
  bonemap.replace(bonemap.find("\"None\""), 6, "\"\"");
  skeleton->InitFromBonemap(Chars(bonemap));
  ASSERT_EQ(skeleton->GetBoneCount(), 6);
  s().collision_skeleton = skeleton;
  VKAITEST_ClearTrace();
  // A shaped pose the collision skeleton receives and gives back.
  s().bone_translation_transforms["head"] = {0, 0, 3, 0, 0, 0, 1, 1, 1, 1};
  Frame(*instance);
  VKAITEST_SetTraceEnabled(0);
  const std::vector<std::string> calls = TracedCalls();
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i)
    expected.insert(expected.end(), {"VKAI_HumanSkeletonGetBoneName", "VKAI_HumanSkeletonSetBoneTRS"});
  expected.insert(expected.end(), {"VKAI_HumanSkeletonUpdateGlobalPose", "VKAI_HumanSkeletonSolveArmCollision"});
  for (int i = 0; i < 6; ++i)
    expected.insert(expected.end(), {"VKAI_HumanSkeletonGetBoneName", "VKAI_HumanSkeletonGetBoneTRS"});
  std::vector<std::string> skeleton_calls;
  for (const auto& call : calls)
    if (call.rfind("VKAI_HumanSkeleton", 0) == 0 && call != "VKAI_HumanSkeletonGetBoneCount")
      skeleton_calls.push_back(call);
  EXPECT_EQ(skeleton_calls, expected);
  glm::vec3 t;
  glm::quat q;
  skeleton->GetBoneLocalTR("head", t, q);
  EXPECT_TRUE(Near3(t, glm::vec3(0, 1.5f, 3)));
  EXPECT_TRUE(Near3(Local(*instance, "head"), t));
}

// An instance whose one Normal layer poses Root at (1, 0, 0) and Spine at (0, 20, 0).
class AnimatedSkeleton : public PoseFixture {
 protected:
  AnimatedSkeleton() {
    using Controller::test::kRootSpineHead;
    scene->bone_group.bone_name_map["Root_M"] = "Root";
    auto& animator = *s().animator;
    const uint64_t hash = Controller::test::HashOf(kRootSpineHead);
    animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75);
    const auto layer = animator.AddAnimationLayer(ANIMATION_LAYER_TYPE::Normal, 0, kRootSpineHead, hash, {}, 1.0f,
                                                  Constants::BlendingType::Override, false);
    if (!layer) {
      ADD_FAILURE() << "no layer";
      return;
    }
    EXPECT_NE(Controller::test::AddPoseState(animator, *layer, "pose", {{{1, 0, 0}, {0, 20, 0}, {0, 1, 0}}}), 0u);
  }
  void Frames() {
    const glm::mat4 I(1.0f);
    for (const double time : {0.0, 1.0})
      instance->UpdateSkeletonTreeAndMVP(scene, time, time, Constants::RENDER_MODE::Normal, I, I, I, I);
  }
  glm::vec3 Local(const std::string& bone) const {
    glm::vec3 t(-1.0f);
    instance->state->animator->GetBoneLocalTranslationFromSkeletonTree(bone, &t.x);
    return t;
  }
};

TEST_F(AnimatedSkeleton, RootMotionAndFaceMaskedBones) {
  scene->bone_group.face_processor_masked_bone_translate = {"Spine"};
  Frames();
  EXPECT_TRUE(Near3(s().root_translation_delta, glm::vec3(1, 0, 0)));
  EXPECT_TRUE(Near3(Local("Spine"), glm::vec3(0, 20, 0)));  // untracked: the animation's

  // While the face drives the avatar the masked bone keeps its bind translation.
  s().face_tracked = 1;
  Frames();
  EXPECT_TRUE(Near3(Local("Spine"), glm::vec3(0, 1, 0)));
  EXPECT_TRUE(Near3(s().root_translation_delta, glm::vec3(1, 0, 0)));
}

class BodyTrackLayer : public SkeletonUpdate {
 protected:
  BodyTrackLayer() {
    scene->retargeter_buffer = RiggingBuffer();
    instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
    Merge(*instance);
  }
  std::shared_ptr<Controller::AnimationLayer> Layer() const {
    return instance->state->animator->QueryAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor, 0);
  }
  size_t LayerCount() const {
    return instance->state->animator->m_animation_layers[int(ANIMATION_LAYER_TYPE::HumanProcessor)].size();
  }
};

TEST_F(BodyTrackLayer, FollowsTheRetargetersTargetBoneMap) {
  instance->CreateBodyTrackLayer(false);
  EXPECT_EQ(LayerCount(), 0u);  // no target bone map yet

  const std::string first = Skeleton(), second = Skeleton("toe");
  const uint64_t first_hash = Controller::BoneMap(first).hashCode, second_hash = Controller::BoneMap(second).hashCode;
  s().retargeter.SetTargetBonemap(first, first_hash);
  instance->CreateBodyTrackLayer(false);
  instance->CreateBodyTrackLayer(false);
  ASSERT_EQ(LayerCount(), 1u);
  EXPECT_EQ(Layer()->hashCode, first_hash);

  // A changed configuration rebuilds it once, with the new map.
  s().retargeter.SetTargetBonemap(second, second_hash);
  instance->CreateBodyTrackLayer(true);
  ASSERT_EQ(LayerCount(), 1u);
  EXPECT_EQ(Layer()->hashCode, second_hash);

  s().retargeter.ClearTargetBoneMap();
  instance->CreateBodyTrackLayer(true);
  EXPECT_EQ(LayerCount(), 0u);
}

}  // namespace
}  // namespace kelo::test
