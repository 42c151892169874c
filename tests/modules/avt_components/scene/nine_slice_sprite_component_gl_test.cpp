// Nine-slice layers drawn on the 3.3 compatibility and core contexts, as the scene render will
// draw them: a sprite bundle bound to the controller's scene, the controller bundle's nine-slice
// shaders in the shared renderer, the scene's settings, and pixels read back.
#include "modules/avt_components/scene/nine_slice_sprite_component.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/scene/background_renderer.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"
#include "tests/modules/avt_components/scene/sprite_bundle_fixture.h"

namespace kelo::test {
namespace {

using Controller::ControllerManager;
using Controller::GLReleasable;
using Controller::MakeGLReleasable;
using Controller::SceneParams;
using Controller::Sprite9Component;
using Controller::Sprite9Renderer;

// The frame matches the target's size, so a border of 20 texture pixels covers exactly 20 target
// columns and the probes can sit on the cell edges.
constexpr int kW = 200, kH = 100;
// Black is also what Draw clears to, so a black probe means that the layer put no colour there.
const Rgba kBlack{0, 0, 0, 255};
const Rgba kMagenta{255, 0, 255, 255};

using Probes = std::vector<std::pair<std::array<int, 2>, Texel>>;

// Owns one controller with its scene and one offscreen target. A test binds a bundle with Bound,
// draws it with Draw and reads the pixels with Shows, which relies on the target still being
// bound.
template <class Base>
class NineSliceDraw : public SceneGLFixture<Base> {
 protected:
  // Runs once for each context type, before the first SetUp of that suite.
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    // The resolution lives in the global context, so the old value is kept and put back by
    // TearDown for the tests that follow.
    resolution = g_context.m_output_resolution;
    g_context.m_output_resolution = {kW, kH};
    PackageEntries controller = Sprite9ControllerShaders();
    controller["script.js"] = kControllerScript;
    // The controller item has to exist first: the global parameters, the nine-slice shader sources
    // and the current scene are all read from the manager after this.
    ASSERT_GE(CreateItem(controller), 1);
    ASSERT_TRUE(Manager().m_global_params);
    // The render's first frame with sprite layers makes the renderer this way.
    auto& global = *Manager().m_global_params;
    global.sprite9_renderer = MakeGLReleasable<Sprite9Renderer>(global.sprite9_vs, global.sprite9_fs);
    scene = Manager().m_current_scene;
    target = std::make_unique<TestFramebuffer>(kW, kH);
  }
  // The fixture lets go of its target and scene first, so it holds no reference when the items and
  // the manager are destroyed. The base fixture goes last, after everything that uses GL.
  void TearDown() override {
    target.reset();
    scene.reset();
    g_context.DestroyAllItems();
    Manager().Destroy();
    g_context.m_output_resolution = resolution;
    // The backend is a single shared object, so a raster state left by one test would otherwise be
    // seen by the next.
    GLBackend::getInstance().rasterState = {};
    SceneGLFixture<Base>::TearDown();
  }

  static ControllerManager& Manager() { return ControllerManager::GetInstance(); }
  Sprite9Renderer* Renderer() const { return Manager().m_global_params->sprite9_renderer.get(); }

  // Returns null when the bundle can't be made or bound, or when the component is of another type,
  // so each caller asserts on the result. The handle stays in the fixture for the scene calls that
  // need it.
  std::shared_ptr<Sprite9Component> Bound(const std::string& globals) {
    handle = CreateItem(Sprite9Bundle(globals));
    if (handle < 1 || vkBindItemsToScene(static_cast<int>(scene->handle), &handle, 1) != 1) return nullptr;
    return std::dynamic_pointer_cast<Sprite9Component>(scene->sprite_components.at(handle));
  }
  // One frame's draw of the layer over a black target.
  void Draw(Sprite9Component& layer) {
    // The target is bound before the clear, since both the clear and the later read-back act on
    // the bound framebuffer.
    target->Bind();
    ClearColor(0, 0, 0, 1);
    layer.Render(scene.get(), Renderer(), 1.0 / 60);
  }
  ::testing::AssertionResult Shows(const Probes& probes) const {
    for (const auto& [xy, colour] : probes) {
      const Rgba got = ReadPixel(xy[0], xy[1]);
      // The match is exact, so a probe has to sit inside a flat area of colour and not on a
      // blended edge.
      if (got != colour)
        return ::testing::AssertionFailure() << "pixel " << xy[0] << ", " << xy[1] << " is " << int(got[0]) << " "
                                             << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
    }
    return ::testing::AssertionSuccess();
  }

