// The avatar scene's frame on the 3.3 compatibility and core contexts, drawn by the controller as
// the main loop draws it, with a mesh covering the left half of the frame and pixels, stencil and
// targets read back: the render switch, the HDR target and its clear, the camera image and
// background layers behind the avatar, the particles over the queues, the depth-stencil buffer
// lent and given back, the shadow maps, the AR mask pyramid, the GL release, and a repeated
// frame's GL state calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture_size.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "modules/avt_components/controller/flip_view_matrix.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "support/gl_state_call_counter.h"
#include "tests/modules/avt_components/controller/scene_render_fixture.h"
#include "tests/modules/avt_components/scene/particle_bundle.h"

namespace kelo::test {
namespace {

using namespace scene_render;

// A layer whose draw fails.
class ThrowingLayer : public Controller::SpriteComponent {
 public:
  // Typed as a background, so the frame's layer drawing reaches Render, whose exception then has
  // to pass through the controller while the HDR target is in use.
  int GetType() override { return kBackground; }
  void Render(Controller::SceneParams*, Controller::SpriteRenderer*, double) override {
    throw std::runtime_error("layer draw failed");
  }
};

// The value starts at 0 because glGetIntegerv writes nothing when it raises an error, so an
// unknown name reads as 0 and not as stack garbage.
GLint Int(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// GL holds what the state cache says of every switch, and of each value the switches put in use.
::testing::AssertionResult GLAgreesWithTheCache() {
  const GLBackend& b = GLBackend::getInstance();
  // Mismatches are collected and not returned at the first one, so one failure message lists all
  // the state that differs, separated by commas.
  std::string wrong;
  auto check = [&](bool same, const char* what) {
    if (!same) wrong += std::string(wrong.empty() ? "" : ", ") + what;
  };
  const DepthStencilState& d = b.depthStencilState;
  check((glIsEnabled(GL_DEPTH_TEST) != GL_FALSE) == (d.depthTestEnable != 0), "depth test");
  // With the depth test off GL neither compares nor writes depth, so the function and the write
  // mask may differ from the cache without harm and are compared just while the test is on.
  if (d.depthTestEnable) {
    check(Int(GL_DEPTH_FUNC) == static_cast<GLint>(getCompareFunction(CompareFunc(d.depthFunc))), "depth function");
    check((Int(GL_DEPTH_WRITEMASK) != 0) == (d.depthWriteEnable != 0), "depth writes");
  }
  check((glIsEnabled(GL_STENCIL_TEST) != GL_FALSE) == (d.stencilTestEnable != 0), "stencil test");
  // These queries return GL's front-face stencil state, which is why they are held against
  // d.front. The back-face values are not compared here.
  if (d.stencilTestEnable) {
    check(Int(GL_STENCIL_WRITEMASK) == static_cast<GLint>(d.stencilWriteMask), "stencil writes");
    check(Int(GL_STENCIL_FUNC) == static_cast<GLint>(getCompareFunction(CompareFunc(d.front.func))), "stencil function");
    check(Int(GL_STENCIL_REF) == static_cast<GLint>(d.stencilRef), "stencil reference");
    check(Int(GL_STENCIL_PASS_DEPTH_PASS) == static_cast<GLint>(getStencilOperation(Kelo::STENCIL_OP(d.front.passOp))),
          "stencil pass");
  }
  const RenderTargetBlend& t = b.blendState.targets[0];
  check((glIsEnabled(GL_BLEND) != GL_FALSE) == (t.blendEnable != 0), "blending");
  if (t.blendEnable)
    check(Int(GL_BLEND_SRC_RGB) == static_cast<GLint>(getBlendFunction(Kelo::BlendFunction(t.srcColor))), "blend source");
  // The colour mask has no switch that could make it irrelevant: it also limits glClear. It is
  // therefore compared without a condition, channel by channel.
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  check(mask[0] == t.writeRed && mask[1] == t.writeGreen && mask[2] == t.writeBlue && mask[3] == t.writeAlpha,
        "colour mask");
  // A cullMode of 0 stands for culling off. Just the switch is compared, not which face is culled.
  check((glIsEnabled(GL_CULL_FACE) != GL_FALSE) == (b.rasterState.cullMode != 0), "culling");
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "GL differs from the cache in: " << wrong;
}

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Each test below runs once per context type. The bodies are members of a class template, so
// inherited fixture members have to be named through this-> to be found.
TYPED_TEST_SUITE(SceneRender, Contexts);

// Column 3 lies in the half the mesh covers and column 12 in the free half, so two pixels tell the
// avatar from what is behind it.
TYPED_TEST(SceneRender, TheCameraImageFillsOnlyWhatTheAvatarLeavesUncovered) {
  this->AddMesh();
  auto frame = this->Frame();
  this->Manager().m_draw_camera_image = true;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(this->PixelOf(*frame, 3, 4), kGreen);
  // The avatar leaves 16 in the stencil where it drew. The camera image changes colour but leaves
  // 0, so the stencil still separates the two after the frame.
  EXPECT_EQ(this->StencilOf(*frame, 3, 4), 16);
  EXPECT_EQ(this->PixelOf(*frame, 12, 4), kBlue);
  EXPECT_EQ(this->StencilOf(*frame, 12, 4), 0);
  // m_hand_over records how the frame was drawn: straight into the current target, with a
  // background behind the avatar, and without HDR because neither HDR nor bloom is switched on
  // here.
  EXPECT_EQ(this->Manager().m_hand_over.output, frame.get());
  EXPECT_TRUE(this->Manager().m_hand_over.background_drawn);
  EXPECT_FALSE(this->Manager().m_hand_over.hdr_used);
}

TYPED_TEST(SceneRender, TheFlowerEffectDrawsOverWhatTheQueuesAndTheCameraImageDrew) {
  this->AddMesh();
  this->Manager().m_draw_camera_image = true;
  // Red from the first texture, nothing from the others: a particle draws red.
  ASSERT_GE(BindParticle(this->Scene()->handle, "flower_particle", R"({tex_arr: [
                             Vantelisk.LoadTexture("r.png", 0, 0), Vantelisk.LoadTexture("k.png", 0, 0),
                             Vantelisk.LoadTexture("k.png", 0, 0), Vantelisk.LoadTexture("k.png", 0, 0),
                             Vantelisk.LoadTexture("k.png", 0, 0)],
                           flower_min_size: 0.5, flower_max_size: 0.5})",
                         {{"r.png", SolidImage(2, 2, kRedImage)}, {"k.png", SolidImage(2, 2, 0xFF000000)}}),
            1);
  ASSERT_TRUE(this->Scene()->flower_particle);
  ScriptedRandom random;
  // The source captures random by reference, so the lists assigned to random.values further down
  // are what the component draws from in the following frame. The lists must be set before the
  // Render that uses them.
  this->Scene()->flower_particle->SetRandomSource([&random] { return random(); });
  // The first frame finds no free particle; the second emits one, a quad over the middle of the
  // frame at depth 0.5, nearer than the mesh.
  random.values = {1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f};
  this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  random.values = {0.1f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.25f, 1.0f, 0.5f, 0.0f};
  auto frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  // Exactly one live particle is required before the pixels are read. With none, the red probes
  // would fail for a reason that has nothing to do with draw order.
  ASSERT_EQ(this->Scene()->flower_particle->m_live_particles.size(), 1u);
  const struct {
    int x, y;
    const char* under;
    Rgba expected;
  } kPixels[] = {{5, 4, "the opaque mesh", kRed},
                 {10, 4, "the camera image", kRed},
                 {1, 4, "nothing but the mesh", kGreen},
                 {14, 4, "nothing but the camera image", kBlue}};
  // Two probes lie inside the particle's quad, one over the mesh and one over the camera image.
  // The other two lie outside it and show that the quad did not simply fill the frame.
  for (const auto& p : kPixels) EXPECT_EQ(this->PixelOf(*frame, p.x, p.y), p.expected) << p.under;
}

