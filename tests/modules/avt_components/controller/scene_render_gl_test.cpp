// The avatar scene's frame on the 3.3 compatibility and core contexts, drawn by the controller as
// the main loop draws it, with a mesh covering the left half of the frame and pixels, stencil and
// targets read back: the render switch, the HDR target and its clear, the camera image and
// background layers behind the avatar, the depth-stencil buffer lent and given back, the
// shadow maps, the AR mask pyramid, and the GL release.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture_size.h"
#include "core/gl/gl_texture.h"
#include "core/gl/shader_source_manager.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/avatar_pass_shaders.h"
#include "tests/modules/avt_components/scene/background_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

constexpr int kW = 16, kH = 8;
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kClear{0, 0, 0, 0};

// Two triangles over the left half of the frame.
const char kVertex[] =
    "#version 330\n#define SHADER_NAME frame_test_vs\n"
    "void main(){ int i = gl_VertexID;\n"
    "  float x = (i == 1 || i == 2 || i == 4) ? 0.0 : -1.0;\n"
    "  float y = (i == 2 || i == 4 || i == 5) ? 1.0 : -1.0;\n"
    "  gl_Position = vec4(x, y, 0.5, 1.0); }\n";
const char kFragment[] =
    "#version 330\n#define SHADER_NAME frame_test_fs\nout vec4 color;\n"
    "void main(){ color = vec4(0.0, 1.0, 0.0, 1.0); }\n";
// The blur writes a constant, so a read-back shows which channels a pass wrote.
const char kConstantBlur[] = "void main() { gl_FragColor = vec4(0.0, 0.5, 0.0, 0.0); }\n";

// A layer whose draw fails.
class ThrowingLayer : public Controller::SpriteComponent {
 public:
  int GetType() override { return kBackground; }
  void Render(Controller::SceneParams*, Controller::SpriteRenderer*, double) override {
    throw std::runtime_error("layer draw failed");
  }
};

template <class Base>
class SceneRender : public SceneGLFixture<Base>, public ControllerBundles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    ShaderSourceManager::getInstance().AddShaderSource(kVertex);
    ShaderSourceManager::getInstance().AddShaderSource(kFragment);
    PackageEntries files = BackgroundControllerShaders();
    files["complete_shader/dual_kawase_blur_vs.glsl"] = kQuadVertex;
    files["complete_shader/dual_kawase_blur_fs.glsl"] = kConstantBlur;
    ASSERT_GE(MakeController(files), 1);
    ASSERT_TRUE(Scene() && Current());
    Scene()->frame_width = Scene()->input_width = kW;
    Scene()->frame_height = Scene()->input_height = kH;
    camera = RgbaTexture(1, 1, kBlue.data());
    g_context.m_texid_raw_input = camera;
    g_context.m_texid_raw_input_is_external = false;
  }
  void TearDown() override {
    Manager().m_render_instances.clear();
    Manager().m_draw_camera_image = false;
    bundle.reset();
    g_context.m_texid_raw_input = 0;
    glDeleteTextures(1, &camera);
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLBackend::getInstance().rasterState = {};
    // The context's own passes were built on this test's GL context.
    g_context.m_techniques.clear();
    GLTechniqueBase::ClearGLResource();
    SceneGLFixture<Base>::TearDown();
  }

  // The current instance carries the half-frame mesh and is drawn this frame.
  void AddMesh() {
    bundle = std::make_unique<MeshBundle>(VertexIdMesh("body", "Body", 6));
    Controller::MeshComponentObject& o = *bundle->object;
    o.m_draw_mesh = o.m_mesh;
    for (kelo::MeshPrimitive& p : o.m_draw_mesh->primitives) {
      o.m_vertex_shader_names[p.name] = "frame_test_vs";
      o.m_fragment_shader_names[p.name] = "frame_test_fs";
      o.m_materials_json[p.name] = nlohmann::json::object();
    }
    std::vector<float> none;
    o.ComputeBlendshape(none, 0, 0);
    bundle->component->m_uuid = kMeshHandle;
    auto& avatars = Scene()->avatar_system;
    ASSERT_TRUE(avatars.AddItem(avatars.FGetInstance(Current()->entity), kMeshHandle, "body", {"Body"}));
    Current()->mesh_objects.push_back(bundle->object);
    Manager().m_render_instances[static_cast<int>(CurrentEntity())] = Current();
  }
  // The frame target: colour with a depth-stencil renderbuffer, cleared and current.
  std::shared_ptr<GLRenderTarget> Frame() {
    auto frame = g_context.CheckAndCreateRTT("scene_render_test_frame", kW, kH, 2, 0, false, GL_RGBA8);
    frame->bind();
    glViewport(0, 0, kW, kH);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GLBackend::getInstance().InitState();
    return frame;
  }
  static Rgba PixelOf(const GLRenderTarget& target, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFBO());
    return ReadPixel(x, y);
  }
  static int StencilOf(const GLRenderTarget& target, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFBO());
    GLubyte value = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
  }
  static int DepthStencilAttachment() {
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
  }

  static constexpr uint32_t kMeshHandle = 9;
  std::unique_ptr<MeshBundle> bundle;
  GLuint camera = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(SceneRender, Contexts);