  std::array<int, 2> resolution{};
  std::shared_ptr<SceneParams> scene;
  std::unique_ptr<TestFramebuffer> target;
  int handle = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(NineSliceDraw, Contexts);

const CornerColours& C = kLiveCorners;

TYPED_TEST(NineSliceDraw, TheFixtureBundleKeepsItsCornerColours) {
  auto layer = this->Bound(R"({"tex_live": "live.png", "src_slice": [20, 20, 10, 10]})");
  ASSERT_TRUE(layer);
  this->Draw(*layer);
  // Read-back rows are bottom first: the image's top corners are at y 90 to 99.
  EXPECT_TRUE(this->Shows({{{0, 99}, C.top_left},
                           {{19, 90}, C.top_left},
                           {{20, 89}, C.inside},
                           {{199, 99}, C.top_right},
                           {{180, 90}, C.top_right},
                           {{0, 0}, C.bottom_left},
                           {{19, 9}, C.bottom_left},
                           {{199, 0}, C.bottom_right},
                           {{180, 9}, C.bottom_right},
                           {{100, 50}, C.inside},
                           {{10, 50}, C.inside},
                           {{100, 5}, C.inside}}));
  // Geometry and material are made by the first draw, not by binding the bundle.
  EXPECT_NE(layer->m_vbo, 0u);
  EXPECT_NE(layer->m_vao, 0u);
  ASSERT_TRUE(layer->m_material);
  EXPECT_EQ(layer->m_material->m_blend_mode, 1);

  // Half the frame, a quarter in: the corners keep their 20 x 10 pixels.
  ASSERT_TRUE(this->scene->SetSprite9AllParams(this->handle, 20, 20, 10, 10, 0.5f, 0.5f, 0.25f, 0.25f, 0));
  // New parameters drop the geometry at once, and the next draw builds it from the new values.
  EXPECT_EQ(layer->m_vbo, 0u);
  this->Draw(*layer);
  // A size of 0.5 at an offset of 0.25 covers x 50 to 149 and y 25 to 74. The top left corner
  // keeps its 20 by 10 pixels, so it ends at x 69 and y 65, and the probe at 70, 64 is already
  // inside.
  EXPECT_TRUE(this->Shows({{{50, 74}, C.top_left},
                           {{69, 65}, C.top_left},
                           {{70, 64}, C.inside},
                           {{149, 74}, C.top_right},
                           {{130, 65}, C.top_right},
                           {{50, 25}, C.bottom_left},
                           {{149, 25}, C.bottom_right},
                           {{100, 50}, C.inside},
                           {{49, 50}, kBlack},
                           {{150, 50}, kBlack},
                           {{100, 24}, kBlack},
                           {{100, 75}, kBlack}}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(NineSliceDraw, TheLayerDrawsTheLiveTextureTheHostGave) {
  auto layer = this->Bound("{}");
  ASSERT_TRUE(layer);
  // No image yet: nothing is drawn and no geometry is made.
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, kBlack}}));
  // With no texture size there is nothing to divide the borders by, so the draw leaves both names
  // at 0.
  EXPECT_EQ(layer->m_vbo, 0u);
  EXPECT_EQ(layer->m_vao, 0u);