TYPED_TEST(SceneRender, ARepeatedFrameSetsNoStateGLAlreadyHas) {
  this->AddMesh();
  auto lights = Controller::MakeGLReleasable<Controller::SceneLights>();
  lights->lights.assign(3, Controller::Light{});
  // Lights 0 and 2 cast and light 1 does not, so the shadow step has to draw two maps and skip an
  // entry between them.
  lights->lights[0].cast_shadow = lights->lights[2].cast_shadow = true;
  lights->lights[1].cast_shadow = false;
  this->Scene()->light_system.m_current_lights = lights;
  this->Scene()->shadow_map_size = 32;
  // The layer item is made before the loop, while binding it to the scene waits for its own step.
  // The earlier steps therefore run without a background layer.
  const int layer = CreateItem(BackgroundBundle(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}}));
  // References to the scene and the instance state let the steps below change them by capture.
  // Both objects are held by the fixture for the whole test.
  Controller::SceneParams& scene = *this->Scene();
  Controller::Instance::State& state = *this->Current()->state;
  // Each step adds to the frame before it.
  const struct {
    const char* frame;
    std::function<void()> add;
  } kSteps[] = {
      {"the mesh alone", [] {}},
      {"with the camera image", [this] { this->Manager().m_draw_camera_image = true; }},
      {"with two shadow maps", [&scene] { scene.enable_shadow = true; }},
      {"with a background layer",
       [&] { ASSERT_EQ(vkBindItemsToScene(static_cast<int>(scene.handle), &layer, 1), 1); }},
      {"into the HDR target", [&scene] { scene.enable_hdr = true; }},
      {"in AR mode with the mask and head shadow", [&] {
         scene.render_mode = 1;
         scene.depth_to_alpha_mask_blur_iterator_count = 2;
         state.depth_to_alpha_mask_in_ar_mode = true;
         state.ar_mask_mode = Controller::Constants::RENDERQUEUE_OPAQUE;
       }},
  };
  // Each step renders three times into the same target. The first render gives the reference
  // pixels and creates what the new feature needs, the second settles the state a complete frame
  // leaves behind, and the third is the one counted.
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.frame);
    step.add();
    auto frame = this->Frame();
    ASSERT_TRUE(this->Manager().Render());
    // The comma expression binds the frame's framebuffer before ReadPixels runs, because a read
    // takes its pixels from whichever framebuffer is bound and the render may have left another
    // one there.
    const std::vector<uint8_t> first = (glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO()), ReadPixels(0, 0, kW, kH));
    // The target must be emptied or the next frame would draw over the last one's depth and
    // stencil. Clearing through the cache keeps the cache in step with GL, while a bare glClear
    // with its own state changes would spoil the count.
    this->ClearThroughTheCache(*frame);
    ASSERT_TRUE(this->Manager().Render());
    this->ClearThroughTheCache(*frame);
    {
      // The counter's scope holds a single Render, so the clears and pixel reads around it are not
      // counted as redundant calls.
      GLStateCallCounter counting;
      ASSERT_TRUE(this->Manager().Render());
      EXPECT_EQ(GLStateCallCounter::redundant, 0) << GLStateCallCounter::redundant_names;
    }
    EXPECT_EQ(GLErrorNow(), 0u);
    // Skipping calls is right only if the cache tells the truth, so a count of 0 is paired with a
    // comparison against GL itself and then with the pixels of the first frame.
    EXPECT_TRUE(GLAgreesWithTheCache());
    glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
    EXPECT_EQ(ReadPixels(0, 0, kW, kH), first);
  }
}