TYPED_TEST(SceneRender, TheCameraImageFillsOnlyWhatTheAvatarLeavesUncovered) {
  this->AddMesh();
  auto frame = this->Frame();
  this->Manager().m_draw_camera_image = true;
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(this->PixelOf(*frame, 3, 4), kGreen);
  EXPECT_EQ(this->StencilOf(*frame, 3, 4), 16);
  EXPECT_EQ(this->PixelOf(*frame, 12, 4), kBlue);
  EXPECT_EQ(this->StencilOf(*frame, 12, 4), 0);
  EXPECT_EQ(this->Manager().m_hand_over.output, frame.get());
  EXPECT_TRUE(this->Manager().m_hand_over.background_drawn);
  EXPECT_FALSE(this->Manager().m_hand_over.hdr_used);
}

TYPED_TEST(SceneRender, WithRenderingOffTheFrameStaysAsItWas) {
  this->AddMesh();
  auto frame = this->Frame();
  this->Manager().m_draw_camera_image = true;
  this->Scene()->enable_render = false;
  // GL tampered with behind the cache stays tampered: the render makes no GL call.
  glDisable(GL_DEPTH_TEST);
  EXPECT_TRUE(this->Manager().Render());
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  for (int x : {3, 12}) EXPECT_EQ(this->PixelOf(*frame, x, 4), kClear) << x;
  EXPECT_EQ(this->StencilOf(*frame, 3, 4), 0);
}

TYPED_TEST(SceneRender, NoControllerSceneOrTargetIsFalse) {
  LogCapture log;
  GLRenderTarget::CurRtt = nullptr;
  EXPECT_FALSE(this->Manager().Render());
  EXPECT_TRUE(log.Has("Render: no render target is current")) << log.text();
  this->Manager().Destroy();
  this->Frame();
  EXPECT_FALSE(this->Manager().Render());
}

TYPED_TEST(SceneRender, ThePostProcessedSceneIsDrawnIntoTheHdrTargetOverTheFramesStencil) {
  this->AddMesh();
  const struct {
    bool rgba16f;
    int format;
  } kCases[] = {{false, GL_R11F_G11F_B10F}, {true, GL_RGBA16F}};
  for (const auto& c : kCases) {
    auto frame = this->Frame();
    this->Scene()->enable_hdr = true;
    this->Scene()->m_hdr_use_rgba16f = c.rgba16f;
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
    float expected[4];
  } kCases[] = {{true, {0.25f, 0.25f, 0.25f, 0.5f}}, {false, {0, 0, 0, 0}}};
  for (const auto& c : kCases) {
    this->Frame();
    this->Scene()->enable_bloom = 1;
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
  EXPECT_EQ(GLRenderTarget::CurRtt, frame.get());
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(frame->getFBO()));
  EXPECT_EQ(this->DepthStencilAttachment(), static_cast<int>(frame->getRboDepth()));
  auto hdr = g_context.QueryRtt("g_rtt_context_hdr");
  ASSERT_TRUE(hdr);
  glBindFramebuffer(GL_FRAMEBUFFER, hdr->getFBO());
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
  EXPECT_TRUE(this->Manager().m_hand_over.background_drawn);
}

