// The end of the avatar frame on the 3.3 compatibility and core contexts, drawn by the
// controller's render with a mesh over the left half of a 16x8 frame that marks stencil 16: the
// HDR chain (tone map over the avatar, linear copies, fixed-alpha background, bloom, depth of
// field, the shadow view) and the cartoon bloom (targets, resize, uniforms, the composite over
// the avatar only), read back from the frame and the intermediate targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_shader.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/behaviour/transition_names.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/controller/frame_finish_shaders.h"
#include "tests/modules/avt_components/controller/half_frame_mesh.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

constexpr int kW = 16, kH = 8;
constexpr int kAvatarX = 3, kOtherX = 12, kY = 4;
const Rgba kClear{0, 0, 0, 0};

template <class Base>
class FrameFinish : public SceneGLFixture<Base>, public ControllerBundles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    ASSERT_GE(MakeController(FrameFinishShaders()), 1);
    ASSERT_TRUE(Scene() && Current());
    Scene()->frame_width = Scene()->input_width = kW;
    Scene()->frame_height = Scene()->input_height = kH;
    mesh = std::make_unique<HalfFrameMesh>("frame_finish", "vec4(0.0, 1.0, 0.0, 1.0)");
    mesh->DrawnByCurrentInstance(*Scene(), Manager());
  }
  void TearDown() override {
    Manager().m_render_instances.clear();
    Manager().m_draw_camera_image = false;
    mesh.reset();
    g_context.m_texid_raw_input = 0;
    if (camera) glDeleteTextures(1, &camera);
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLBackend::getInstance().rasterState = {};
    g_context.m_techniques.clear();
    GLTechniqueBase::ClearGLResource();
    SceneGLFixture<Base>::TearDown();
  }

  // A camera image of one colour drawn behind the avatar.
  void Camera(Rgba colour) {
    if (camera) glDeleteTextures(1, &camera);
    camera = RgbaTexture(1, 1, colour.data());
    g_context.m_texid_raw_input = camera;
    g_context.m_texid_raw_input_is_external = false;
    Manager().m_draw_camera_image = true;
  }
  // The frame target: colour with a depth-stencil renderbuffer, cleared and current.
  // flags 2: with a depth-stencil renderbuffer.
  std::shared_ptr<GLRenderTarget> Frame(int width = kW, int height = kH, int samples = 0, int flags = 2) {
    auto frame =
        g_context.CheckAndCreateRTT("frame_finish_test_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                                        std::to_string(samples) + "_" + std::to_string(flags),
                                    width, height, flags, samples, false, GL_RGBA8);
    frame->bind();
    glViewport(0, 0, width, height);
    ClearBoundTarget();
    Scene()->frame_width = static_cast<float>(width);
    Scene()->frame_height = static_cast<float>(height);
    return frame;
  }
  // A light set whose tone-map settings the test chooses.
  std::shared_ptr<Controller::SceneLights> Lights() {
    auto lights = Controller::MakeGLReleasable<Controller::SceneLights>();
    Scene()->light_system.m_current_lights = lights;
    return lights;
  }
  static Rgba PixelOf(uint32_t fbo, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return ReadPixel(x, y);
  }
  static Rgba PixelOf(const GLRenderTarget& target, int x, int y) { return PixelOf(target.getFBO(), x, y); }
  static std::array<float, 4> FloatPixelOf(uint32_t fbo, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    std::array<float, 4> px{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, px.data());
    return px;
  }
  static Controller::PostProcessor& Passes() { return *Manager().m_global_params->post_processor; }
  static std::shared_ptr<Controller::RenderTarget> CartoonTarget(const std::string& name) {
    auto& targets = Scene()->post_render_targets;
    auto it = targets.find(name);
    return it == targets.end() ? nullptr : it->second;
  }

  std::unique_ptr<HalfFrameMesh> mesh;
  GLuint camera = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(FrameFinish, Contexts);

// ---- The HDR chain ----