TYPED_TEST(SceneRender, AnItemsOwnGLCallsBetweenFramesDoNotReachTheNextFrame) {
  this->AddMesh();
  this->Manager().m_draw_camera_image = true;
  auto frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  const std::vector<uint8_t> first = (glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO()), ReadPixels(0, 0, kW, kH));
  this->ClearThroughTheCache(*frame);
  // An item's callbacks in a frame, with gl calls of its own that the state cache never sees.
  const int item = this->MakeItem("({})");
  // The order copies an item's turn within a frame: the frame flag goes up, the item becomes
  // current, its calls run, the item is left, and then the flag goes down.
  g_context.m_in_frame = true;
  g_context.switchCurrentItem(g_context.ItemAt(item).get());
  // Both settings would show at once if they lasted. With all four channels masked no colour could
  // be written, and GL_NEVER rejects each fragment wherever the depth test is on.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthFunc(GL_NEVER);
  g_context.switchCurrentItem(nullptr);
  g_context.m_in_frame = false;
  ASSERT_TRUE(this->Manager().Render());
  // Equal pixels alone could hide a leftover value that this scene does not use, so the state is
  // compared as well.
  EXPECT_TRUE(GLAgreesWithTheCache());
  glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
  EXPECT_EQ(ReadPixels(0, 0, kW, kH), first);
}