TYPED_TEST(SceneRender, OnlyTheLowerHandleDrawsItsOwnBackgroundAndTheScenesLayersStayBack) {
  const int images = CreateItem(BackgroundBundle(
      "", {{"red.png", SolidImage(4, 4, kRedImage)}, {"blue.png", SolidImage(4, 4, kBlueImage)}}));
  const int layer = CreateItem(BackgroundBundle(R"({"tex_bg": "bg.png"})", {{"bg.png", SolidImage(4, 4, 0xFF00FF00)}}));
  ASSERT_EQ(vkBindItemsToScene(static_cast<int>(this->Scene()->handle), &layer, 1), 1);
  const uint32_t second = this->Manager().CreateInstance(this->Scene()->handle);
  ASSERT_NE(second, 0u);
  auto lower = this->Current();
  auto higher = this->Scene()->instances.at(second);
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
  for (auto& light : lights->lights) light.cast_shadow = false;
  lights->lights[2].cast_shadow = true;
  this->Scene()->light_system.m_current_lights = lights;
  this->Scene()->enable_shadow = true;
  this->Scene()->shadow_map_size = 32;
  auto frame = this->Frame();
  glViewport(1, 2, 5, 6);
  this->Manager().RenderShadowMap();
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_FALSE(g_context.QueryRtt("controller_shadow_map_0"));
  EXPECT_FALSE(g_context.QueryRtt("controller_shadow_map_1"));
  auto map = g_context.QueryRtt("controller_shadow_map_2");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->width, 32);
  EXPECT_NE(map->getTexDepth(), 0u);
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{1, 2, 5, 6}));
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(frame->getFBO()));
}

TYPED_TEST(SceneRender, TheShadowMapEdgeStaysWithinWhatTheContextHolds) {
  const int scene = static_cast<int>(this->Scene()->handle);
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
  this->Manager().CustomPassDepthToAlpha(this->Manager().m_render_instances);
  EXPECT_EQ(GLErrorNow(), 0u);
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
  EXPECT_EQ(level1->width, kW / 2);
  EXPECT_EQ(this->PixelOf(*level1, 2, 2), (Rgba{0, 128, 0, 0}));
  EXPECT_TRUE(ColorNear(this->PixelOf(*level0, 2, 2), Rgba{255, 128, 255, 255}, 1));
  // Outside AR mode nothing is drawn.
  this->Scene()->render_mode = 0;
  this->Scene()->depth_to_alpha_mask_blur_iterator_count = 2;
  this->Manager().CustomPassDepthToAlpha(this->Manager().m_render_instances);
  EXPECT_FALSE(g_context.QueryRtt("rtt_pyramid_without_depth_2"));
}

TYPED_TEST(SceneRender, AfterAGLReleaseTheNextFrameMatchesTheLast) {
  this->AddMesh();
  this->Manager().m_draw_camera_image = true;
  auto frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  const std::vector<uint8_t> before = (glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO()), ReadPixels(0, 0, kW, kH));
  vkReleaseGLResources();
  g_context.DeletePendingGLObjects();
  frame = this->Frame();
  ASSERT_TRUE(this->Manager().Render());
  EXPECT_EQ(GLErrorNow(), 0u);
  glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
  const std::vector<uint8_t> after = ReadPixels(0, 0, kW, kH);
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
  g_context.DeletePendingGLObjects();
  vkReleaseGLResourcesSafe();
  g_context.DeletePendingGLObjects();
  EXPECT_TRUE(glIsProgram(program));
}

// The whole avatar frame, clock to render, picks the dressed current instance and draws it, also
// on the core profile.
TYPED_TEST(SceneRender, OneMainLoopFrameDrawsTheCurrentInstance) {
  this->AddMesh();
  this->Manager().m_render_instances.clear();
  g_context.m_output_image_size = {kW, kH};
  g_context.g_image_w = kW;
  g_context.g_image_h = kH;
  auto frame = this->Frame();
  this->Manager().m_draw_camera_image = true;
  EXPECT_TRUE(this->Manager().MainLoop());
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
