// Backgrounds drawn on the 3.3 compatibility and core contexts as the scene render will draw
// them: bundles bound to the controller's scene, the controller bundle's fixture background
// shaders in the shared renderer, the scene's settings, and pixels read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/background_renderer.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/background_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::BackgroundComponent;
using Controller::BackgroundRenderer;
using Controller::ControllerManager;
using Controller::GLReleasable;
using Controller::MakeGLReleasable;
using Controller::SceneParams;

// Each test binds or builds a background, draws one frame into a small offscreen target and
// compares pixels, material uniforms or GL state with exact expectations. The fixture loads the
// controller package first, then puts a background renderer in the global parameters and sizes the
// scene; Bound turns in-memory files into a component, and Draw clears the target and renders that
// component alone. Controller, scene and GL backend state are shared singletons, so teardown
// empties them before the next test. The fixture shaders give each program or missing input a
// distinct colour, which lets a single pixel tell which path ran.
constexpr int kW = 64, kH = 32;
// ReadPixel results are compared on all four channels, so alpha 255 here also asserts that the
// destination alpha survived the draw.
const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};

// Holds the scene, the offscreen target and the handle of the last bound item for one test. The
// base is a template parameter, so the tests reach these members through this->.
template <class Base>
class BackgroundDraw : public SceneGLFixture<Base> {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    // The shaders and the script travel in one controller item. It must be created before the
    // global parameters are read, since the renderer below is built from the shader sources found
    // there.
    PackageEntries controller = BackgroundControllerShaders();
    controller["script.js"] = kControllerScript;
    ASSERT_GE(CreateItem(controller), 1);
    ASSERT_TRUE(Manager().m_global_params);
    // The render's first frame with backgrounds makes the renderer this way.
    auto& g = *Manager().m_global_params;
    g.background_renderer = MakeGLReleasable<BackgroundRenderer>(g.background_vs, g.background_fs, g.background3d_vs,
                                                                 g.background3d_fs, g.background_animation_fs);
    scene = Manager().m_current_scene;
    // Frame and input sizes are set by hand to match the target, because no main loop runs here to
    // supply them. The crop test later overrides the frame size alone.
    scene->frame_width = scene->input_width = kW;
    scene->frame_height = scene->input_height = kH;
    target = std::make_unique<TestFramebuffer>(kW, kH);
  }
  // The target and the scene reference go first, while the context and manager still exist, and
  // the base fixture is torn down last. The raster state is reset because the backend is a
  // singleton and would carry a cull mode set by one test into the next.
  void TearDown() override {
    target.reset();
    scene.reset();
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLBackend::getInstance().rasterState = {};
    SceneGLFixture<Base>::TearDown();
  }

  static ControllerManager& Manager() { return ControllerManager::GetInstance(); }
  // Looks the renderer up in its slot on each call, so a test sees the slot's present content even
  // after a GL release.
  BackgroundRenderer* Renderer() const { return Manager().m_global_params->background_renderer.get(); }

  // Creates the bundle, binds it to the scene and returns its component, or nullptr if creation or
  // binding fails or the component is of another type. The handle stays in the fixture for later
  // API calls and is overwritten by the next call. Earlier items stay bound, which does no harm
  // since Draw renders only the component it is given.
  std::shared_ptr<BackgroundComponent> Bound(const std::string& globals, const PackageEntries& files) {
    handle = CreateItem(BackgroundBundle(globals, files));
    if (handle < 1 || vkBindItemsToScene(static_cast<int>(scene->handle), &handle, 1) != 1) return nullptr;
    return std::dynamic_pointer_cast<BackgroundComponent>(scene->sprite_components.at(handle));
  }
  // One frame's draw over a black target with the frame renderer's alpha blending.
  void Draw(BackgroundComponent& bg, double step = 1.0 / 30) {
    // Clearing to opaque black on every call makes a black pixel mean that nothing was drawn
    // there, even when an earlier draw had filled the target.
    target->Bind();
    ClearColor(0, 0, 0, 1);
    BlendState blend;
    blend.targets[0].blendEnable = 1;
    Controller::PushBlendState(blend);
    bg.Render(scene.get(), Renderer(), step);
  }
  // Reads the value last stored in the material, not one queried from GL. The material is made by
  // a draw, so call this only after one; a name that was never set throws.
  glm::vec4 Uniform(const BackgroundComponent& bg, const std::string& name) const {
    return bg.material->m_vec4_params.at(name);
  }

  std::shared_ptr<SceneParams> scene;
  std::unique_ptr<TestFramebuffer> target;
  int handle = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Every test below runs once for each of the two context types.