TYPED_TEST(FrameFinish, TheToneMapWritesOnlyTheAvatarWithTheLightSetsValues) {
  std::shared_ptr<uint8_t> lut_texels(new uint8_t[16]{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255},
                                      std::default_delete<uint8_t[]>());
  auto lut = std::make_shared<GLTexture>("lut", lut_texels, 1, 4, 0, 0, 0, 4);
  lut->setLazy();
  const struct {
    const char* name;
    float exposure, contrast, bias;
    bool with_lut;
    Rgba avatar;
  } kCases[] = {
      // Red: "white" as the bloom; blue: "white" as the lookup, 1 texel high; alpha: 16 / 32.
      {"defaults", 1.0f, 1.0f, 0.0f, false, {128, 255, 32, 128}},
      {"exposure, contrast and bias", 0.5f, 0.5f, 0.25f, false, {128, 128, 32, 128}},
      {"lookup texture 4 high", 1.0f, 1.0f, 0.0f, true, {128, 255, 128, 128}},
  };
  for (const auto& c : kCases) {
    auto frame = this->Frame();
    auto lights = this->Lights();
    lights->enable_postprocess = true;
    lights->post.exposure = c.exposure;
    lights->post.contrast = c.contrast;
    lights->post.contrast_bias = c.bias;
    if (c.with_lut) lights->lut = lut;
    EXPECT_TRUE(this->Manager().Render()) << c.name;
    EXPECT_EQ(GLErrorNow(), 0u) << c.name;
    EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), c.avatar)) << c.name;
    // No camera, background or colour: the rest of the frame keeps what it had.
    EXPECT_EQ(this->PixelOf(*frame, kOtherX, kY), kClear) << c.name;
  }
  // Blending, depth and stencil tests are left off.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TYPED_TEST(FrameFinish, TheToneMapProgramIsNamedByItsDefines) {
  std::shared_ptr<uint8_t> texel(new uint8_t[4]{255, 255, 255, 255}, std::default_delete<uint8_t[]>());
  auto lut = std::make_shared<GLTexture>("lut", texel, 1, 1, 0, 0, 0, 4);
  lut->setLazy();
  const struct {
    bool bloom, lut;
    const char* tone_mapping;
    const char* program;
  } kCases[] = {
      {false, false, "", "screen_tone_map"},
      {false, false, "aces", "screen_tone_map"},
      {false, true, "", "#define ENABLE_LUT\nscreen_tone_map"},
      {false, false, "ACES", "#define TONE_MAPPING_ACES\nscreen_tone_map"},
      {true, true, "ACES", "#define ENABLE_BLOOM\n#define ENABLE_LUT\n#define TONE_MAPPING_ACES\nscreen_tone_map"},
  };
  for (const auto& c : kCases) {
    this->Frame();
    auto lights = this->Lights();
    lights->enable_postprocess = true;
    lights->post.tone_mapping = std::string(c.tone_mapping) == "ACES" ? 1 : 0;
    if (c.lut) lights->lut = lut;
    this->Scene()->enable_bloom = c.bloom ? 1 : 0;
    this->Scene()->bloom_highlight_threshold = 0.0f;
    this->Passes().m_programs.clear();
    EXPECT_TRUE(this->Manager().Render());
    size_t tone_maps = 0;
    for (const auto& [name, program] : this->Passes().m_programs) tone_maps += name.ends_with("screen_tone_map");
    EXPECT_EQ(tone_maps, 1u) << c.program;
    EXPECT_EQ(this->Passes().m_programs.count(c.program), 1u) << c.program;
    EXPECT_EQ(this->Passes().m_programs.count("#define USE_LINEAR_TO_SRGB\nscreen_quad"), 1u);
    EXPECT_EQ(this->Passes().m_programs.count("#define USE_LINEAR_TO_SRGB\n#define USE_FIXED_ALPHA\nscreen_quad"), 1u);
  }
}

TYPED_TEST(FrameFinish, WithBloomOnTheToneMapSamplesTheBloomImageWhoseHaloLeavesTheBlock) {
  auto frame = this->Frame();
  this->Scene()->enable_bloom = 1;
  this->Scene()->bloom_highlight_threshold = 0.0f;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  // The green avatar's bloom has no red, where "white" would give half.
  EXPECT_EQ(this->PixelOf(*frame, kAvatarX, kY)[0], 0);
  auto bloom = g_context.QueryRtt("controller_rtt_pyramid_without_depth_0");
  ASSERT_TRUE(bloom);
  const float inside = this->FloatPixelOf(bloom->getFBO(), 2, kY)[1];
  const float halo = this->FloatPixelOf(bloom->getFBO(), kW / 2, kY)[1];
  EXPECT_GT(inside, halo);
  EXPECT_GT(halo, 0.05f);
  EXPECT_EQ(this->FloatPixelOf(g_context.QueryRtt("g_rtt_context_hdr")->getFBO(), kW / 2, kY)[1], 0.0f);
}

