// The animator's per-frame calls (fades, layer weights, an external layer's feed, the skeleton
// passes and the copy into the bone memories) allocate nothing once warm.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/alloc_counter.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using T = ANIMATION_LAYER_TYPE;
using B = Constants::BlendingType;

// Runs one animator frame over and over and compares the allocation count before and after 100 of
// them. Set-up merges the bones once and adds three layers under the same hash. The frame lambda
// then zeroes the weights, feeds and fades the left gesture layer, and takes the skeleton tree
// from local to global to delta before the copy.
TEST(AnimatorWarmFrame, PerFrameCallsAllocateNothing) {
  AnimatorComponent animator;
  const std::string& bones = test::kRootSpineHead;
  const uint64_t hash = test::HashOf(bones);
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(hash, bones, 75));
  const auto normal = animator.AddAnimationLayer(T::Normal, 0, bones, hash, {}, 1.0f, B::Override, false);
  ASSERT_TRUE(normal);
  normal->clips[100000] = {"param_100000", "state_100000"};
  ASSERT_TRUE(animator.AddAnimationLayer(T::GestureLeft, 0, bones, hash, {}, 0.0f, B::Override, true));
  ASSERT_TRUE(animator.AddAnimationLayer(T::HeadRotation, 2, bones, hash, {0, 1, 1}, 0.0f, B::Additive, false));
  std::vector<float> pose(16 * 4, 0.0f);
  // Index m * 16 + d * 5 hits the diagonal of each 4 x 4 matrix (0, 5, 10, 15 in the first),
  // making all four identities.
  for (int m = 0; m < 4; ++m)
    for (int d = 0; d < 4; ++d) pose[size_t(m * 16 + d * 5)] = 1.0f;
  std::array<float, 16> global{};

  const auto frame = [&](float dt) {
    animator.ResetSkeletonTreeToLocalOrigin();
    for (const T type : {T::GestureLeft, T::GestureRight, T::HeadRotation, T::HumanProcessor})
      animator.SetAllAnimationLayerWeight(type, 0.0f);
    EXPECT_TRUE(animator.UpdateAnimationLayerBone(T::GestureLeft, 0, pose, 16));
    animator.UpdateTransitionSystemWeight(T::GestureLeft, dt, true);
    // Replaces the zero set at the top of the frame; it has to follow the fade step to carry this
    // frame's weight.
    animator.SetAllAnimationLayerWeight(T::GestureLeft, animator.GetTransitionSystemWeight(T::GestureLeft));
    animator.SetAnimationLayerWeight(T::HeadRotation, 2, 0.5f);
    animator.SetAnimationLayerWeight(100000, T::Normal, 1.0f);
    animator.SkeletonTreeLocalToGlobal();
    animator.SkeletonTreeGlobalToDelta();
    animator.CopyToBoneMemory();
    animator.GetBoneGlobalMatFromSkeletonTree("Head", global.data());
  };
  // Two uncounted frames, the first with a zero step, do the first-use allocations before the
  // baseline is read.
  frame(0.0f);
  frame(0.033f);
  const long before = kelo::bench::CppAllocations();
  for (int i = 0; i < 100; ++i) frame(0.033f);
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  // After 101 steps of 0.033, about 3.3 in all, the fade must have ended at exactly 1.
  EXPECT_EQ(animator.GetTransitionSystemWeight(T::GestureLeft), 1.0f);
}

}  // namespace
}  // namespace Controller
