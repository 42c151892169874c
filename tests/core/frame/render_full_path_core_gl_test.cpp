// The full path on a 3.3 core-profile context: the sprite scene's frame draws its sprite, and a
// controller's frame its scene's clear colour.
#include <gtest/gtest.h>

#include "core/api/kelo_settings_api.h"
#include "support/gl_test.h"
#include "tests/core/frame/full_path_scene.h"
#include "tests/core/frame/render_bundles.h"

namespace kelo::test {
namespace {

class FullPathCore : public GLCoreTest, public ControllerBundles {
 protected:
  void SetUp() override {
    GLCoreTest::SetUp();
    SetUpLibraryOnThisContext();
    vkSetFrameClock(TestClock);
    vkSetRenderPauseState(true);
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    ReleaseLibraryGL();
    Manager().Destroy();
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
  EXPECT_TRUE(ColorNear(PixelAt(out, w, w / 4, h / 2), {255, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(PixelAt(out, w, w - 2, h / 2), {20, 40, 60, 255}));
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPathCore, ControllerFrameDrawsOnTheScenesClearColour) {
  constexpr int w = 40, h = 30;
  const int controller = MakeItem(kRenderingController);
  ASSERT_GT(controller, 0);
  Scene()->gl_clear = true;
  Scene()->gl_clear_color = {0.2f, 0.4f, 0.6f, 1.f};
  Scene()->enable_render_camera = false;
  const std::vector<uint8_t> input = Solid(w, h, {20, 40, 60, 255});
  g_test_now = 1'000'000;
  EXPECT_TRUE(AllNear(RenderFull(input, w, h, {controller}), {51, 102, 153, 255}));
  EXPECT_EQ(ItemLog(controller), "");
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