TYPED_TEST(FrameFinish, TheCameraImageIsLinearInTheHdrTargetAndEncodedAgainInTheFrame) {
  auto frame = this->Frame();
  this->Camera({128, 128, 128, 255});
  this->Scene()->enable_hdr = true;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  auto hdr = g_context.QueryRtt("g_rtt_context_hdr");
  ASSERT_TRUE(hdr);
  EXPECT_NEAR(this->FloatPixelOf(hdr->getFBO(), kOtherX, kY)[0], 0.218f, 0.01f);
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kOtherX, kY), {128, 128, 128, 255}));
  // The avatar keeps the tone map's pixels, not the copy's.
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), {128, 255, 32, 128}));
}

TYPED_TEST(FrameFinish, TheBackgroundColourFillsTheUnmarkedPixelsThroughTheFixedAlphaCopy) {
  auto frame = this->Frame();
  this->Scene()->enable_hdr = true;
  this->Scene()->gl_clear = true;
  this->Scene()->gl_clear_color = glm::vec4(0.5f);
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  // The HDR clear is the colour made linear, 0.25; the copy encodes it again with alpha 0.5.
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kOtherX, kY), {136, 136, 136, 128}));
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), {128, 255, 32, 128}));
}

TYPED_TEST(FrameFinish, TheCopiesOfTheOtherPixelsFollowTheirRules) {
  // Screen passes of one frame beyond those of the same frame with reflection and background
  // colour off: the copy of every unmarked pixel (after a camera image or in RGBA16F) stands
  // alone; otherwise the reflection copy (not in AR mode) and the background colour copy add up.
  const struct {
    const char* name;
    bool camera, rgba16f, reflection;
    int mode;
    bool colour;
    uint64_t extra;
  } kCases[] = {
      {"reflection", false, false, true, 0, false, 1},
      {"reflection in AR mode", false, false, true, 1, false, 0},
      {"background colour", false, false, false, 0, true, 1},
      {"reflection and colour", false, false, true, 0, true, 2},
      {"camera image", true, false, true, 0, true, 0},
      {"RGBA16F", false, true, true, 0, true, 0},
  };
  auto passes = [&](bool reflection, bool colour) {
    this->Frame();
    this->Scene()->enable_ground_reflection = reflection;
    this->Scene()->gl_clear = colour;
    const uint64_t before = kelo::FramePassCounts().quad_passes;
    EXPECT_TRUE(this->Manager().Render());
    return kelo::FramePassCounts().quad_passes - before;
  };
  for (const auto& c : kCases) {
    this->Manager().m_draw_camera_image = false;
    if (c.camera) this->Camera({0, 0, 255, 255});
    this->Scene()->enable_hdr = true;
    this->Scene()->m_hdr_use_rgba16f = c.rgba16f;
    this->Scene()->render_mode = c.mode;
    const uint64_t base = passes(false, false);
    EXPECT_EQ(passes(c.reflection, c.colour), base + c.extra) << c.name;
  }
}

TYPED_TEST(FrameFinish, DepthOfFieldRunsAfterTheToneMapIntoTheFrameOverTheFramesDepth) {
  // A multisampled frame keeps its own buffer while the scene is drawn; the chain resolves it.
  for (int samples : {0, 4}) {
    auto frame = this->Frame(kW, kH, samples);
    this->Camera({0, 0, 255, 255});
    auto lights = this->Lights();
    lights->enable_postprocess = true;
    lights->post.exposure = 0.5f;
    this->Scene()->enable_dof = 1;
    LogCapture log;
    EXPECT_TRUE(this->Manager().Render()) << samples;
    EXPECT_EQ(GLErrorNow(), 0u) << samples;
    EXPECT_FALSE(log.Has("no depth texture")) << samples << log.text();
    EXPECT_EQ(this->Manager().m_hand_over.depth_texture != 0, samples == 0) << samples;
    EXPECT_NE(this->Scene()->dof_depth_stencil, 0u) << samples;
    auto tone_map = g_context.QueryRtt("toneMap");
    ASSERT_TRUE(tone_map);
    EXPECT_EQ(tone_map->width, kW);
    EXPECT_EQ(tone_map->height, kH);
    // "toneMap" selected by the frame's marks: the tone map's green (exposure 0.5) on the
    // avatar, the camera's copy (no green) elsewhere; and it has no depth-stencil buffer left.
    EXPECT_TRUE(ColorNear(this->PixelOf(*tone_map, kAvatarX, kY), {128, 128, 32, 128})) << samples;
    EXPECT_TRUE(ColorNear(this->PixelOf(*tone_map, kOtherX, kY), {0, 0, 255, 255})) << samples;
    GLint attached = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &attached);
    EXPECT_EQ(attached, GL_NONE) << samples;
    EXPECT_EQ(GLRenderTarget::CurRtt, frame.get()) << samples;
    if (samples != 0) continue;
    // The combine: the blur (0.3) in red, the tone-mapped image's green.
    EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), {77, 128, 0, 255}));
    EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kOtherX, kY), {77, 0, 0, 255}));
  }
}