TYPED_TEST(SceneRender, WithRenderingOffTheFrameStaysAsItWas) {
  this->AddMesh();
  auto frame = this->Frame();
  this->Manager().m_draw_camera_image = true;
  this->Scene()->enable_render = false;
  // An unusual fill colour makes a stray clear or draw visible, since neither the mesh, the camera
  // image nor the usual clear colour would match it.
  glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<uint8_t> before = ReadPixels(0, 0, kW, kH);
  // GL tampered with behind the cache stays tampered: the render makes no GL call.
  glDisable(GL_DEPTH_TEST);
  // A scene with rendering switched off is not an error: Render answers true, as it does for a
  // drawn frame, and leaves the target alone.
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
  EXPECT_EQ(ReadPixels(0, 0, kW, kH), before);
  EXPECT_EQ(this->StencilOf(*frame, 3, 4), 0);
}

// The ground reflection draws the instance again through the camera mirrored in the ground
// y = 0, so its quad above the ground shows upside down below it; not in AR mode.
TYPED_TEST(SceneRender, AReflectedInstanceIsDrawnMirroredUnderTheGroundOutsideARMode) {
  this->AddMesh(HalfFrameMesh::Placement::kScene);
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(0), glm::vec3(0, 1, 0));
  // The projection maps y from -1..1 onto the 8 rows, so row = (y + 1) * 4. The quad's y 0.25 to
  // 0.75 gives 5 to 7, which is rows 5 and 6, and its mirror image -0.75 to -0.25 gives 1 to 3,
  // which is rows 1 and 2.
  const glm::mat4 projection = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
  glm::mat4 mirrored = projection;  // as the main loop mirrors it
  // glm stores columns, so mirrored[0] is the x column and negating it flips the image left to
  // right. Together with the flipped view this must leave the reflection on the left, under the
  // quad, as the checks at columns 3 and 12 demand.
  mirrored[0] = -mirrored[0];
  const struct {
    bool reflection;
    int mode;
    // The last case keeps the reflection switch on and changes the mode alone, so a missing mirror
    // image there is due to AR mode.
    bool mirrored;
  } kCases[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.reflection << " " << c.mode);
    this->Scene()->enable_ground_reflection = c.reflection;
    // The instance's matrices, the mirrored pair included, are worked out here and not by Render,
    // so this call has to come before the frame is drawn in each case.
    this->Current()->UpdateMVPMatrix(this->Scene(), Controller::Constants::RENDER_MODE::Normal, view, projection,
                                     Controller::GetFlipViewMatrix(view, 0.0f), mirrored);
    this->Scene()->render_mode = c.mode;
    auto frame = this->Frame();
    ASSERT_TRUE(this->Manager().Render());
    EXPECT_EQ(GLErrorNow(), 0u);
    // Rows 5 and 6 hold the quad (y 0.25 to 0.75), rows 1 and 2 its mirror image; x on the left.
    if (c.mode == 0) {
      EXPECT_EQ(this->PixelOf(*frame, 3, 6), kGreen);
    }
    // Row 1 has its centre at y = -0.625, the exact mirror of row 6 at 0.625. Row 4, checked
    // below, has its centre at 0.125 and so lies under the quad's lower edge of 0.25.
    EXPECT_EQ(this->PixelOf(*frame, 3, 1), c.mirrored ? kGreen : kClear);
    EXPECT_EQ(this->PixelOf(*frame, 12, 1), kClear);
    EXPECT_EQ(this->PixelOf(*frame, 3, 4), kClear);  // the ground itself between them
  }
}

TYPED_TEST(SceneRender, NoControllerSceneOrTargetIsFalse) {
  LogCapture log;
  GLRenderTarget::CurRtt = nullptr;
  EXPECT_FALSE(this->Manager().Render());
  EXPECT_TRUE(log.Has("Render: no render target is current")) << log.text();
  // A target is made current again after the controller is destroyed, so the second refusal cannot
  // come from the missing target that caused the first.
  this->Manager().Destroy();
  this->Frame();
  EXPECT_FALSE(this->Manager().Render());
}