TYPED_TEST_SUITE(BackgroundDraw, Contexts);

TYPED_TEST(BackgroundDraw, AFlatImageFillsTheTargetAndPostProcessingPicksItsProgram) {
  auto bg = this->Bound(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}});
  ASSERT_TRUE(bg);
  this->Draw(*bg);
  // Two opposite corners and the centre together show that the quad reaches the edges of the
  // frame.
  for (auto [x, y] : {std::pair{0, 0}, {kW - 1, kH - 1}, {kW / 2, kH / 2}}) EXPECT_EQ(ReadPixel(x, y), kRed);
  EXPECT_EQ(bg->material->m_blend_mode, 1);
  EXPECT_NE(this->Renderer()->programs.at("default")->program, 0u);
  // The post-processing entry exists in the map but has no GL program yet: it is built only when a
  // draw first needs it.
  EXPECT_EQ(this->Renderer()->programs.at("USE_POSTPROCESSING")->program, 0u);

  const std::pair<const char*, std::function<void(SceneParams&, bool)>> switches[] = {
      {"bloom", [](SceneParams& s, bool on) { s.enable_bloom = on ? 1 : 0; }},
      {"hdr", [](SceneParams& s, bool on) { s.enable_hdr = on; }},
  };
  // Each switch is turned off again before the next, so bloom and hdr are each shown to select the
  // green program alone, and the red draw shows that the choice is made afresh per frame.
  for (const auto& [what, set] : switches) {
    SCOPED_TRACE(what);
    set(*this->scene, true);
    this->Draw(*bg);
    EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kGreen);
    set(*this->scene, false);
    this->Draw(*bg);
    EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundDraw, TheLiveQuadCoversOnlyItsRectangleOverTheMainImage) {
  const PackageEntries images{{"bg.png", SolidImage(4, 4, kRedImage)}, {"live.png", SolidImage(2, 2, kBlueImage)}};
  const int scene = static_cast<int>(this->scene->handle);
  // The first bundle has no main image, so the area left of the live quad stays black; the second
  // shows red there.
  for (const char* globals : {R"({"tex_live": "live.png"})", R"({"tex_bg": "bg.png", "tex_live": "live.png"})"}) {
    SCOPED_TRACE(globals);
    auto bg = this->Bound(globals, images);
    ASSERT_TRUE(bg);
    // Half the width, moved a quarter of the frame to the right: the right half.
    ASSERT_EQ(vkSetBackgroundParams(scene, this->handle, 0.5f, 1.0f, 0.25f, 0.0f, 0, 0), 1);
    this->Draw(*bg);
    // Columns 31 and 32 lie on either side of the quad's left edge: a scale of 0.5 around a centre
    // at clip 0.5 spans clip 0 to 1, which is columns 32 to 63 of 64.
    EXPECT_EQ(ReadPixel(kW / 2 - 1, kH / 2), bg->main_tex ? kRed : kBlack);
    EXPECT_EQ(ReadPixel(0, 0), bg->main_tex ? kRed : kBlack);
    EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlue);
    EXPECT_EQ(ReadPixel(kW - 1, kH - 1), kBlue);
    // The main image's quad is the whole frame whatever the live quad's placement.
    if (bg->main_tex) {
      // The live quad is drawn last, so the material holds its values. The offset is in clip
      // units, where the frame is 2 wide, so the 0.25 passed in becomes 0.5.
      EXPECT_EQ(this->Uniform(*bg, "size"), glm::vec4(0.5f, 1.0f, 0.0f, 0.0f));
      EXPECT_EQ(this->Uniform(*bg, "offset"), glm::vec4(0.5f, 0.0f, 0.0f, 0.0f));
    }
  }
  // Neither image: nothing drawn, the blend factors untouched.
  auto none = this->Bound("{}", {});
  // A bundle with no image at all still binds and yields a component.
  ASSERT_TRUE(none);
  none->SetZeroAlpha(true);
  this->Draw(*none);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlack);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundDraw, ZeroAlphaWritesNoDestinationAlphaAndGivesTheBlendFactorsBack) {
  auto bg = this->Bound(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}});
  ASSERT_TRUE(bg);
  auto factors = [] {
    std::array<GLint, 4> f{};
    glGetIntegerv(GL_BLEND_SRC_RGB, &f[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &f[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &f[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &f[3]);
    return f;
  };
  this->Draw(*bg);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  const auto before = factors();
  bg->SetZeroAlpha(true);
  this->Draw(*bg);
  // Both the image and the cleared target have alpha 1, so reading 0 means neither contributed to
  // the alpha, while the colour is blended as before.
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), (Rgba{255, 0, 0, 0}));
  // Draw pushes its blend state before Render runs, so a difference here could only come from
  // Render leaving its own factors behind.
  EXPECT_EQ(factors(), before);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundDraw, CullingIsOnAfterAFlatDrawAndACubeLeavesItAlone) {
  auto bg = this->Bound(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}});
  ASSERT_TRUE(bg);
  GLBackend& backend = GLBackend::getInstance();
  // Setting the field alone does not reach GL; SetRasterStateSlow applies it, so that glIsEnabled
  // below reports a change made by the draw.
  backend.rasterState.cullMode = 0;
  backend.SetRasterStateSlow();
  this->Draw(*bg);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(backend.rasterState.cullMode, 2);

  // A cube without its texture draws nothing and leaves culling as it is, the material made.
  backend.rasterState.cullMode = 0;
  // The flat draw switched culling on, so it has to be switched off again for the cube's check to
  // mean anything.
  backend.SetRasterStateSlow();
  auto cube = this->Bound(R"({"is_3Dbg": 1.0})", {});
  ASSERT_TRUE(cube);
  ASSERT_TRUE(cube->is_3Dbg);
  this->Draw(*cube);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlack);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(cube->material);
  // With its texture, the box's front face over the middle of the frame.
  cube->main_tex = bg->main_tex;
  // With unit size the box covers the centre but not the corner at (2, 2), unlike a flat
  // background, which would fill both.
  cube->bg_size = glm::vec3(1.0f);
  this->Draw(*cube);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  EXPECT_EQ(ReadPixel(2, 2), kBlack);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundDraw, NothingIsDrawnWithoutSceneOrWithAnotherRenderer) {
  auto bg = this->Bound(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}});
  ASSERT_TRUE(bg);
  // Empty shader sources are enough, since only the renderer's type matters here.
  auto nine = MakeGLReleasable<Controller::Sprite9Renderer>("", "");
  const std::pair<const char*, std::function<void()>> draws[] = {
      {"no scene", [&] { bg->Render(nullptr, this->Renderer(), 0.0); }},
      {"no renderer", [&] { bg->Render(this->scene.get(), nullptr, 0.0); }},
      {"a nine-slice renderer", [&] { bg->Render(this->scene.get(), nine.get(), 0.0); }},
  };
  for (const auto& [what, draw] : draws) {
    SCOPED_TRACE(what);
    this->target->Bind();
    ClearColor(0, 0, 0, 1);
    draw();
    EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlack);
    // The component has not been drawn before, so a null material shows that Render returned
    // before creating one.
    EXPECT_EQ(bg->material, nullptr);
  }
}