TYPED_TEST(FrameFinish, WithoutAnyDepthDepthOfFieldSaysSoOnceAndPassesTheImageOn) {
  this->Scene()->enable_hdr = true;
  this->Scene()->enable_dof = 1;
  LogCapture log;
  for (int frame_number = 0; frame_number < 2; ++frame_number) {
    this->Frame(kW, kH, 4, 0);
    EXPECT_TRUE(this->Manager().Render());
  }
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(log.Count("the scene has no depth texture, depth of field skipped"), 1u) << log.text();
}

TYPED_TEST(FrameFinish, TheShadowViewNeedsBothSwitches) {
  const struct {
    bool debug, shadow;
    bool shown;
  } kCases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : kCases) {
    auto frame = this->Frame();
    this->Scene()->enable_hdr = true;
    this->Scene()->show_shadow_map = c.debug;
    this->Scene()->enable_shadow = c.shadow;
    this->Scene()->shadow_map_size = 16;
    EXPECT_TRUE(this->Manager().Render());
    EXPECT_EQ(GLErrorNow(), 0u);
    const Rgba magenta{255, 0, 255, 255};
    EXPECT_EQ(this->PixelOf(*frame, kOtherX, kY) == magenta, c.shown) << c.debug << c.shadow;
    EXPECT_EQ(this->PixelOf(*frame, kAvatarX, kY) == magenta, c.shown) << c.debug << c.shadow;
  }
}

// The example's view reads the map's depth itself: a map cleared to depth 0.25 (no light here
// casts a shadow, so no pass clears it again) shows grey 191 (nearer is brighter), not the white
// a comparing depth texture read by a plain sampler gives it, and the map compares again for the
// next frame's shadows.
TYPED_TEST(FrameFinish, TheExampleShadowViewShowsTheMapsDepth) {
  ASSERT_TRUE(UseExampleFinishShaders(*this->Manager().m_global_params));
  constexpr int kMapSize = 16;
  const std::shared_ptr<GLRenderTarget> map = g_context.CheckAndCreateRTT(
      Controller::SHADOW_MPA_NAME + "_0", kMapSize, kMapSize, this->Scene()->shadow_map_target_flags, 0, false,
      GL_RGBA8);
  ASSERT_TRUE(map && map->getTexDepth() != 0);
  map->bind();
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  auto frame = this->Frame();
  this->Scene()->enable_hdr = true;
  this->Scene()->show_shadow_map = true;
  this->Scene()->enable_shadow = true;
  this->Scene()->shadow_map_size = kMapSize;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kOtherX, kY), {191, 191, 191, 255}));
  GLint mode = 0;
  glBindTexture(GL_TEXTURE_2D, map->getTexDepth());
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);
}

TYPED_TEST(FrameFinish, EveryDrawnInstanceEndsItsFrameUnlessRenderingIsOff) {
  for (bool render : {true, false}) {
    this->Frame();
    this->Scene()->enable_render = render;
    this->Current()->state->appearance_dirty = true;
    this->Current()->state->transform_dirty = true;
    EXPECT_TRUE(this->Manager().Render());
    EXPECT_EQ(this->Current()->state->appearance_dirty, !render);
    EXPECT_EQ(this->Current()->state->transform_dirty, !render);
  }
}

// ---- The cartoon bloom ----