TYPED_TEST(SceneRender, ThePostProcessedSceneIsDrawnIntoTheHdrTargetOverTheFramesStencil) {
  this->AddMesh();
  const struct {
    bool rgba16f;
    // The two cases share one controller and one target name, so the second also shows that a
    // target of the old format is not kept when the scene asks for the other.
    int format;
  } kCases[] = {{false, GL_R11F_G11F_B10F}, {true, GL_RGBA16F}};
  for (const auto& c : kCases) {
    auto frame = this->Frame();
    this->Scene()->enable_hdr = true;
    this->Scene()->m_hdr_use_rgba16f = c.rgba16f;
    // The HDR target takes its width from the scene and cuts the fraction, so 10.9 gives 10. It is
    // thus narrower than the frame whose depth-stencil buffer it borrows; GL draws into the area
    // the attachments share.
    this->Scene()->frame_width = 10.9f;
    EXPECT_TRUE(this->Manager().Render());
    EXPECT_EQ(GLErrorNow(), 0u);
    auto hdr = g_context.QueryRtt("g_rtt_context_hdr");
    ASSERT_TRUE(hdr);
    EXPECT_EQ(hdr->format, c.format);
    EXPECT_EQ(hdr->width, 10);
    EXPECT_EQ(hdr->height, kH);
    // The frame's own colour is untouched, its stencil has the avatar and it is current again
    // with its depth-stencil buffer back.
    EXPECT_EQ(this->PixelOf(*frame, 3, 4), kClear);
    EXPECT_EQ(this->StencilOf(*frame, 3, 4), 16);
    EXPECT_EQ(GLRenderTarget::CurRtt, frame.get());
    // The attachment query looks at the bound framebuffer, so the frame has to be bound before its
    // depth-stencil buffer is compared with the one it owns.
    glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
    EXPECT_EQ(this->DepthStencilAttachment(), static_cast<int>(frame->getRboDepth()));
    EXPECT_EQ(this->Manager().m_hand_over.hdr_texture, hdr->getTex());
    EXPECT_TRUE(this->Manager().m_hand_over.hdr_used);
    EXPECT_EQ(this->PixelOf(*hdr, 3, 4), kGreen);
  }
}

TYPED_TEST(SceneRender, TheHdrTargetIsClearedToTheLinearBackgroundColour) {
  const struct {
    bool colour_on;
    // The colour 0.5 is expected as 0.5 * 0.5 = 0.25 in red, green and blue, while alpha stays
    // 0.5. With the background colour off the target is cleared to zero in all four channels.
    float expected[4];
  } kCases[] = {{true, {0.25f, 0.25f, 0.25f, 0.5f}}, {false, {0, 0, 0, 0}}};
  for (const auto& c : kCases) {
    this->Frame();
    // Bloom alone is enough to bring in the HDR target; enable_hdr is left as it was.
    this->Scene()->enable_bloom = 1;
    // The half-float format is chosen because GL_R11F_G11F_B10F has no alpha channel, and the
    // cleared alpha is part of what is checked.
    this->Scene()->m_hdr_use_rgba16f = true;
    this->Scene()->gl_clear = c.colour_on;
    this->Scene()->gl_clear_color = glm::vec4(0.5f);
    EXPECT_TRUE(this->Manager().Render());
    auto hdr = g_context.QueryRtt("g_rtt_context_hdr");
    ASSERT_TRUE(hdr);
    glBindFramebuffer(GL_FRAMEBUFFER, hdr->getFBO());
    float px[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_FLOAT, px);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(px[i], c.expected[i], 1e-3f) << c.colour_on << " " << i;
  }
}

TYPED_TEST(SceneRender, ADrawThatThrowsStillGivesTheFrameItsDepthStencilBufferBack) {
  auto frame = this->Frame();
  this->Scene()->enable_hdr = true;
  this->Scene()->sprite_components[5] = Controller::MakeGLReleasable<ThrowingLayer>();
  EXPECT_THROW(this->Manager().Render(), std::runtime_error);
  // The exception leaves Render, yet the tracked current target and GL's own binding both have to
  // be the frame again, or the next draw would land in the HDR target.
  EXPECT_EQ(GLRenderTarget::CurRtt, frame.get());
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(frame->getFBO()));
  EXPECT_EQ(this->DepthStencilAttachment(), static_cast<int>(frame->getRboDepth()));
  auto hdr = g_context.QueryRtt("g_rtt_context_hdr");
  ASSERT_TRUE(hdr);
  glBindFramebuffer(GL_FRAMEBUFFER, hdr->getFBO());
  // An attachment of 0 means the HDR target has let go of the borrowed buffer, so the frame's
  // depth-stencil is not left attached to two framebuffers.
  EXPECT_EQ(this->DepthStencilAttachment(), 0);
}