TYPED_TEST(BackgroundDraw, TheCropFitsTheImageToTheFrameAspect) {
  struct Case {
    float W, H;
    int w, h;
    bool on;
    glm::vec4 crop;
  };
  // The crop is scale in xy and offset in zw. A square image in a 720x1280 frame keeps 720/1280 =
  // 0.5625 of its width, centred by (1 - 0.5625) / 2 = 0.21875; a landscape frame crops the height
  // likewise. Equal aspects, the option switched off or a zero-sized frame leave the whole image.
  const Case cases[] = {
      {720, 1280, 16, 16, true, {0.5625f, 1.0f, 0.21875f, 0.0f}},
      {1280, 720, 10, 10, true, {1.0f, 0.5625f, 0.0f, 0.21875f}},
      {1280, 720, 16, 9, true, {1.0f, 1.0f, 0.0f, 0.0f}},
      {720, 1280, 16, 16, false, {1.0f, 1.0f, 0.0f, 0.0f}},
      // Before the first main loop the frame has no size.
      {0, 0, 16, 16, true, {1.0f, 1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    auto bg = this->Bound(c.on ? R"({"tex_bg": "bg.png", "scale_to_screen_aspect": 1.0})" : R"({"tex_bg": "bg.png"})",
                          {{"bg.png", SolidImage(c.w, c.h, kRedImage)}});
    ASSERT_TRUE(bg);
    // The size is changed after binding, so the crop must be worked out at draw time. The target
    // keeps its 64x32 pixels; only the uniform is checked.
    this->scene->frame_width = c.W;
    this->scene->frame_height = c.H;
    this->Draw(*bg);
    const glm::vec4 got = this->Uniform(*bg, "uv_transform");
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.crop[i]) << c.W << "x" << c.H << " " << c.w << "x" << c.h;
  }
}

TYPED_TEST(BackgroundDraw, AMeshPackageImageDrawsAndRecoloursWithItsInstance) {
  // With empty globals the bundle gets no globals.json, and the item is not bound to the scene:
  // the background is built directly from the package's files.
  const int item = CreateItem(BackgroundBundle(
      "", {{"bg.png", SolidImage(4, 4, kRedImage)}, {"mask.png", SolidImage(2, 2, kBlueImage)}}));
  ASSERT_GE(item, 1);
  auto bg = Controller::MakePackageBackground(g_context.ItemAt(item).get(), "bg.png", false, true, "",
                                              glm::vec3(1.0f));
  ASSERT_TRUE(bg);
  // No mask of its own and no shared "white": the renderer's white leaves the image as it is.
  ASSERT_EQ(this->scene->share_textures.count("white"), 0u);
  auto& state = *this->scene->instance_current->state;
  state.head_color_overridden = true;
  state.targetHeadColor = glm::vec3(0.8f, 0.6f, 0.4f);
  this->Draw(*bg);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  EXPECT_EQ(this->Uniform(*bg, "enable_change_color"), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  const glm::vec4 hsvi = this->Uniform(*bg, "change_color_hsvi");
  // The textbook conversion of (0.8, 0.6, 0.4) gives hue 0.08333, saturation 0.5 and value 0.8.
  // The expected hue and saturation are slightly lower, and the 1e-4 tolerance is tight enough to
  // tell them from the textbook figures.
  EXPECT_NEAR(hsvi.x, 0.08317f, 1e-4f);
  EXPECT_NEAR(hsvi.y, 0.49902f, 1e-4f);
  EXPECT_NEAR(hsvi.z, 0.8f, 1e-5f);
  EXPECT_EQ(hsvi.w, 1.0f);
  EXPECT_NEAR(this->Uniform(*bg, "bright_shift").x, -0.2f, 1e-5f);

  // Without the instance's colour the change is off and its values stay.
  state.head_color_overridden = false;
  this->Draw(*bg);
  EXPECT_EQ(this->Uniform(*bg, "enable_change_color"), glm::vec4(0.0f));
  EXPECT_EQ(this->Uniform(*bg, "change_color_hsvi"), hsvi);

  // A mask of its own is what the image is tinted by.
  auto masked = Controller::MakePackageBackground(g_context.ItemAt(item).get(), "bg.png", false, true, "mask.png",
                                                  glm::vec3(1.0f));
  this->Draw(*masked);
  // Red times the blue mask is zero in every colour channel, hence black. The fixture shader
  // multiplies by the mask regardless of the colour change, which is off by now.
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlack);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundDraw, ASequenceDrawsItsCurrentFrame) {
  auto bg = this->Bound(R"({"is_sequence_frame": 1.0, "fps": 10.0})",
                        {{"sequence/00000.png", SolidImage(2, 2, kRedImage)},
                         {"sequence/00001.png", SolidImage(2, 2, kBlueImage)}});
  ASSERT_TRUE(bg);
  this->Draw(*bg, 0.25);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  // At 10 frames a second a frame lasts 0.1 s, so 0.15 s lands on frame 1. The step given to Draw
  // does not select the frame; it only feeds the clock checked below.
  bg->UpdateUVAnimation(0.15);
  ASSERT_EQ(bg->frame_index, 1);
  this->Draw(*bg, 0.5);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlue);
  // The sequence sends no clock; its own still runs.
  EXPECT_EQ(this->Uniform(*bg, "anim_time"), glm::vec4(0.0f));
  // The clock is the sum of the two draw steps, 0.25 + 0.5; the 0.15 given to UpdateUVAnimation is
  // not in it.
  EXPECT_FLOAT_EQ(bg->anim_clock, 0.75f);

  LogCapture log;
  // The frame index is still 1 when the list is emptied, so the draw finds no texture for it, logs
  // that and leaves the target black.
  bg->sequence_frames.clear();
  this->Draw(*bg);
  EXPECT_TRUE(log.Has("BackgroundComponent::BackgroundRender2D: not find 1 tex"));
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlack);
}