const std::vector<std::string> kSixteen = {"rt_preback", "rt_temp",   "rt_temp2",  "rt_temp3", "rt_temp4",  "rt_temp5",
                                           "rt_temp6",   "rt_temp7",  "rt_temp8",  "rt_temp9", "rt_temp10", "rt_temp11",
                                           "rt_temp12",  "rt_temp13", "rt_temp14", "rt_temp15"};

TYPED_TEST(FrameFinish, CartoonBloomMakesItsTargetsAndCompositesOnlyOverTheAvatar) {
  auto frame = this->Frame();
  this->Camera({0, 0, 255, 255});
  this->Scene()->enable_cartoon_bloom = true;
  LogCapture log;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_FALSE(log.Has("cartoon bloom release rt")) << log.text();
  EXPECT_FALSE(log.Has("cartoon bloom recreate rt")) << log.text();

  auto& targets = this->Scene()->post_render_targets;
  EXPECT_EQ(targets.size(), 17u);
  const std::array<int, 16> kSizes = {0, 0, 256, 256, 256, 256, 128, 128, 128, 64, 64, 64, 32, 32, 32, 256};
  for (size_t i = 0; i < kSixteen.size(); ++i) {
    auto target = this->CartoonTarget(kSixteen[i]);
    ASSERT_TRUE(target) << kSixteen[i];
    EXPECT_TRUE(target->m_created) << kSixteen[i];
    EXPECT_EQ(target->m_width, kSizes[i] ? kSizes[i] : kW) << kSixteen[i];
    EXPECT_EQ(target->m_height, kSizes[i] ? kSizes[i] : kH) << kSixteen[i];
  }
  auto final_target = this->CartoonTarget("rt_final");
  ASSERT_TRUE(final_target);
  EXPECT_FALSE(final_target->m_created);
  EXPECT_EQ(final_target->m_fbo, frame->getFBO());
  EXPECT_EQ(this->Scene()->post_target_size, (std::vector<int32_t>{kW, kH}));

  // Pass 1 copies the frame as the queues left it; the threshold, blur step and merge passes
  // get their values under the names the programs use.
  EXPECT_EQ(this->PixelOf(this->CartoonTarget("rt_preback")->m_fbo, kAvatarX, kY), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(this->PixelOf(this->CartoonTarget("rt_preback")->m_fbo, kOtherX, kY), (Rgba{0, 0, 255, 255}));
  EXPECT_TRUE(ColorNear(this->PixelOf(this->CartoonTarget("rt_temp3")->m_fbo, 9, 9), {255, 15, 89, 255}));
  EXPECT_TRUE(ColorNear(this->PixelOf(this->CartoonTarget("rt_temp4")->m_fbo, 9, 9), {143, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(this->PixelOf(this->CartoonTarget("rt_temp5")->m_fbo, 9, 9), {0, 255, 0, 255}));
  EXPECT_TRUE(ColorNear(this->PixelOf(this->CartoonTarget("rt_temp15")->m_fbo, 9, 9), {61, 61, 71, 57}));

  // The composite writes the default coefficient over the avatar only.
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), {255, 191, 0, 255}));
  EXPECT_EQ(this->PixelOf(*frame, kOtherX, kY), (Rgba{0, 0, 255, 255}));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(GLRenderTarget::CurRtt, frame.get());
}

TYPED_TEST(FrameFinish, ASizeChangeReleasesTheSeventeenTargetsInKeyOrderAndMakesThemOnce) {
  const struct { int width, height; } kChanges[] = {{kW + 2, kH}, {kW + 2, kH + 2}};
  this->Scene()->enable_cartoon_bloom = true;
  this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  for (const auto& c : kChanges) {
    auto before = this->CartoonTarget("rt_temp2");
    auto frame = this->Frame(c.width, c.height);
    LogCapture log;
    EXPECT_TRUE(this->Manager().Render());
    EXPECT_EQ(GLErrorNow(), 0u);
    const std::string text = log.text();
    std::vector<std::string> keys = kSixteen;
    keys.push_back("rt_final");
    std::sort(keys.begin(), keys.end());
    size_t at = 0;
    for (const std::string& key : keys) {
      const size_t found = text.find("cartoon bloom release rt : " + key + "\n", at);
      ASSERT_NE(found, std::string::npos) << key << "\n" << text;
      at = found + 1;
    }
    EXPECT_EQ(log.Count("cartoon bloom release rt : "), 17u);
    EXPECT_EQ(log.Count("cartoon bloom recreate rt"), 1u);
    EXPECT_GT(text.find("cartoon bloom recreate rt"), at);
    // The fixed-size levels are made again too; the output's own framebuffer survives.
    EXPECT_FALSE(before->m_created);
    EXPECT_NE(this->CartoonTarget("rt_temp2"), before);
    EXPECT_EQ(this->CartoonTarget("rt_preback")->m_width, c.width);
    EXPECT_EQ(this->CartoonTarget("rt_preback")->m_height, c.height);
    EXPECT_TRUE(glIsFramebuffer(frame->getFBO()));
    EXPECT_EQ(this->Scene()->post_target_size, (std::vector<int32_t>{c.width, c.height}));
  }
}

