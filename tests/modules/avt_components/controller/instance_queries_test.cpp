// The instance and camera-animation query exports: neutral answers for missing handles, the
// buffer contract, and answers only for the component kind asked about.
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

class InstanceQueriesTest : public ControllerTest {
 protected:
  void SetUp() override { ASSERT_GE(MakeController(), 1); }
  int instance() { return static_cast<int>(CurrentEntity()); }
  int scene() { return static_cast<int>(Scene()->handle); }
};

TEST_F(InstanceQueriesTest, MissingHandlesAnswerNeutrally) {
  const int no_instance = instance() + 1000;
  const int no_scene = scene() + 0x100;
  float out[4] = {7.0f, 7.0f, 7.0f, 7.0f};
  EXPECT_EQ(vkGetInstanceSkinColorIndex(no_instance), 0);
  EXPECT_EQ(vkGetInstanceAnimationFrameNumber(no_instance, 1), 0);
  EXPECT_EQ(vkGetInstanceAnimationProgress(no_instance, 1), 0.0f);
  EXPECT_EQ(vkGetInstanceAnimationTransitionProgress(no_instance, 1), 0.0f);
  EXPECT_EQ(vkGetInstanceFacepupOriginalValue(no_instance, "nose_up"), 0.0f);
  EXPECT_EQ(vkGetInstanceFacepupArray(no_instance, out, 4), 0);
  EXPECT_EQ(vkGetCameraAnimationFrameNumber(no_scene, 1), 0);
  EXPECT_EQ(vkGetCameraAnimationProgress(no_scene, 1), 0.0f);
  EXPECT_EQ(vkGetCameraAnimationTransitionProgress(no_scene), 0.0f);
  // A scene handle without the scene tag byte is no scene, even where an instance has that number.
  EXPECT_EQ(vkGetCameraAnimationTransitionProgress(scene() & ~0xFF), 0.0f);
  EXPECT_EQ(out[0], 7.0f);
  const int was = instance();
  Current()->state->targetHeadColorIndex = 2;
  Manager().Destroy();
  EXPECT_EQ(vkGetInstanceSkinColorIndex(was), 0);
}

TEST_F(InstanceQueriesTest, SkinColourIndexIsTheInstancesOwn) {
  Current()->state->targetHeadColorIndex = 3;
  EXPECT_EQ(vkGetInstanceSkinColorIndex(instance()), 3);
}

TEST_F(InstanceQueriesTest, FacepupArrayNeedsABufferWithRoom) {
  float out[2] = {7.0f, 7.0f};
  EXPECT_EQ(vkGetInstanceFacepupArray(instance(), nullptr, 2), 0);
  EXPECT_EQ(vkGetInstanceFacepupArray(instance(), out, 0), 0);
  EXPECT_EQ(vkGetInstanceFacepupArray(instance(), out, -1), 0);
  // No head: an empty answer, nothing written.
  EXPECT_EQ(vkGetInstanceFacepupArray(instance(), out, 2), 1);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(vkGetInstanceFacepupOriginalValue(instance(), nullptr), 0.0f);
  EXPECT_EQ(vkGetInstanceFacepupOriginalValue(instance(), "nose_up"), 0.0f);
}

TEST_F(InstanceQueriesTest, AnimationQueriesAnswerOnlyForAnimationBundles) {
  const int hair = MakeBundle("hair");
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  ASSERT_EQ(Registry().count(hair), 1u);
  EXPECT_EQ(vkGetInstanceAnimationFrameNumber(instance(), hair), 0);
  EXPECT_EQ(vkGetInstanceAnimationProgress(instance(), hair), 0.0f);
  EXPECT_EQ(vkGetCameraAnimationFrameNumber(scene(), hair), 0);
  // No camera cross-fade runs.
  EXPECT_EQ(vkGetCameraAnimationTransitionProgress(scene()), -1.0f);
}

}  // namespace
}  // namespace kelo::test