  // Sixteen texels make one 4 by 4 image.
  const std::vector<uint8_t> red = Texels(16, {255, 0, 0, 255}), blue = Texels(16, {0, 0, 255, 255});
  ASSERT_TRUE(this->scene->UpdateSprite9Texture(this->handle, red.data(), 4, 4));
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{0, 0}, {255, 0, 0, 255}}, {{199, 99}, {255, 0, 0, 255}}}));
  // The texture and buffer names are kept to tell an update in place from a replacement.
  const uint32_t name = layer->m_live_tex->tex;
  const uint32_t vbo = layer->m_vbo;
  ASSERT_NE(name, 0u);

  {
    LogCapture log;
    ASSERT_TRUE(this->scene->UpdateSprite9Texture(this->handle, blue.data(), 4, 4));
    EXPECT_TRUE(log.Has("UpdateSprite9Texture: update tex!"));
  }
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, {0, 0, 255, 255}}}));
  // An image of the same size goes into the existing texture, so the GL name stays.
  EXPECT_EQ(layer->m_live_tex->tex, name);
  // The geometry was built for the old size and stays until the parameters are read again.
  ASSERT_TRUE(this->scene->UpdateSprite9Texture(this->handle, Texels(64, {0, 255, 0, 255}).data(), 8, 8));
  // The green texels were a temporary that is gone by now, so the update has to take its own copy
  // of the pixels, or upload them, before it returns.
  this->Draw(*layer);
  EXPECT_EQ(layer->m_vbo, vbo);
  EXPECT_TRUE(this->Shows({{{100, 50}, {0, 255, 0, 255}}}));
  ASSERT_TRUE(this->scene->SetSprite9AllParams(this->handle, 0, 0, 0, 0, 0.5f, 1.0f, 0.5f, 0.0f, 0));
  // Setting the parameters queues the old buffer for deletion; it isn't deleted on the spot.
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, vbo));
  EXPECT_EQ(layer->m_live_tex->getWidth(), 8);
  this->Draw(*layer);
  // Half the width at an offset of 0.5 starts at column 100, so column 99 stays black.
  EXPECT_TRUE(this->Shows({{{99, 50}, kBlack}, {{100, 50}, {0, 255, 0, 255}}}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(NineSliceDraw, TheHostsExportsPlaceAndFeedTheLayer) {
  auto layer = this->Bound("{}");
  ASSERT_TRUE(layer);
  // Both are read from the fixture once, as the plain ints the exports take. The local scene hides
  // the fixture's member, which is why later uses write this->scene.
  const int scene = static_cast<int>(this->scene->handle), bundle = this->handle;
  // The slices go in as left, right, top and bottom, followed by size, offset and the layer's
  // place. A place of 2 is stored as a foreground flag of 1.
  EXPECT_EQ(vkSetSprite9Params(scene, bundle, 1, 2, 3, 4, 0.5f, 1.0f, 0.5f, 0.0f, 2), 1);
  EXPECT_EQ(layer->m_params.at("src_slice"), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(layer->m_params.at("is_foreground"), std::vector<float>{1.0f});
  // Back to no borders and the whole frame, so that the centre probe below lies on the image.
  EXPECT_EQ(vkSetSprite9Params(scene, bundle, 0, 0, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0), 1);

  const std::vector<uint8_t> red = Texels(16, {255, 0, 0, 255}), blue = Texels(16, {0, 0, 255, 255});
  void* pixels = const_cast<uint8_t*>(red.data());
  ASSERT_EQ(vkUpdateSprite9Texture(scene, bundle, pixels, 4, 4), 1);
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, {255, 0, 0, 255}}}));
  // Holding the texture keeps it alive, so its address can't be reused and the pointer comparisons
  // below stay meaningful.
  const std::shared_ptr<GLTexture> made = layer->m_live_tex;
  const uint32_t name = made->tex;
  ASSERT_NE(name, 0u);
  {
    LogCapture log;
    ASSERT_EQ(vkUpdateSprite9Texture(scene, bundle, const_cast<uint8_t*>(blue.data()), 4, 4), 1);
    EXPECT_TRUE(log.Has("UpdateSprite9Texture: update tex!"));
  }
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, {0, 0, 255, 255}}}));
  EXPECT_EQ(layer->m_live_tex, made);
  EXPECT_EQ(made->tex, name);

  // Refused: no pixels, no size, a side beyond what GL takes, no such layer or scene; the live
  // texture stays.
  int max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  // Each row breaks one argument and keeps the others valid. The size limit comes from the driver,
  // so max + 1 is the first width beyond it. The refusal has to come before any pixel is read,
  // because the buffer holds only 16 texels.
  const struct {
    const char* what;
    int scene, bundle;
    void* pixels;
    int width, height;
  } kRefused[] = {
      {"null pixels", scene, bundle, nullptr, 4, 4},  {"width 0", scene, bundle, pixels, 0, 4},
      {"height 0", scene, bundle, pixels, 4, 0},      {"negative width", scene, bundle, pixels, -4, 4},
      {"beyond GL", scene, bundle, pixels, max + 1, 1}, {"no layer", scene, bundle + 1000, pixels, 4, 4},
      {"no scene", scene + 256, bundle, pixels, 4, 4},
  };
  for (const auto& c : kRefused) {
    // Both exports must refuse the same input.
    EXPECT_EQ(vkUpdateSprite9Texture(c.scene, c.bundle, c.pixels, c.width, c.height), 0) << c.what;
    EXPECT_EQ(vkUpdateBackgroundTexture(c.scene, c.bundle, c.pixels, c.width, c.height), 0) << c.what;
  }
  EXPECT_EQ(layer->m_live_tex, made);
  // A refused call must not mark the texture for another upload either.
  EXPECT_FALSE(made->dirty);

  // Another size replaces the texture, named for the export that made it.
  ASSERT_EQ(vkUpdateBackgroundTexture(scene, bundle, const_cast<uint8_t*>(Texels(64, {0, 255, 0, 255}).data()), 8, 8), 1);
  // A texture of another size is a new object, unlike the 4 by 4 update above, which kept the old
  // one.
  EXPECT_NE(layer->m_live_tex, made);
  EXPECT_EQ(layer->m_live_tex->name, "background_live");
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, {0, 255, 0, 255}}}));

  EXPECT_EQ(vkSetSprite9Params(scene + 256, bundle, 0, 0, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0), 0);
  EXPECT_EQ(vkSetSprite9Params(scene, bundle + 1000, 0, 0, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0), 0);
  // A scene without lights still has its light animation reset.
  EXPECT_EQ(vkResetLightAnimation(scene), 1);
  EXPECT_EQ(vkResetLightAnimation(scene + 256), 0);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(NineSliceDraw, AMaskLayerTellsTheProgramAndWritesNoColourThroughTheMaskPass) {
  auto layer = this->Bound(kLiveGlobals);
  ASSERT_TRUE(layer);
  ASSERT_TRUE(this->scene->SetSpriteUsage(this->handle, 1));
  // Usage 1 turns the layer into a mask, and the fixture's shader answers that flag with magenta
  // over the whole sprite.
  ASSERT_TRUE(layer->m_mask);
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, kMagenta}, {{0, 0}, kMagenta}}));

  this->target->Bind();
  ClearColor(0, 0, 0, 1);
  // The mask pass runs the same layer with colour writes off, so the target keeps its clear
  // colour.
  layer->RenderThisMask(this->scene.get(), this->Renderer(), 0.0);
  EXPECT_TRUE(this->Shows({{{100, 50}, kBlack}}));

  // Clearing the flag brings the image back. It also shows that the mask pass turned colour writes
  // on again, as this draw would otherwise stay black.
  ASSERT_TRUE(this->scene->SetBackgroundParams(this->handle, "is_mask", {0.0f}));
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, C.inside}}));
}