TYPED_TEST(BackgroundDraw, ShapeLayersDrawTheirShapesWithTheirClock) {
  const std::string materials = R"({"animation": [
      {"shape": "circle", "col_start": [0, 1, 0], "center_start": [0.5, 0.5], "center_end": [0.5, 0.5],
       "radius_start": 8, "radius_end": 8, "tex_col": "missing.png", "anim_time": 0},
      {"shape": "star", "col_start": [1, 0, 0]}]})";
  auto bg = this->Bound("", {{"materials.json", materials}});
  ASSERT_TRUE(bg);
  // The unknown shape is still parsed into a layer; it is passed over only when drawing.
  ASSERT_EQ(bg->animation_layers.size(), 2u);
  this->Draw(*bg, 0.25);
  // The step is added before the uniform is sent, so the first draw already shows 0.25 and the
  // second 0.75.
  EXPECT_FLOAT_EQ(this->Uniform(*bg, "this_time").x, 0.25f);
  // The layer's anim_time of 0 reaches the shader as 0.0001 rather than zero.
  EXPECT_FLOAT_EQ(this->Uniform(*bg, "anim_time").x, 1e-4f);
  this->Draw(*bg, 0.5);
  EXPECT_FLOAT_EQ(this->Uniform(*bg, "this_time").x, 0.75f);
  // Inside the radius green (a missing texture samples white), outside nothing: the layer of no
  // known shape is not drawn.
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kGreen);
  // The radius is 8 pixels around (32, 16). This pixel's centre is 5.5 away on both axes, about
  // 7.8 in all, so it is inside; the next one is 9.5 away and falls outside.
  EXPECT_EQ(ReadPixel(kW / 2 + 5, kH / 2 + 5), kGreen);
  EXPECT_EQ(ReadPixel(kW / 2 + 9, kH / 2), kBlack);
  // The star layer is red, so had it been drawn this corner would show it.
  EXPECT_EQ(ReadPixel(0, 0), kBlack);
  // Two draws of two layers leave a single program: the circle's is reused, and the star gets
  // none.
  EXPECT_EQ(this->Renderer()->animShapePrograms.size(), 1u);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  // A layered background without layers draws nothing; its clock still runs.
  auto empty = this->Bound("", {{"materials.json", R"({"animation": []})"}});
  ASSERT_TRUE(empty);
  this->Draw(*empty, 0.5);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kBlack);
  EXPECT_FLOAT_EQ(empty->anim_clock, 0.5f);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundDraw, AGLReleaseKeepsTheRendererInItsSlotAndTheNextDrawRemakesTheObjects) {
  auto bg = this->Bound(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}});
  ASSERT_TRUE(bg);
  this->Draw(*bg);
  // The GL names are noted beforehand because the release zeroes the texture's, and they are
  // needed to find the objects in the discard lists.
  const uint32_t texture = bg->main_tex->tex;
  const uint32_t quad = this->Renderer()->quadVAO;
  ASSERT_NE(texture, 0u);
  LogCapture log;
  // Releasing only queues the names for deletion. The material and the program map are dropped,
  // but the renderer object stays in its slot, so no one has to install a new one.
  GLReleasable::ReleaseAllGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources"));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_texture_obj, texture));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_vao, quad));
  EXPECT_EQ(bg->material, nullptr);
  EXPECT_EQ(bg->main_tex->tex, 0u);
  ASSERT_TRUE(this->Renderer());
  EXPECT_TRUE(this->Renderer()->programs.empty());
  // The queued objects are really deleted before the next draw, so the red pixel below must come
  // from newly made ones.
  g_context.DeletePendingGLObjects();

  this->Draw(*bg);
  EXPECT_EQ(ReadPixel(kW / 2, kH / 2), kRed);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
