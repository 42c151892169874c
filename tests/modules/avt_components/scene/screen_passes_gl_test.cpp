// The avatar frame's bloom and depth-of-field passes on the 3.3 compatibility and core contexts,
// run as the frame renderer runs them, with fixture shaders of ours that put the values they are
// given into pixels: pyramid sizes and formats, draw counts, a bright block's halo, the
// threshold, a missing program, the blur variant's own key, the circle-of-confusion uniforms,
// the kernel choice reaching the screen, the debug view, and the frames the pass refuses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/post_process_bloom.h"
#include "modules/avt_components/scene/post_process_dof.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "tests/modules/avt_components/scene/avatar_pass_shaders.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::BloomPassParam;
using Controller::DOFPassParam;
using Controller::MakeGLReleasable;
using Controller::PostProcessBloom;
using Controller::PostProcessDOF;
using Controller::SceneParams;

// A float RGBA texture of one value per texel (rows bottom first).
GLuint FloatTexture(int w, int h, const std::vector<float>& rgba) {
  // Half-float storage keeps values above 1, which the bloom tests need: a block of 4.0 would be
  // clamped to 1.0 in an 8-bit format. The caller owns the returned name and deletes it.
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, rgba.data());
  // The default minifying filter expects mipmaps, and this texture has level 0 alone. Without a
  // plain filter it would be incomplete and not sample its data.
  for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glTexParameteri(GL_TEXTURE_2D, p, GL_LINEAR);
  for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) glTexParameteri(GL_TEXTURE_2D, p, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

// value inside the block of side `side` at the centre of a w x h image, background elsewhere.
std::vector<float> Block(int w, int h, int side, float value, float background) {
  std::vector<float> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Doubling the coordinates compares pixel centres with the image centre in whole numbers.
      // With w = 16 and side = 4, x = 6 gives |13 - 16| = 3, inside, and x = 5 gives 5, outside,
      // so the block covers 6..9.
      const bool in = std::abs(2 * x + 1 - w) < side && std::abs(2 * y + 1 - h) < side;
      const float v = in ? value : background;
      out.insert(out.end(), {v, v, v, 1.0f});
    }
  return out;
}

