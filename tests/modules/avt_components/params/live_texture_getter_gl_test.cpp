// "update_tex_from_data" hands an item script the live texture of a sprite layer bound to the
// current scene, found by the handle the layer's item was bound under; the script draws it.
#include <nlohmann/json.hpp>

#include "core/gl/gl_api.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "support/gl_test.h"
#include "tests/modules/avt_components/controller/controller_gl_fixture.h"
#include "tests/modules/avt_components/scene/sprite_bundle_fixture.h"

namespace kelo::test {
namespace {

using LiveTextureGetter = ControllerGLTest;

std::string LiveKey(int handle) {
  return nlohmann::json({{"name", "update_tex_from_data"}, {"UUID", handle}}).dump();
}

TEST_F(LiveTextureGetter, TheScriptDrawsTheLayersLiveTexture) {
  const int sprite = CreateItem(Sprite9Bundle(kLiveGlobals));
  ASSERT_GE(sprite, 1);
  ASSERT_EQ(Bind(Scene()->handle, sprite), 1);
  const auto layer = Scene()->sprite_components.find(sprite);
  ASSERT_NE(layer, Scene()->sprite_components.end());
  ASSERT_TRUE(layer->second->GetLiveTex());
  // The layer's own UUID is not what finds it.
  layer->second->m_uuid = sprite + 1;

  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, " + nlohmann::json(LiveKey(sprite + 1)).dump() + ") === undefined")
                  .as_bool());
  TestFramebuffer fb(4, 4);
  fb.Bind();
  glViewport(0, 0, 4, 4);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  const DukValue width = Eval("var live = Vantelisk.ControllerGetParam(0, " + nlohmann::json(LiveKey(sprite)).dump() +
                              ");"
                              "Vantelisk.RenderScreenQuad('vec4 shader_main() { return texture2D(tex_live, "
                              "vec2(0.5)); }', {tex_live: live});"
                              "live.w");
  EXPECT_EQ(width.as_double(), 100.0);
  // The middle of the layer's image is grey, its corners coloured.
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {128, 128, 128, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(3, 3), {128, 128, 128, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The plain key asks about id 0: a layer whose UUID is 0 answers before the instance's
// animations.
TEST_F(LiveTextureGetter, AnimationProgressAsksSpriteLayersFirst) {
  const int sprite = CreateItem(Sprite9Bundle(kLiveGlobals));
  ASSERT_EQ(Bind(Scene()->handle, sprite), 1);
  auto& layer = *Scene()->sprite_components.at(sprite);
  layer.m_uuid = 0;
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'get_animation_progress')").as_double(),
            static_cast<double>(layer.GetAnimationProgress()));
  Scene()->instance_current.reset();
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, 'get_animation_progress') !== undefined").as_bool());
  layer.m_uuid = 5;
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, 'get_animation_progress') === undefined").as_bool());
}

}  // namespace
}  // namespace kelo::test