TYPED_TEST(NineSliceDraw, GLReleaseGivesTheLayersObjectsBackAndTheNextDrawRemakesThem) {
  auto layer = this->Bound(kLiveGlobals);
  ASSERT_TRUE(layer);
  this->Draw(*layer);
  // The names are saved first, since the release resets them to 0 in the layer.
  const uint32_t vbo = layer->m_vbo, vao = layer->m_vao, texture = layer->m_live_tex->tex;
  ASSERT_NE(texture, 0u);

  LogCapture log;
  GLReleasable::ReleaseAllGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources"));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, vbo));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_vao, vao));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_texture_obj, texture));
  EXPECT_EQ(layer->m_vbo, 0u);
  EXPECT_EQ(layer->m_vao, 0u);
  EXPECT_EQ(layer->m_material, nullptr);
  // The texture object outlives its GL name and is uploaded again by the next draw.
  EXPECT_EQ(layer->m_live_tex->tex, 0u);
  // A release takes GL objects only; the layer itself stays bound to its scene.
  ASSERT_EQ(this->scene->sprite_components.at(this->handle), layer);
  // Deleting the queued names now means that the next draw can't succeed by using the old objects.
  g_context.DeletePendingGLObjects();

  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{0, 0}, C.bottom_left}, {{100, 50}, C.inside}}));
  EXPECT_EQ(GLErrorNow(), 0u);

  // Dropping the layer gives its geometry to the deletion lists too.
  const uint32_t again = layer->m_vbo;
  // The scene's map and the local pointer both own the layer, so both have to let go before it is
  // destroyed.
  this->scene->sprite_components.clear();
  layer.reset();
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, again));
}

