// Item-scene sprites drawn by the context's sprite manager with their items' big textures.
#include <cstring>

#include "core/ecs/sprite_render_manager.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "support/gl_test.h"
#include "tests/core/scene_package.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// Two sprites side by side, a half screen apart: the left one shows big texture 0, the right
// one names index 1, past the end of a one-entry list.
constexpr const char* kScene = R"({"scene": [
  {"name": "left", "components": [
    {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, -0.5,0,0,1]},
    {"type": "sprite", "fps": 10, "sort_layer": 1, "order_layer": 0,
     "texture_frames": [{"v": [-100, -1000, 100, 1000], "vt": [0, 0, 1, 1], "bigtexidx": 0}]}]},
  {"name": "right", "components": [
    {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0.5,0,0,1]},
    {"type": "sprite", "fps": 10, "sort_layer": 1, "order_layer": 1,
     "texture_frames": [{"v": [-100, -1000, 100, 1000], "vt": [0, 0, 1, 1], "bigtexidx": 1}]}]}
]})";

std::shared_ptr<GLTexture> SolidGLTexture(Rgba colour) {
  std::shared_ptr<uint8_t> pixels(new uint8_t[16], std::default_delete<uint8_t[]>());
  for (int i = 0; i < 16; i += 4) std::memcpy(pixels.get() + i, colour.data(), 4);
  return std::make_shared<GLTexture>("solid", pixels, 2, 2, 0, 0, 0, 4);
}

class SceneSpriteTest : public GLTest {
 protected:
  void TearDown() override {
    g_context.DestroyAllItems();
    g_context.ReleaseGLResources();
    GLTest::TearDown();
  }
};

TEST_F(SceneSpriteTest, FramesAreDrawnWithTheirItemsBigTextures) {
  LoadGL();
  constexpr int kSize = 16;
  TestFramebuffer fb(kSize, kSize);
  fb.Bind();
  glViewport(0, 0, kSize, kSize);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);

  const int handle = ScenePackage().Set("scene.json", kScene).MakeItem();
  ASSERT_GT(handle, 0);
  g_context.ItemAt(handle)->m_big_textures = {SolidGLTexture({255, 0, 0, 255})};
  auto& sprites = *g_context.m_sprite_manager;
  sprites.setScreenSize(kSize, kSize);

  // Outside a render call the item's entities are not drawn.
  sprites.update(0.0f);
  sprites.DrawAll(0);
  EXPECT_TRUE(ColorNear(ReadPixel(4, 8), {0, 0, 0, 0}));

  const int list[] = {handle};
  g_context.ActivateBundles(1, list, ECS_STATE_BUNDLE);
  g_context.ActivateBundles(1, list, ECS_STATE_GAME_OBJECT);
  sprites.update(0.0f);
  sprites.DrawAll(0);
  EXPECT_TRUE(ColorNear(ReadPixel(4, 8), {255, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(12, 8), {0, 0, 0, 0}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  g_context.DeactivateBundles(1, list, ECS_STATE_BUNDLE);
}

}  // namespace
}  // namespace kelo::test