TYPED_TEST(SceneRender, ABackgroundBundleFillsWhatTheAvatarLeavesUncovered) {
  this->AddMesh();
  const int item = CreateItem(BackgroundBundle(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, kRedImage)}}));
  ASSERT_EQ(vkBindItemsToScene(static_cast<int>(this->Scene()->handle), &item, 1), 1);
  auto frame = this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_TRUE(this->Manager().m_global_params->background_renderer);
  EXPECT_TRUE(this->Manager().m_global_params->sprite9_renderer);
  EXPECT_EQ(this->PixelOf(*frame, 3, 4), kGreen);
  EXPECT_EQ(this->PixelOf(*frame, 12, 4), kRed);
  // A bound layer counts as a drawn background just as the camera image does, although
  // m_draw_camera_image is not switched on in this test.
  EXPECT_TRUE(this->Manager().m_hand_over.background_drawn);
}

TYPED_TEST(SceneRender, OnlyTheLowerHandleDrawsItsOwnBackgroundAndTheScenesLayersStayBack) {
  // This package has no tex_bg and serves just as a store of two images, from which each instance
  // below gets its own background.
  const int images = CreateItem(BackgroundBundle(
      "", {{"red.png", SolidImage(4, 4, kRedImage)}, {"blue.png", SolidImage(4, 4, kBlueImage)}}));
  // The scene's layer is green, so the one pixel read at the end names the source: red for the
  // lower handle, blue for the higher one, green for the layer that should stay back.
  const int layer = CreateItem(BackgroundBundle(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, 0xFF00FF00)}}));
  ASSERT_EQ(vkBindItemsToScene(static_cast<int>(this->Scene()->handle), &layer, 1), 1);
  const uint32_t second = this->Manager().CreateInstance(this->Scene()->handle);
  ASSERT_NE(second, 0u);
  auto lower = this->Current();
  auto higher = this->Scene()->instances.at(second);
  // The expected colour depends on this order of entity ids, which are the keys of
  // m_render_instances, so it is asserted and not assumed.
  ASSERT_LT(lower->entity.getId(), higher->entity.getId());
  CRawItem* package = g_context.ItemAt(images).get();
  // Bound in the other order, so map order and not binding order decides.
  higher->background_component = Controller::MakePackageBackground(package, "blue.png", false, false, "", {});
  lower->background_component = Controller::MakePackageBackground(package, "red.png", false, false, "", {});
  ASSERT_TRUE(lower->background_component && higher->background_component);
  lower->has_background = higher->has_background = true;
  this->Manager().m_render_instances = {{static_cast<int>(higher->entity.getId()), higher},
                                        {static_cast<int>(lower->entity.getId()), lower}};
  auto frame = this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_TRUE(this->Manager().m_instance_has_background);
  EXPECT_EQ(this->PixelOf(*frame, 8, 4), kRed);
}

TYPED_TEST(SceneRender, OnlyShadowCastingLightsGetAMapAndTheViewportAndFramebufferComeBack) {
  auto lights = Controller::MakeGLReleasable<Controller::SceneLights>();
  lights->lights.assign(3, Controller::Light{});
  // The flag is cleared on all three lights first, so the test does not depend on what a new Light
  // starts with.
  for (auto& light : lights->lights) light.cast_shadow = false;
  lights->lights[2].cast_shadow = true;
  this->Scene()->light_system.m_current_lights = lights;
  this->Scene()->enable_shadow = true;
  this->Scene()->shadow_map_size = 32;
  auto frame = this->Frame();
  // An odd viewport, set after the frame is made, can match the later check only if the pass saved
  // and restored it. A reset to the frame or map size would be caught.
  glViewport(1, 2, 5, 6);
  this->Manager().RenderShadowMap();
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_FALSE(g_context.QueryRtt("controller_shadow_map_0"));
  EXPECT_FALSE(g_context.QueryRtt("controller_shadow_map_1"));
  // The number in the name is the light's place in the list, not a count of casters: the only
  // caster is light 2, and its map is number 2.
  auto map = g_context.QueryRtt("controller_shadow_map_2");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->width, 32);
  EXPECT_NE(map->getTexDepth(), 0u);
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{1, 2, 5, 6}));
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(frame->getFBO()));
}

TYPED_TEST(SceneRender, TheShadowMapEdgeStaysWithinWhatTheContextHolds) {
  const int scene = static_cast<int>(this->Scene()->handle);
  // A limit of 0 would make the equality below meaningless, so the context has to report a real
  // one first. The oversized request is then accepted with 1 and cut down to that limit.
  ASSERT_GT(kelo::MaxTextureSize(), 0);
  EXPECT_EQ(vkSetShadowMapSize(scene, std::numeric_limits<int>::max()), 1);
  EXPECT_EQ(this->Scene()->shadow_map_size, kelo::MaxTextureSize());
}

