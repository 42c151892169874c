// The full path on a 3.3 core-profile context: the sprite scene's frame draws its sprite, and a
// controller's frame its avatar on the scene's clear colour or over the camera image.
#include <gtest/gtest.h>

#include "core/api/kelo_settings_api.h"
#include "support/gl_test.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/core/frame/full_path_scene.h"

namespace kelo::test {
namespace {

// Each test makes its own scene item or avatar controller; the fixture only readies the library
// and the test clock, and undoes both.
class FullPathCore : public GLCoreTest, public AvatarBundles {
 protected:
  void SetUp() override {
    GLCoreTest::SetUp();
    SetUpLibraryOnThisContext();
    vkSetFrameClock(TestClock);
    // With the pause flag set, the first full-path frame reports a delta of 0, so the sprite's
    // curve starts at its beginning.
    vkSetRenderPauseState(true);
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    ReleaseLibraryGL();
    g_context.DestroyAllItems();
    Manager().Destroy();
    // Last, because GL objects can only be deleted while their context exists.
    GLCoreTest::TearDown();
  }
};

TEST_F(FullPathCore, SceneSpriteIsDrawn) {
  constexpr int w = 40, h = 30;
  const int scene = CreateSceneItem(SpriteScene(w, h));
  ASSERT_GT(scene, 0);
  const std::vector<uint8_t> input = Solid(w, h, {20, 40, 60, 255});
  int result = 0;
  g_test_now = 1'000'000;
  const std::vector<uint8_t> out = RenderFull(input, w, h, {scene}, 0x1F0, 1, &result);
  EXPECT_NE(result, 0);
  // At time 0 the sprite is centred on column w / 4 = 10 with its red first frame; column 38 lies
  // outside it and keeps the input colour.
  EXPECT_TRUE(ColorNear(PixelAt(out, w, w / 4, h / 2), {255, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(PixelAt(out, w, w - 2, h / 2), {20, 40, 60, 255}));
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPathCore, ControllerFrameDrawsTheAvatarOnTheScenesClearColourOrOverTheCamera) {
  constexpr int w = 40, h = 30;
  const int controller = MakeAvatar();
  ASSERT_GT(controller, 0);
  Scene()->gl_clear = true;
  Scene()->gl_clear_color = {0.2f, 0.4f, 0.6f, 1.f};
  Scene()->enable_render_camera = false;
  const std::vector<uint8_t> input = Gradient(w, h);
  g_test_now = 1'000'000;
  // The background is the clear colour times 255: 0.2, 0.4, 0.6 give 51, 102, 153.
  EXPECT_LE(MaxDifference(RenderFull(input, w, h, {controller}), WithAvatar(Solid(w, h, {51, 102, 153, 255}), w, h)),
            2);
  // gl_clear stays true, so this flag alone swaps the background for the input image.
  Scene()->enable_render_camera = true;
  g_test_now += 33'000;
  EXPECT_LE(MaxDifference(RenderFull(input, w, h, {controller}, 0x1F0, 2), WithAvatar(input, w, h)), 2);
  EXPECT_EQ(ItemLog(controller), "");
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
