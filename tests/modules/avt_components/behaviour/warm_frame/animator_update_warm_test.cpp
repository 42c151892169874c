// A whole animator frame, once warm, allocates nothing: the update with body tracking, gestures
// and a clip with blendshape weights, or with head tracking, the face corrections and the
// skeleton passes, with layers whose names are past the short-string buffer ("HumanProcessor_0").
#include <gtest/gtest.h>

#include <vector>

#include "support/alloc_counter.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using T = ANIMATION_LAYER_TYPE;
using Mode = Constants::RENDER_MODE;

TEST(AnimatorUpdateWarmFrame, TrackedFramesAllocateNothing) {
  test::FixtureAnimator f;
  AnimatorComponent& animator = f.animator;
  ASSERT_TRUE(f.Add(*test::Bundle("body", 1)));
  ASSERT_TRUE(f.Add(*test::Bundle("gesture", 2)));
  ASSERT_TRUE(f.Add(*test::Bundle("head_rotation", 3)));
  ASSERT_TRUE(animator.AddAnimationLayer(T::HumanProcessor, 0, test::kRootSpineHead, f.hash, {}, 0.0f,
                                         Constants::BlendingType::Override, true));
  animator.SetFaceProcessorRotationAnimationWeight({1, 1, 1, 1, 1, 1, 1});
  std::vector<float> pose(3 * 16, 0.0f);
  for (int bone = 0; bone < 3; ++bone)
    for (int d = 0; d < 4; ++d) pose[size_t(bone * 16 + d * 5)] = 1.0f;
  const std::vector<int32_t> gestures{3, 0};
  const glm::vec4 head(0.2f, 0.1f, 0.0f, 0.97f);
  const glm::mat4 matrix(1.0f);
  double time = 1.0;

  const auto frame = [&](bool human, int32_t count) {
    time += 0.033;
    animator.ResetSkeletonTreeToLocalOrigin();
    animator.UpdateAnimation(Mode::Normal, time, 0.033, human, count, pose, 0, gestures, true, head);
    animator.TransformSleletonByFaceProcessor(Mode::Normal, 0.033, true, true, human, count, 1, head, matrix, matrix,
                                              matrix, "Root", "Head", "Spine", "Spine");
    animator.FocusEyeToCamera(glm::vec3(0.0f, 2.0f, 5.0f), 0.0f, 0.0f, 0.5f, "Spine", "Spine");
    animator.SkeletonTreeLocalToGlobal();
    animator.SkeletonTreeGlobalToDelta();
    animator.CopyToBoneMemory();
  };
  for (int i = 0; i < 3; ++i) {
    frame(true, 1);
    frame(false, 0);
  }
  const long before = kelo::bench::CppAllocations();
  for (int i = 0; i < 50; ++i) {
    frame(true, 1);
    frame(true, 0);
    frame(false, 0);
  }
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  EXPECT_EQ(animator.m_bs_anim_weights.size(), 3u);
  EXPECT_GT(f.Weight("HeadRotation_2"), 0.0f);
}

}  // namespace
}  // namespace Controller
