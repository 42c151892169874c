/*
 * Checks ResetAnimatorSystem through the C functions and through the registries behind them. A
 * reset logs one fixed warning, empties the controller, clip mixer and blend shape registries, and
 * restarts the handle count at 1 unless a bone memory is still alive. The registries are shared by
 * both tests, so the second one ends with a reset of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "animator/api/animator_registries.h"
#include "animator/base/uid.h"
#include "core/api/kelo_animator_api.h"
#include "tests/core/log_capture.h"

namespace {

constexpr const char* kWarning =
    "ResetAnimatorSystem !!! Clear All Data(animatorControllers|clipMixers|NodeTreesGroup|BlendShapeGroup|"
    "CameraGroup|DynamicBoneControllerGroup|UID::Reset)";

TEST(AnimatorResetApi, EmptiesTheRegistriesAndRestartsTheCount) {
  kelo::test::LogCapture log;
  const unsigned int controller = CreateAnimatorController();
  const unsigned int weights = CreateBlendShape(2);
  const unsigned int mixer = CreateClipMixer();
  ASSERT_NE(CreateBlendShapeAnimPairClipMixer(mixer, weights), 0u);
  ResetAnimatorSystem();
  EXPECT_TRUE(log.Has(kWarning));
  EXPECT_TRUE(animator::animatorControllers().empty());
  EXPECT_TRUE(animator::clipMixers().empty());
  EXPECT_TRUE(animator::BlendShapeGroup().empty());

  EXPECT_EQ(PrintAnimatorController(controller, 1), 0);
  EXPECT_TRUE(log.Has("(PrintAnimatorController) can not find animatorController UID=" + std::to_string(controller)));
  EXPECT_EQ(GetBlendShapeSize(weights), 0);
  EXPECT_EQ(CreateAnimatorController(), 1u);  // no bone memory is alive

  // On an empty system it only logs.
  ResetAnimatorSystem();
  log.Clear();
  ResetAnimatorSystem();
  EXPECT_TRUE(log.Has(kWarning));
  EXPECT_TRUE(animator::animatorControllers().empty());
}

TEST(AnimatorResetApi, BoneMemoriesSurviveAndKeepTheirUidsUnique) {
  // Uses up five handles first, so the memory's own is above 1. A count restarted at 1 would then
  // give a smaller handle and fail the comparison below.
  for (int i = 0; i < 5; ++i) CreateBlendShape(1);
  float* data = nullptr;
  unsigned int count = 0;
  const unsigned int memory = CreateBoneAnimationMemory(R"({"hip":{"index":0}})", &data, &count);
  ASSERT_NE(memory, 0u);
  ResetAnimatorSystem();
  EXPECT_EQ(animator::boneMemories().count(memory), 1u);
  const unsigned int next = CreateBlendShape(1);
  EXPECT_GT(next, memory);
  EXPECT_EQ(DeleteBoneAnimationMemory(memory), 1);
  // With the memory deleted nothing holds the count up, so this reset brings it back to 1.
  ResetAnimatorSystem();
  EXPECT_EQ(CreateBlendShape(1), 1u);
  ResetAnimatorSystem();
}

}  // namespace