TYPED_TEST(NineSliceDraw, NothingIsDrawnWithoutSceneRendererOrFrameSize) {
  auto layer = this->Bound(kLiveGlobals);
  ASSERT_TRUE(layer);
  auto background = MakeGLReleasable<Controller::BackgroundRenderer>("", "", "", "", "");
  // Render accepts the background renderer's pointer as well, so the wrong kind has to be noticed
  // at run time and leave the layer untouched, just as null does.
  const std::pair<const char*, std::function<void()>> draws[] = {
      {"no scene", [&] { layer->Render(nullptr, this->Renderer(), 0.0); }},
      {"no renderer", [&] { layer->Render(this->scene.get(), nullptr, 0.0); }},
      {"a background renderer", [&] { layer->Render(this->scene.get(), background.get(), 0.0); }},
  };
  for (const auto& [what, draw] : draws) {
    SCOPED_TRACE(what);
    this->target->Bind();
    ClearColor(0, 0, 0, 1);
    draw();
    EXPECT_TRUE(this->Shows({{{100, 50}, kBlack}}));
    // The early return comes before geometry and material are made, so a refused draw leaves
    // nothing behind in the layer.
    EXPECT_EQ(layer->m_vbo, 0u);
    EXPECT_EQ(layer->m_material, nullptr);
  }

  // Before the frame has a size there is no geometry to draw, and nothing is drawn from none.
  g_context.m_output_resolution = {0, 0};
  // Both sizes are zeroed, so neither can supply a frame size.
  g_context.m_output_image_size = {0, 0};
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, kBlack}}));
  EXPECT_EQ(layer->m_vao, 0u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(NineSliceDraw, CullingIsOnAfterADrawAndTheStateCacheAgrees) {
  auto layer = this->Bound(kLiveGlobals);
  ASSERT_TRUE(layer);
  GLBackend& backend = GLBackend::getInstance();
  // Culling is switched off in the cache and pushed to GL, so finding it on afterwards is the
  // draw's doing.
  backend.rasterState.cullMode = 0;
  backend.SetRasterStateSlow();
  this->Draw(*layer);
  EXPECT_TRUE(this->Shows({{{100, 50}, C.inside}}));
  // GL's own state is read next to the cached value. If the two disagreed, a later state change
  // could be skipped as already made. Cull mode 2 goes with GL_BACK and is also what a new
  // material starts with.
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_EQ(backend.rasterState.cullMode, 2);
}

}  // namespace
}  // namespace kelo::test
