// The full path on a 3.3 core-profile context: the sprite scene's frame draws its sprite.
#include <gtest/gtest.h>

#include "core/api/kelo_settings_api.h"
#include "support/gl_test.h"
#include "tests/core/frame/full_path_scene.h"

namespace kelo::test {
namespace {

class FullPathCore : public GLCoreTest {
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

}  // namespace
}  // namespace kelo::test
