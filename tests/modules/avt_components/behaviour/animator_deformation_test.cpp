// Shaping an avatar's skeleton and choosing its blendshape weights on top of the animation:
// deformation values and explicit offsets, direct bone transforms, and the blendshape tree.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using test::Vec3;

// "grow" moves Head up by up to 2; blendshape 0 drives it and lands in slot 1, blendshape 1 in
// slot 0.
DeformationConfig GrowConfig() {
  DeformationConfig config;
  DeformationConfigBoneTransform op;
  op.type = DeformationConfigBoneTransform::kTranslate;
  op.bonename = "Head";
  op.b = glm::vec4(0.0f, 2.0f, 0.0f, 0.0f);
  config.config_group["grow"].config.push_back(op);
  config.config_group["tilt"];
  config.bs_remap.push_back({"bs0", {"grow"}, {1}});
  config.bs_remap.push_back({"bs1", {}, {0}});
  return config;
}

Vec3 LocalScale(const AnimatorComponent& animator, const std::string& bone) {
  Vec3 v{-1.0f, -1.0f, -1.0f};
  animator.GetBoneLocalScaleFromSkeletonTree(bone, v.data());
  return v;
}

TEST(AnimatorDeformation, ExplicitOffsetsApplyWithOrWithoutAConfiguration) {
  test::FixtureAnimator f;
  AnimatorComponent& a = f.animator;
  EXPECT_TRUE(a.GetDeformationValueArray().empty());
  EXPECT_EQ(a.GetDeformationValue("grow"), 0.0f);
  EXPECT_FALSE(a.SetDeformationValue("grow", 1.0f));

  LogCapture log;
  a.SetDeformationTranslation("Spine", {5.0f, 0.0f, 0.0f});
  a.SetDeformationTranslation("Spine", {1.0f, 0.0f, 0.0f});  // replaces the first
  a.SetDeformationRotation("Head", {0.0f, 0.0f, 0.7071068f, 0.7071068f});
  a.SetDeformationScale("Head", {0.5f, 0.0f, 0.0f});
  EXPECT_TRUE(log.Has("SetDeformationRotation: rotation = 0 0 0.7071068 0.7071068"));
  a.ResetSkeletonTreeToLocalOrigin();
  ASSERT_TRUE(a.UpdateDeformation(false));
  EXPECT_EQ(test::LocalTranslation(a, "Spine"), (Vec3{1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(LocalScale(a, "Head"), (Vec3{1.5f, 1.0f, 1.0f}));
  float q[4] = {};
  ASSERT_TRUE(a.GetBoneLocalRotationFromSkeletonTree("Head", q));
  EXPECT_NEAR(q[2], 0.7071068f, 1e-5f);
  EXPECT_NEAR(q[3], 0.7071068f, 1e-5f);
  // Applied on the pose the tree holds: twice without a reset adds twice.
  a.UpdateDeformation(false);
  EXPECT_EQ(test::LocalTranslation(a, "Spine"), (Vec3{2.0f, 1.0f, 0.0f}));
}

TEST(AnimatorDeformation, NamedDeformationsMoveTheirBonesByTheirValues) {
  test::FixtureAnimator f;
  AnimatorComponent& a = f.animator;
  ASSERT_TRUE(a.AddDeformationConfig(7, GrowConfig()));
  EXPECT_TRUE(a.SetDeformationValue("grow", 0.5f));
  EXPECT_FALSE(a.SetDeformationValue("shrink", 0.5f));
  EXPECT_EQ(a.GetDeformationValueArray(), (std::vector<float>{0.5f, 0.0f}));  // by name
  EXPECT_TRUE(a.UpdateDefaultDeformationValue({{"grow", 0.25f}}));
  EXPECT_EQ(a.GetDeformationValue("grow"), 0.5f);  // the default is not the value

  a.ResetSkeletonTreeToLocalOrigin();
  a.UpdateDeformation(false);
  EXPECT_EQ(test::LocalTranslation(a, "Head"), (Vec3{0.0f, 2.5f, 0.0f}));  // 1 + 2 x 0.75

  EXPECT_FALSE(a.RemoveDeformationConfig(8));
  EXPECT_TRUE(a.RemoveDeformationConfig(7));
  EXPECT_TRUE(a.GetDeformationValueArray().empty());
}

TEST(AnimatorDeformation, BoneTransformsTakeOnlyTheirLength) {
  test::FixtureAnimator f;
  AnimatorComponent& a = f.animator;
  const std::vector<float> trs{3, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  std::vector<float> matrix(16, 0.0f);
  for (int i = 0; i < 4; ++i) matrix[size_t(i * 5)] = 1.0f;
  matrix[12] = 7.0f;
  a.ResetSkeletonTreeToLocalOrigin();
  // TRS: 10 floats only; 9 and 16 are skipped. Matrices: 16 only.
  EXPECT_TRUE(a.TransformSkeletonTRS(
      {{"Spine", trs}, {"Head", std::vector<float>(trs.begin(), trs.end() - 1)}, {"Root", matrix}}, 0));
  EXPECT_TRUE(a.TransformSkeletonMat({{"Head", matrix}, {"Root", trs}}));
  EXPECT_EQ(test::LocalTranslation(a, "Spine"), (Vec3{3.0f, 1.0f, 0.0f}));
  EXPECT_EQ(test::LocalTranslation(a, "Head"), (Vec3{7.0f, 1.0f, 0.0f}));
  EXPECT_EQ(test::LocalTranslation(a, "Root"), (Vec3{0.0f, 0.0f, 0.0f}));
}

TEST(AnimatorDeformation, TheBlendshapeTreeFollowsTrackingOrTheAnimation) {
  test::FixtureAnimator f;
  AnimatorComponent& a = f.animator;
  // Untracked with no blendshape animation: nothing to render.
  EXPECT_TRUE(a.UpdateBSTree({0.3f, 0.4f}, 0, false).empty());
  // Tracked or fading: the expression, remapped (a copy without a configuration).
  EXPECT_EQ(a.UpdateBSTree({0.3f, 0.4f}, 1, false), (std::vector<float>{0.3f, 0.4f}));
  ASSERT_TRUE(a.AddDeformationConfig(7, GrowConfig()));
  EXPECT_EQ(a.UpdateBSTree({0.4f, 0.1f}, 0, true), (std::vector<float>{0.1f, 0.4f}));
  EXPECT_FLOAT_EQ(a.m_deformation.m_config.config_group.at("grow").driven_v, 0.4f);

  // The animation's weights while untracked, even with a tracked expression at hand.
  a.m_bs_anim_weights = {0.9f};
  EXPECT_EQ(a.UpdateBSTree({0.4f}, 0, false), (std::vector<float>{0.9f}));
  EXPECT_FLOAT_EQ(a.m_deformation.m_config.config_group.at("grow").driven_v, 0.4f);  // kept
  a.m_enable_expression_blend = true;
  EXPECT_EQ(a.UpdateBSTree({0.4f}, 0, false), (std::vector<float>{0.9f}));
  EXPECT_FLOAT_EQ(a.m_deformation.m_config.config_group.at("grow").driven_v, 0.0f);  // cleared
  EXPECT_EQ(a.UpdateBSTree({0.4f, 0.1f}, 2, false), (std::vector<float>{0.1f, 0.4f}));
}

}  // namespace
}  // namespace Controller