TYPED_TEST(FrameFinish, CartoonBloomRunsOnlyWithItsSwitchAndNeverOnAnHdrFrame) {
  this->Frame();
  LogCapture log;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_TRUE(this->Scene()->post_render_targets.empty());
  EXPECT_EQ(this->Passes().m_programs.count("cbloom_0"), 0u);

  this->Scene()->enable_cartoon_bloom = true;
  this->Scene()->enable_hdr = true;
  this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_TRUE(this->Scene()->post_render_targets.empty());

  // Off and on again at one size keeps the targets, without a message.
  this->Scene()->enable_hdr = false;
  this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  auto made = this->CartoonTarget("rt_temp5");
  this->Scene()->enable_cartoon_bloom = false;
  this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(this->CartoonTarget("rt_temp5"), made);
  this->Scene()->enable_cartoon_bloom = true;
  this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(this->CartoonTarget("rt_temp5"), made);
  EXPECT_FALSE(log.Has("cartoon bloom re")) << log.text();
}

TYPED_TEST(FrameFinish, AfterAGlReleaseTheTargetsComeBackWithoutMessages) {
  this->Scene()->enable_cartoon_bloom = true;
  this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  this->Scene()->LazyFreeGLResource();
  EXPECT_TRUE(this->Scene()->post_render_targets.empty());
  LogCapture log;
  auto frame = this->Frame();
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(this->Scene()->post_render_targets.size(), 17u);
  EXPECT_FALSE(log.Has("cartoon bloom re")) << log.text();
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), {255, 191, 0, 255}));
}

// ---- The example controller's own shaders ----

TYPED_TEST(FrameFinish, TheExampleControllersShadersBuildAndFinishTheFrame) {
  ASSERT_TRUE(UseExampleFinishShaders(*this->Manager().m_global_params));
  auto built = [&] {
    for (const auto& [name, program] : this->Passes().m_programs) EXPECT_TRUE(program && program->program != 0) << name;
  };

  // HDR with bloom: the green avatar tone-mapped, the grey camera image copied back to grey.
  auto frame = this->Frame();
  this->Camera({128, 128, 128, 255});
  this->Scene()->enable_bloom = 1;
  this->Scene()->show_shadow_map = true;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(this->Passes().m_programs.count("#define ENABLE_BLOOM\nscreen_tone_map"), 1u);
  built();
  this->Scene()->show_shadow_map = false;
  EXPECT_TRUE(this->Manager().Render());
  const Rgba avatar = this->PixelOf(*frame, kAvatarX, kY);
  EXPECT_GT(avatar[1], 200) << int(avatar[1]);
  EXPECT_LT(avatar[0], 100) << int(avatar[0]);
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kOtherX, kY), {128, 128, 128, 255}));

  // The cartoon bloom on a frame drawn straight into its target: every program builds, the
  // merged glow comes from the avatar's half, and the camera image stays as it was.
  frame = this->Frame();
  this->Scene()->enable_bloom = 0;
  this->Scene()->enable_cartoon_bloom = true;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(this->Passes().m_programs.count("cbloom_add"), 1u);
  built();
  const uint32_t glow = this->CartoonTarget("rt_temp15")->m_fbo;
  const Rgba left = this->PixelOf(glow, 64, 128), right = this->PixelOf(glow, 240, 128);
  EXPECT_GT(left[1], 25) << int(left[1]);
  EXPECT_GT(left[1], right[1]) << int(right[1]);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(this->PixelOf(*frame, kOtherX, kY), (Rgba{128, 128, 128, 255}));
  EXPECT_TRUE(ColorNear(this->PixelOf(*frame, kAvatarX, kY), {0, 255, 0, 255}));
}

}  // namespace
}  // namespace kelo::test