TYPED_TEST(SceneRender, TheArMaskPyramidShrinksByQuartersThenAHalf) {
  this->Scene()->render_mode = 1;
  this->Scene()->depth_to_alpha_active = true;
  this->Scene()->frame_width = 1280;
  this->Scene()->frame_height = 720;
  this->Scene()->depth_to_alpha_mask_blur_iterator_count = 3;
  this->Frame();
  // The pass is called directly and not through Render, so the test sets the mode, the active flag
  // and the frame size itself.
  this->Manager().CustomPassDepthToAlpha(this->Manager().m_render_instances);
  EXPECT_EQ(GLErrorNow(), 0u);
  // A blur count of 3 gives levels 0 to 3. Widths go 1280 / 4 = 320, 320 / 4 = 80, 80 / 2 = 40;
  // heights go 720 / 4 = 180, 180 / 4 = 45, and 45 / 2 = 22 with the fraction dropped.
  const int kSizes[][2] = {{1280, 720}, {320, 180}, {80, 45}, {40, 22}};
  for (int level = 0; level < 4; ++level) {
    auto target = g_context.QueryRtt("rtt_pyramid_without_depth_" + std::to_string(level));
    ASSERT_TRUE(target) << level;
    EXPECT_EQ(target->width, kSizes[level][0]) << level;
    EXPECT_EQ(target->height, kSizes[level][1]) << level;
  }
}

TYPED_TEST(SceneRender, TheLastUpPassOfTheMaskWritesGreenOnly) {
  this->Scene()->render_mode = 1;
  this->Scene()->depth_to_alpha_active = true;
  this->Scene()->depth_to_alpha_mask_blur_iterator_count = 1;
  this->Frame();
  this->Manager().CustomPassDepthToAlpha(this->Manager().m_render_instances);
  auto level0 = g_context.QueryRtt("rtt_pyramid_without_depth_0");
  auto level1 = g_context.QueryRtt("rtt_pyramid_without_depth_1");
  ASSERT_TRUE(level0 && level1);
  // With a count of 1 the single step down is also the last one, so it halves the size and does
  // not quarter it.
  EXPECT_EQ(level1->width, kW / 2);
  EXPECT_EQ(this->PixelOf(*level1, 2, 2), (Rgba{0, 128, 0, 0}));
  // Green arrives as 128 from level 1 while the other channels keep 255. Had the pass written all
  // channels, this pixel would read 0, 128, 0, 0 like the one above.
  EXPECT_TRUE(ColorNear(this->PixelOf(*level0, 2, 2), Rgba{255, 128, 255, 255}, 1));
  // Outside AR mode nothing is drawn.
  this->Scene()->render_mode = 0;
  // A count of 2 would need a level 2, which the first call did not make, so its absence proves
  // that the second call returned without building the pyramid.
  this->Scene()->depth_to_alpha_mask_blur_iterator_count = 2;
  this->Manager().CustomPassDepthToAlpha(this->Manager().m_render_instances);
  EXPECT_FALSE(g_context.QueryRtt("rtt_pyramid_without_depth_2"));
}