// The red channel of a float framebuffer, rows bottom first.
std::vector<float> ReadRed(GLuint fbo, int w, int h) {
  // The caller's framebuffer binding is put back after the read, so a check between two passes
  // does not change where later drawing goes.
  const GLint bound = Int(GL_FRAMEBUFFER_BINDING);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // Whole RGBA pixels are read, four floats each, and thinned to red below, which also serves
  // single-channel images. Pixel (x, y) ends up at index y * w + x.
  std::vector<float> out(static_cast<size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  std::vector<float> red;
  for (size_t i = 0; i < out.size(); i += 4) red.push_back(out[i]);
  return red;
}

// The fixture keeps what one frame hands to the next: programs in the post processor, named images
// in g_context, settings in the scene. A test calls Target first, then Bloom or Dof, and checks
// the result through Named, ReadRed or FramePixel.
template <class Base>
class ScreenPasses : public SceneGLFixture<Base> {
 protected:
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    global = GlobalData(ScreenPassShaders());
    scene = MakeGLReleasable<SceneParams>(nullptr, -1);
  }
  // Programs, wrapper, framebuffer and named images are let go before the base class tears down.
  // g_context is not a member of this fixture, so images left in it could be found by name in a
  // later test.
  void TearDown() override {
    global->post_processor->Destroy();
    target.reset();
    frame.reset();
    g_context.m_rtts.clear();
    SceneGLFixture<Base>::TearDown();
  }
  // The frame's target of this size, wrapped as the frame renderer finds it.
  GLRenderTarget& Target(int w, int h) {
    // Each call replaces the previous framebuffer and its wrapper, so a reference returned earlier
    // is dead afterwards. The images in g_context stay, which lets a test change the frame size
    // and see the passes adapt.
    frame = std::make_unique<TestFramebuffer>(w, h);
    target.reset(GLRenderTargetFactory::CopyOutterRTT(static_cast<int>(frame->fbo()), w, h,
                                                      static_cast<int>(frame->texture())));
    return *target;
  }
  // A new pass object is built for each call, so whatever carries over between calls lives in
  // global, scene or g_context. The result is a texture name, with 0 for no bloom.
  uint32_t Bloom(uint32_t colour) {
    BloomPassParam param{target.get(), global, scene, &g_context, colour};
    PostProcessBloom pass(param);
    return pass.UseBloom();
  }
  // Nothing is returned here: the pass draws its result into the frame's target, where FramePixel
  // reads it.
  void Dof(uint32_t colour, uint32_t depth) {
    DOFPassParam param{target.get(), global, scene, &g_context, colour, depth};
    PostProcessDOF pass(param);
    pass.UseDOF();
  }
  // Uses find because operator[] would insert an empty entry for a missing name. Null means that
  // no pass has made that image, which some tests expect.
  std::shared_ptr<GLRenderTarget> Named(const std::string& name) {
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? nullptr : it->second;
  }
  Rgba FramePixel(int x, int y) {
    const GLint bound = Int(GL_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_FRAMEBUFFER, frame->fbo());
    const Rgba px = ReadPixel(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return px;
  }

  std::shared_ptr<Controller::ControllerGlobalParams> global;
  std::shared_ptr<SceneParams> scene;
  std::unique_ptr<TestFramebuffer> frame;
  // Wraps the names that frame holds, so it is reset before frame in TearDown. Declared after
  // frame, it is also destroyed first.
  std::unique_ptr<GLRenderTarget> target;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Each TYPED_TEST below runs once per context type. The fixture's base depends on that type, which
// is why the tests reach its members through this->.
TYPED_TEST_SUITE(ScreenPasses, Contexts);

// Of the seven draws one makes the highlights, as the one-level test shows, and six serve the
// three smaller levels.
TYPED_TEST(ScreenPasses, BloomPyramidHalvesToCompleteHalfFloatImagesInSevenDraws) {
  struct Case {
    int w, h;
    std::array<std::array<int, 2>, 4> levels;
  };
  // Odd sizes round down, 1281 to 640 and 721 to 360, and a side of 1 stays 1 instead of reaching
  // 0. The second case runs with the first one's images still stored under the same names, so they
  // must be replaced to fit.
  const Case cases[] = {{1281, 721, {{{1281, 721}, {640, 360}, {320, 180}, {160, 90}}}},
                        {1, 1, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    this->Target(c.w, c.h);
    // One texel stretched over the frame: the level sizes expected below can come from the target
    // alone, not from the colour texture.
    const GLuint colour = FloatTexture(1, 1, {2.f, 2.f, 2.f, 1.f});
    // The counter is a running total, so the pass's own draws are the difference between two
    // readings.
    const uint64_t draws = FramePassCounts().draws;
    const uint32_t bloom = this->Bloom(colour);
    EXPECT_EQ(FramePassCounts().draws - draws, 7u);
    for (int n = 0; n < 4; ++n) {
      const auto image = this->Named("controller_rtt_pyramid_without_depth_" + std::to_string(n));
      ASSERT_TRUE(image) << n;
      EXPECT_EQ(image->width, c.levels[static_cast<size_t>(n)][0]) << n;
      EXPECT_EQ(image->height, c.levels[static_cast<size_t>(n)][1]) << n;
      EXPECT_EQ(image->format, GL_RGB16F) << n;
      glBindFramebuffer(GL_FRAMEBUFFER, image->getFBO());
      EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << n;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (n == 0) {
        // The bloom handed back is the full-size level itself, not a further copy.
        EXPECT_EQ(bloom, image->getTex());
      }
    }
    // The scene's default is four levels, numbered 0 to 3, so no fifth image may appear.
    EXPECT_EQ(this->Named("controller_rtt_pyramid_without_depth_4"), nullptr);
    glDeleteTextures(1, &colour);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(ScreenPasses, OneLevelReturnsTheHighlightsUnblurred) {
  this->Target(4, 4);
  this->scene->bloom_pyramid_levels = 1;
  const GLuint colour = FloatTexture(1, 1, {1.5f, 1.5f, 1.5f, 1.f});
  const uint64_t draws = FramePassCounts().draws;
  const uint32_t bloom = this->Bloom(colour);
  EXPECT_EQ(FramePassCounts().draws - draws, 1u);
  const auto image = this->Named("controller_rtt_pyramid_without_depth_0");
  ASSERT_TRUE(image);
  EXPECT_EQ(bloom, image->getTex());
  // The threshold is subtracted from what passes it: 1.5 with the default 0.99 leaves 0.51. Index
  // 5 is pixel (1, 1) of the 4 x 4 image, and the tolerance covers half-float rounding.
  EXPECT_NEAR(ReadRed(image->getFBO(), 4, 4)[5], 1.5f - 0.99f, 1e-3f);
  glDeleteTextures(1, &colour);
}

TYPED_TEST(ScreenPasses, BrightBlockGlowsOutsideItselfAndNothingBelowTheThresholdDoes) {
  constexpr int kW = 64, kH = 64;
  this->Target(kW, kH);
  struct Case {
    const char* name;
    float block, threshold;
    bool glows;
  };
  // The background of 0.5 lies under both thresholds, so it adds nothing in either case. The
  // block's 4.0 passes 0.99 but not 4.5, which must leave the whole image black.
  const Case cases[] = {{"bright block", 4.0f, 0.99f, true}, {"below threshold", 4.0f, 4.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->scene->bloom_highlight_threshold = c.threshold;
    const GLuint colour = FloatTexture(kW, kH, Block(kW, kH, 8, c.block, 0.5f));
    const uint32_t bloom = this->Bloom(colour);
    ASSERT_NE(bloom, 0u);
    const std::vector<float> red = ReadRed(this->Named("controller_rtt_pyramid_without_depth_0")->getFBO(), kW, kH);
    auto at = [&](int x, int y) { return red[static_cast<size_t>(y) * kW + x]; };
    // The block spans 28..35; 2 and 4 pixels outside it lies the halo.
    for (const auto& [x, y] : std::vector<std::array<int, 2>>{{25, 32}, {32, 26}, {38, 32}, {32, 37}}) {
      if (c.glows) {
        EXPECT_GT(at(x, y), 0.05f) << x << "," << y;
      } else {
        EXPECT_EQ(at(x, y), 0.0f) << x << "," << y;
      }
    }
    // The corners lie 28 pixels from the block on both axes, beyond the blur's reach. They must be
    // exactly 0, which also shows that the background was cut off entirely.
    for (const auto& [x, y] : std::vector<std::array<int, 2>>{{0, 0}, {63, 0}, {0, 63}, {63, 63}})
      EXPECT_EQ(at(x, y), 0.0f) << x << "," << y;
    if (c.glows) {
      EXPECT_GT(at(32, 32), at(25, 32));
    }
    glDeleteTextures(1, &colour);
  }
}

TYPED_TEST(ScreenPasses, BloomKeepsItsOwnBlurVariantApartFromTheDepthToAlphaOne) {
  constexpr int kW = 16, kH = 16;
  this->Target(kW, kH);
  const GLuint colour = FloatTexture(kW, kH, Block(kW, kH, 4, 4.0f, 0.5f));
  // EXPECT is used because a failing ASSERT returns without a value, which a lambda returning a
  // vector cannot do.
  auto bloom = [&] {
    EXPECT_NE(this->Bloom(colour), 0u);
    return ReadRed(this->Named("controller_rtt_pyramid_without_depth_0")->getFBO(), kW, kH);
  };
  const std::vector<float> alone = bloom();
  // The depth-to-alpha blur built first under the shared name must not change the bloom.
  Controller::PostProcessor& passes = *this->global->post_processor;
  // Dropping the programs built by the first run makes the one created next the first under the
  // shared name, the order in which a mix-up would show.
  passes.Destroy();
  passes.CreateShader(PostProcessBloom::kBlurProgram, kQuadVertex,
                      "#define DEPTH_ALPHA\nvoid main() { gl_FragColor = vec4(9.0); }\n");
  // The planted shader writes 9.0 to each pixel, so a bloom that picked it up could not match.
  // Exact equality is fair, as both runs draw the same input with the same programs.
  EXPECT_EQ(bloom(), alone);
  EXPECT_EQ(passes.m_programs.count(PostProcessBloom::kBlurVariant), 1u);
  glDeleteTextures(1, &colour);
}

TYPED_TEST(ScreenPasses, BloomWithoutItsProgramsGivesNoBloom) {
  // With the vertex shader alone no pass program can be built. The result must be 0 and the draw
  // count unchanged, so the failure is noticed before drawing starts.
  this->global = GlobalData({{"complete_shader/quad_vs.glsl", kQuadVertex}});
  this->Target(4, 4);
  const GLuint colour = FloatTexture(1, 1, {4.f, 4.f, 4.f, 1.f});
  const uint64_t draws = FramePassCounts().draws;
  EXPECT_EQ(this->Bloom(colour), 0u);
  EXPECT_EQ(FramePassCounts().draws, draws);
  // A threshold program alone still gives no bloom when the blur cannot build.
  this->global = GlobalData({{"complete_shader/quad_vs.glsl", kQuadVertex},
                             {"complete_shader/threshold_fs.glsl", kThreshold}});
  EXPECT_EQ(this->Bloom(colour), 0u);
  glDeleteTextures(1, &colour);
}

// A depth texture of the frame's size; the fixture passes read none of it.
GLuint DepthTexture(int w, int h) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // No data is passed, so the texels are undefined and no expected value may depend on them. The
  // tests need a valid, non-zero texture name.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

TYPED_TEST(ScreenPasses, CircleOfConfusionGetsTheLensOfTheSceneDefaults) {
  constexpr int kW = 8, kH = 2;
  this->Target(kW, kH);
  const GLuint colour = RgbaTexture(1, 1, Texels(1, {0, 128, 0, 255}).data()), depth = DepthTexture(kW, kH);
  this->Dof(colour, depth);
  const auto coc = this->Named("CoCCalculation");
  ASSERT_TRUE(coc);
  EXPECT_EQ(coc->format, GL_R32F);
  EXPECT_EQ(coc->width, kW);
  const std::vector<float> red = ReadRed(coc->getFBO(), kW, kH);
  // The fixture shader writes a different value into each column, so red[0] to red[4] are five
  // values read from the bottom row. red[1] is the coefficient that the lens test at the end gets
  // for 20, 50 and 5.6.
  EXPECT_FLOAT_EQ(red[0], 5.0f);
  EXPECT_NEAR(red[1], 0.04844f, 1e-5f);
  EXPECT_FLOAT_EQ(red[2], 0.125f);
  EXPECT_FLOAT_EQ(red[3], 15.0f);
  EXPECT_FLOAT_EQ(red[4], 6000.0f);
  for (const char* name : {"screen_common_rgba16fping", "screen_common_rgba16fpong"}) {
    const auto image = this->Named(name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->format, GL_RGBA16F) << name;
    EXPECT_EQ(image->width, kW) << name;
  }
  glDeleteTextures(1, &colour);
  glDeleteTextures(1, &depth);
}

TYPED_TEST(ScreenPasses, EachKernelSizeReachesTheScreenAndDebugShowsTheCircleOfConfusion) {
  constexpr int kW = 4, kH = 4;
  this->Target(kW, kH);
  const GLuint colour = RgbaTexture(1, 1, Texels(1, {0, 128, 0, 255}).data()), depth = DepthTexture(kW, kH);
  struct Case {
    int32_t kernel;
    uint8_t red;
  };
  // One pass object after another on the same cache, as frames run: a new size must show.
  const Case cases[] = {{0, 26}, {1, 51}, {3, 102}, {2, 77}, {4, 77}, {-1, 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel);
    this->scene->dof_kernel_size = c.kernel;
    const uint64_t draws = FramePassCounts().draws;
    this->Dof(colour, depth);
    EXPECT_EQ(FramePassCounts().draws - draws, 5u);
    EXPECT_TRUE(ColorNear(this->FramePixel(1, 1), {c.red, 128, 0, 255}));
  }
  this->scene->enable_dof_debug = 1;
  const uint64_t draws = FramePassCounts().draws;
  this->Dof(colour, depth);
  // The debug view takes two draws instead of five, and the frame's green of 128 is gone from the
  // pixel, so the view replaces the image and is not laid over it.
  EXPECT_EQ(FramePassCounts().draws - draws, 2u);
  EXPECT_TRUE(ColorNear(this->FramePixel(1, 1), {0, 0, 255, 255}));
  glDeleteTextures(1, &colour);
  glDeleteTextures(1, &depth);
}

TYPED_TEST(ScreenPasses, DepthOfFieldPassesTheSharpFrameOnWhenItCannotComputeAndSaysSoOnce) {
  constexpr int kW = 4, kH = 4;
  this->Target(kW, kH);
  const GLuint colour = RgbaTexture(1, 1, Texels(1, {0, 128, 0, 255}).data()), depth = DepthTexture(kW, kH);
  struct Case {
    const char* name;
    float focal, focus, max_coc, aperture;
    bool with_depth;
    const char* line;
    // The default lets the other rows leave this out; the last row alone sets it.
    bool without_shader = false;
  };
  const Case cases[] = {
      {"focus at the focal length", 20.f, 20.f, 8.f, 5.6f, true, "give no lens"},
      {"no largest circle", 20.f, 50.f, 0.f, 5.6f, true, "give no lens"},
      {"no aperture", 20.f, 50.f, 8.f, 0.f, true, "give no lens"},
      {"no depth texture", 20.f, 50.f, 8.f, 5.6f, false, "no depth texture"},
      {"a bundle without the pass's shader", 20.f, 50.f, 8.f, 5.6f, true, "programs do not build", true},
  };
  // Kept so that each case can put the real shader back; the strings in global outlast a single
  // case.
  const std::string shader = this->global->frag_dof;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->global->frag_dof = c.without_shader ? std::string() : shader;
    this->scene->dof_focal_length = c.focal;
    this->scene->dof_focus_distance = c.focus;
    this->scene->dof_max_coc = c.max_coc;
    this->scene->dof_aperture = c.aperture;
    // The scene remembers why the pass was last skipped, which keeps the message to one line. The
    // first three cases share a reason, so without this reset the second and third would log
    // nothing.
    this->scene->dof_skipped_reason = 0;
    this->frame->Bind();
    // Blue differs from the green colour texture, so the green pixel checked below must have been
    // drawn by the pass.
    ClearColor(0, 0, 1, 1);
    LogCapture log;
    const uint64_t draws = FramePassCounts().draws;
    // Two frames with the same fault: two copies are drawn, yet the reason may appear once in the
    // log.
    for (int frame = 0; frame < 2; ++frame) this->Dof(colour, c.with_depth ? depth : 0u);
    // One plain copy a frame: the sharp image, no circle of confusion or blur.
    EXPECT_EQ(FramePassCounts().draws - draws, 2u);
    EXPECT_EQ(this->Named("CoCCalculation"), nullptr);
    EXPECT_TRUE(ColorNear(this->FramePixel(1, 1), {0, 128, 0, 255}));
    const std::string text = log.text();
    const size_t first = text.find(c.line);
    EXPECT_NE(first, std::string::npos) << text;
    // The search resumes one character past the first match, so it finds a second message and not
    // the same one again.
    EXPECT_EQ(text.find(c.line, first + 1), std::string::npos) << "logged twice: " << text;
  }
  glDeleteTextures(1, &colour);
  glDeleteTextures(1, &depth);
}

TEST(DepthOfFieldLens, CoefficientAndFocalLengthFromTheFieldOfView) {
  EXPECT_NEAR(PostProcessDOF::LensCoefficient(20.f, 50.f, 5.6f), 0.04844f, 1e-5f);
  // Focusing at the focal length itself leaves no finite coefficient; this is the first case the
  // pass refuses above.
  EXPECT_FALSE(std::isfinite(PostProcessDOF::LensCoefficient(20.f, 20.f, 5.6f)));
  auto scene = MakeGLReleasable<SceneParams>(nullptr, -1);
  // The target, globals and context can be null because the focal length is worked out from the
  // scene's field of view alone, so this test needs no GL context.
  DOFPassParam param{nullptr, nullptr, scene, nullptr, 0, 0};
  EXPECT_NEAR(PostProcessDOF(param).ComputeFocalLengthFromFov(), 163.4f, 0.1f);
}

}  // namespace
}  // namespace kelo::test