// The head shadow lays black over the camera image where the avatar does not cover it, as
// strong as the blurred mask (green, 0.5 from the fixture's blur) times the AR head-shadow
// intensity; outside AR mode it is not drawn.
TYPED_TEST(SceneRender, TheHeadShadowDarkensTheCameraImageBesideTheAvatarInARMode) {
  // The fixture's controller is replaced by one whose quad shader has a screen_shadow branch: it
  // outputs fixed_color with the masked channel times alpha_warp as alpha, so the shadow's
  // strength can be calculated.
  g_context.DestroyAllItems();
  this->Manager().Destroy();
  this->MakeSceneController(
      {{"complete_shader/quad_vs.glsl", kQuadVertex},
       {"complete_shader/quad_fs.glsl",
        "uniform sampler2D tex_color;\nuniform vec4 alpha_swizzle;\nuniform vec3 fixed_color;\n"
        "uniform float alpha_warp;\nvarying vec2 uv;\nvoid main() {\n#ifdef screen_shadow\n"
        "  gl_FragColor = vec4(fixed_color, dot(texture2D(tex_color, uv), alpha_swizzle) * alpha_warp);\n#else\n"
        "  gl_FragColor = texture2D(tex_color, uv);\n#endif\n}\n"}});
  this->AddMesh();
  this->Manager().m_draw_camera_image = true;
  this->Current()->state->ar_mask_mode = Controller::Constants::RENDERQUEUE_OPAQUE;
  this->Scene()->depth_to_alpha_mask_blur_iterator_count = 1;
  this->Scene()->m_ar_mode_head_shadow_intensity = 0.8f;
  // The strength is 128 / 255 * 0.8, about 0.402. Black blended over blue leaves 255 * (1 -
  // 0.402), about 152.6, which rounds to 153.
  const float shadow = 128.0f / 255.0f * 0.8f;
  const Rgba shaded{0, 0, static_cast<uint8_t>(std::lround(255.0f * (1.0f - shadow))), 255};
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    this->Scene()->render_mode = mode;
    auto frame = this->Frame();
    ASSERT_TRUE(this->Manager().Render());
    EXPECT_EQ(GLErrorNow(), 0u);
    EXPECT_EQ(this->PixelOf(*frame, 3, 4), kGreen);
    const Rgba beside = this->PixelOf(*frame, 12, 4);
    // Alpha is replaced by 255 before the comparison, so only the colour beside the avatar is
    // judged, within 1 step for rounding.
    EXPECT_TRUE(ColorNear(Rgba{beside[0], beside[1], beside[2], 255}, mode == 1 ? shaded : kBlue, 1))
        << int(beside[0]) << " " << int(beside[1]) << " " << int(beside[2]);
  }
}

TYPED_TEST(SceneRender, AfterAGLReleaseTheNextFrameMatchesTheLast) {
  this->AddMesh();
  this->Manager().m_draw_camera_image = true;
  auto frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  const std::vector<uint8_t> before = (glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO()), ReadPixels(0, 0, kW, kH));
  vkReleaseGLResources();
  // The pending deletions are carried out before the next frame, so that frame has to rebuild its
  // GL objects and cannot draw with the old ones.
  g_context.DeletePendingGLObjects();
  frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
  const std::vector<uint8_t> after = ReadPixels(0, 0, kW, kH);
  // The buffers hold four bytes per pixel, row by row: i / 4 is the pixel, its remainder by kW the
  // column, its quotient the row, and i % 4 the channel. A failure thus names the place and not
  // just that the frames differ.
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) ADD_FAILURE() << "pixel " << i / 4 % kW << "," << i / 4 / kW << " channel " << i % 4 << ": "
                                            << int(after[i]) << " != " << int(before[i]);
}

TYPED_TEST(SceneRender, UnderTheSafeReleaseNothingIsDeleted) {
  this->AddMesh();
  auto frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  auto hdr_free_programs = this->Manager().m_global_params->tech_map;
  ASSERT_FALSE(hdr_free_programs.empty());
  const uint32_t program = hdr_free_programs.begin()->second->program;
  ASSERT_TRUE(glIsProgram(program));
  // Deletions already waiting are flushed first, so the flush after the safe release can delete
  // only what was queued from here on.
  g_context.DeletePendingGLObjects();
  vkReleaseGLResourcesSafe();
  g_context.DeletePendingGLObjects();
  EXPECT_TRUE(glIsProgram(program));
}

// The whole avatar frame, clock to render, picks the dressed current instance and draws it, also
// on the core profile.
TYPED_TEST(SceneRender, OneMainLoopFrameDrawsTheCurrentInstance) {
  this->AddMesh();
  // The list is emptied so that MainLoop has to choose the instance itself; the entry left by the
  // fixture would otherwise hide a failure to pick one.
  this->Manager().m_render_instances.clear();
  g_context.m_output_image_size = {kW, kH};
  g_context.g_image_w = kW;
  g_context.g_image_h = kH;
  auto frame = this->Frame();
  this->Manager().m_draw_camera_image = true;
  EXPECT_TRUE(this->Manager().MainLoop());
  // g_context is global and outlives the test, so the sizes set above go back to 0 before the
  // checks.
  g_context.m_output_image_size = {0, 0};
  g_context.g_image_w = g_context.g_image_h = 0;
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(this->Scene()->frame_counter, 1);
  EXPECT_EQ(this->PixelOf(*frame, 3, 4), kGreen);
  EXPECT_EQ(this->StencilOf(*frame, 3, 4), 16);
  EXPECT_EQ(this->PixelOf(*frame, 12, 4), kBlue);
}

}  // namespace
}  // namespace kelo::test
