// The input image pass on the EGL contexts: the input read back unchanged, oriented and with red
// and blue exchanged; snippets drawn once; techniques per digest; the second-target mode; the
// vertex grid's fixed border.
#include <cmath>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "modules/global/passes/face_region_split.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/warp_grid.h"
#include "render_pass_fixture.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

const std::string kPlain = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";
const std::string kNoFace = "vec4 shader_main(sampler2D tex,vec2 st){/*!g_input_rendered*/return texture2D(tex,st);}";

template <class Base>
class InputImagePass : public RenderPassFixture<Base> {
 protected:
  void SetUp() override {
    RenderPassFixture<Base>::SetUp();
    input = TexelTexture(4, 4, PatternPixels());
    this->SetGlobal("m_texid_raw_input", input);
  }
  void TearDown() override {
    glDeleteTextures(1, &input);
    RenderPassFixture<Base>::TearDown();
  }

  // Draws into a fresh 4 x 4 target and reads it back.
  std::vector<Rgba> Draw(int last, const std::string& shader = kPlain, int mode = 0) {
    TestFramebuffer fb(4, 4);
    fb.Bind();
    const DukValue none = EvalOnModules("({})");
    EXPECT_EQ(RenderInputImage(shader, none, none, 4.f, 4.f, 0.f, last, mode), 1);
    EXPECT_EQ(GLErrorNow(), 0u);
    return this->Read(4, 4);
  }

  // The input texel each output pixel shows under map(x, y), channel order swapped when asked.
  template <class Map>
  static std::vector<Rgba> Expected(Map map, bool bgra = false) {
    std::vector<Rgba> out;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        auto [sx, sy] = map(x, y);
        Rgba t = PatternTexel(sx, sy);
        if (bgra) std::swap(t[0], t[2]);
        out.push_back(t);
      }
    return out;
  }

  GLuint input = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(InputImagePass, Contexts);

struct Pos {
  int x, y;
};

TYPED_TEST(InputImagePass, OrientationAndColourOrderOfTheOutputDraw) {
  const struct {
    const char* what;
    int rotation, flags, last, bgra;
    Pos (*map)(int, int);
    bool swapped;
  } cases[] = {
      {"identity", 0, 0, 1, 0, [](int x, int y) { return Pos{x, y}; }, false},
      {"half turn", 2, 0, 1, 0, [](int x, int y) { return Pos{3 - x, 3 - y}; }, false},
      {"quarter turn", 1, 0, 1, 0, [](int x, int y) { return Pos{3 - y, x}; }, false},
      {"mirrored x", 0, 4, 1, 0, [](int x, int y) { return Pos{3 - x, y}; }, false},
      {"mirrored y", 0, 8, 1, 0, [](int x, int y) { return Pos{x, 3 - y}; }, false},
      {"intermediate draw ignores the orientation", 2, 0, 0, 0, [](int x, int y) { return Pos{x, y}; }, false},
      {"last -1 does not rotate in the fragment", 2, 0, -1, 0, [](int x, int y) { return Pos{x, y}; }, false},
      {"bgra 1", 0, 0, 1, 1, [](int x, int y) { return Pos{x, y}; }, true},
      {"bgra 2, turned", 2, 0, 1, 2, [](int x, int y) { return Pos{3 - x, 3 - y}; }, true},
      {"4 is rgba here", 0, 0, 1, 4, [](int x, int y) { return Pos{x, y}; }, false},
      {"no swap in an intermediate draw", 0, 0, 0, 1, [](int x, int y) { return Pos{x, y}; }, false},
  };
  for (const auto& c : cases) {
    g_context.m_ar_rotation = c.rotation;
    g_context.m_ar_flags = c.flags;
    this->SetGlobal("m_is_bgra", c.bgra);
    EXPECT_EQ(this->Draw(c.last, kNoFace), this->Expected([&](int x, int y) {
      Pos p = c.map(x, y);
      return std::pair{p.x, p.y};
    }, c.swapped)) << c.what;
  }
  EXPECT_EQ(NumberOf("Vantelisk.m_input_rendered"), 1.0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// A face rectangle splits the pass: inside it (one pixel wider each way) the whole chain, around
// it the chain built with OUTSIDE_FACES. Every pixel is drawn once, a rectangle past the frame's
// edge is drawn up to the edge, the scissor comes back, and the rectangle goes with the chain.
TYPED_TEST(InputImagePass, FaceRectangleSplitsThePassBetweenTheChainAndItsOutsideForm) {
  ImageFilterState& f = g_context.m_image_filter;
  const struct {
    const char* what;
    float x0, y0, x1, y1;
    int left, right, bottom, top;  // the columns and rows drawn by the whole chain, ends excluded
  } cases[] = {
      {"inside the frame", 0.25f, 0.25f, 0.5f, 0.75f, 3, 9, 1, 7},
      {"past the left edge, all rows", -0.5f, -1.f, 0.25f, 2.f, 0, 5, 0, 8},
      {"past the top edge", 0.5f, 0.75f, 0.75f, 1.5f, 7, 13, 5, 8},
      {"beyond the frame", 1.5f, 0.f, 2.f, 1.f, 0, 0, 0, 0},
      {"over the whole frame: no split", -0.1f, -0.1f, 1.1f, 1.1f, 0, 16, 0, 8},
      {"no number: no split", std::nanf(""), 0.f, 0.5f, 0.5f, 0, 16, 0, 8},
  };
  constexpr int kW = 16, kH = 8;
  for (const auto& c : cases) {
    f.color_code() =
        "vec4 shader_main_1(vec2 st, vec4 C){\n#ifdef OUTSIDE_FACES\nreturn vec4(0.0, 0.0, 1.0, 1.0);\n#else\n"
        "return vec4(1.0, 0.0, 0.0, 1.0);\n#endif\n}\n";
    f.color_calls() = "C=shader_main_1(st, C);\n";
    ExtendFaceBounds(f, c.x0, c.y0, c.x1, c.y1);
    TestFramebuffer fb(kW, kH);
    fb.Bind();
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(1, 2, 3, 4);
    const DukValue none = EvalOnModules("({})");
    ASSERT_EQ(RenderInputImage(kPlain, none, none, float(kW), float(kH), 0.f, 1, 0), 1) << c.what;
    EXPECT_EQ(GLErrorNow(), 0u);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << c.what;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{1, 2, 3, 4})) << c.what;
    EXPECT_FALSE(f.face_bounds.any) << c.what;
    const std::vector<Rgba> drawn = this->Read(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.bottom && y < c.top;
        const Rgba want = inside ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        EXPECT_EQ(drawn[size_t(y * kW + x)], want) << c.what << " at " << x << "," << y;
      }
  }
}

TYPED_TEST(InputImagePass, InsertedSnippetsAreDrawnByOneCallThenDropped) {
  ImageFilterState& f = g_context.m_image_filter;
  f.warp_code() = "vec2 shader_main_0(vec2 st){return st + vec2(shift_SHADER0, 0.0);}\n";
  f.warp_call() = "st=shader_main_0(st);\n";
  f.warp_uniforms_v2().push_back({{"shift_SHADER0", {0.25f}}});
  f.color_code() = "vec4 shader_main_1(vec2 st, vec4 C){return vec4(C.rgb * k_SHADER1, C.a);}\n";
  f.color_calls() = "C=shader_main_1(st, C);\n";
  f.color_uniforms().push_back({{"k_SHADER1", EvalOnModules("0.5")}});
  f.inserted_count = 2;
  const auto warped = this->Draw(1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const Rgba t = PatternTexel(std::min(x + 1, 3), y);
      EXPECT_TRUE(ColorNear(warped[size_t(y * 4 + x)], {uint8_t(t[0] / 2), uint8_t(t[1] / 2), uint8_t(t[2] / 2), 255}))
          << x << "," << y;
    }
  EXPECT_TRUE(f.warp_code().empty() && f.color_code().empty() && f.warp_call().empty() && f.color_calls().empty());
  EXPECT_TRUE(f.color_uniforms().empty() && f.warp_uniforms_v2().empty());
  EXPECT_EQ(f.inserted_count, 0);
  EXPECT_EQ(this->Draw(1), this->Expected([](int x, int y) { return std::pair{x, y}; }));
}

TYPED_TEST(InputImagePass, TechniquesAreKeyedByTheDigestOfWhatTheyCompile) {
  this->Draw(1);
  const size_t one = g_context.m_techniques.size();
  this->Draw(1);
  EXPECT_EQ(g_context.m_techniques.size(), one) << "same state, same technique";
  // A second item's shader of its own: a technique of its own, drawing its own result.
  const std::string swapped = "vec4 shader_main(sampler2D tex,vec2 st){/*item2*/return texture2D(tex,st).bgra;}";
  EXPECT_EQ(this->Draw(1, swapped), this->Expected([](int x, int y) { return std::pair{x, y}; }, true));
  EXPECT_EQ(g_context.m_techniques.size(), one + 1);
  // Snippets named by the same filter id but with other code do not reuse the first build.
  ImageFilterState& f = g_context.m_image_filter;
  const char* bodies[] = {"vec4 shader_main_0(vec2 st, vec4 C){return C.bgra;}\n",
                          "vec4 shader_main_0(vec2 st, vec4 C){return C.rgba;}\n"};
  for (int k = 0; k < 2; ++k) {
    f.ids() = "filter_a";
    f.color_code() = bodies[k];
    f.color_calls() = "C=shader_main_0(st, C);\n";
    EXPECT_EQ(this->Draw(1), this->Expected([](int x, int y) { return std::pair{x, y}; }, k == 0)) << k;
  }
  EXPECT_EQ(g_context.m_techniques.size(), one + 3);
}

TYPED_TEST(InputImagePass, SecondTargetModeDrawsFromTheCurrentTarget) {
  // The current target holds the pattern; the raw input is plain red.
  std::shared_ptr<GLRenderTarget> src = g_context.CheckAndCreateRTT("src", 4, 4, 2, 0, false, GL_RGBA8);
  src->bind();
  glViewport(0, 0, 4, 4);
  const DukValue none = EvalOnModules("({})");
  ASSERT_EQ(RenderInputImage(kPlain, none, none, 4.f, 4.f, 0.f, 1, 0), 1);
  GLuint red = SolidTexture(255, 0, 0, 255, 4, 4);
  this->SetGlobal("m_texid_raw_input", red);
  TestFramebuffer fb(4, 4);
  fb.Bind();  // the output; src stays the current render target
  ASSERT_EQ(GLRenderTarget::CurRtt, src.get());
  ASSERT_EQ(RenderInputImage(kPlain, none, none, 4.f, 4.f, 0.f, 1, 1), 1);
  EXPECT_EQ(this->Read(4, 4), this->Expected([](int x, int y) { return std::pair{x, y}; }));
  EXPECT_EQ(g_context.m_rtts.count("g_context_fbo_second_rener"), 1u);
  glDeleteTextures(1, &red);
}

TYPED_TEST(InputImagePass, PendingMaskIsConsumedByOneCall) {
  g_context.m_has_pending_mask_tex = true;
  g_context.m_pending_mask_tex = this->input;
  this->Draw(1);
  EXPECT_FALSE(g_context.m_has_pending_mask_tex);
}

// The vertex grid with a tracked face: a warp snippet moves the inside by its full amount, the
// ring next to the border by half and the border not at all.
class InputImageGrid : public RenderPassFixture<GLTest>, public WrapperHarness {
 protected:
  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    Start();
    std::vector<uint8_t> face = Bytes(FaceBundle());
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, face));
    ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
    ASSERT_GT(w.IsTrackDataValid(), 0);
  }
  void TearDown() override {
    Stop();
    RenderPassFixture<GLTest>::TearDown();
  }
};

TEST_F(InputImageGrid, BorderStaysAndTheNextRingMovesHalfAsFar) {
  constexpr int N = 64;
  std::vector<uint8_t> ramp;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) ramp.insert(ramp.end(), {uint8_t(4 * x), 0, 0, 255});
  GLuint tex = TexelTexture(N, N, ramp);
  SetGlobal("m_texid_raw_input", tex);
  g_context.g_image_w = g_context.g_image_h = N;
  g_context.m_enable_vwarp = 1.0;
  ImageFilterState& f = g_context.m_image_filter;
  f.warp_code() = "vec2 shader_main_0(vec2 st){return st + vec2(0.25, 0.0);}\n";
  f.warp_call() = "st=shader_main_0(st);\n";
  // A CPU-warp map selects a programme; its values never become uniforms.
  f.warp_uniforms_v2().push_back({{"is_cpu_warp", {1.f}}, {"face_warp_type", {7.f}}});
  TestFramebuffer fb(N, N);
  fb.Bind();
  const DukValue none = EvalOnModules("({})");
  LogTap log;
  ASSERT_EQ(RenderInputImage(kPlain, none, none, float(N), float(N), 0.f, 1, 0), 1);
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_NE(log.Text().find("cpu_face_warp_type:7"), std::string::npos);
  EXPECT_EQ(g_context.m_vbos.count("g_vwarp_vbo"), 1u);
  // Pixel 32 samples 0.25 further: texel 48. Pixel 0 lies halfway between the border vertex
  // (weight 0) and the ring vertex (0.5): a quarter of the move, texel 4.
  EXPECT_TRUE(ColorNear(ReadPixel(32, 32), {192, 0, 0, 255}, 4));
  EXPECT_TRUE(ColorNear(ReadPixel(0, 32), {16, 0, 0, 255}, 4));
  // Without the vertex-warp switch the same snippet runs per pixel: the edge moves fully.
  g_context.m_enable_vwarp = 0.0;
  f.warp_code() = "vec2 shader_main_0(vec2 st){return st + vec2(0.25, 0.0);}\n";
  f.warp_call() = "st=shader_main_0(st);\n";
  ASSERT_EQ(RenderInputImage(kPlain, none, none, float(N), float(N), 0.f, 1, 0), 1);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 32), {64, 0, 0, 255}, 4));
  glDeleteTextures(1, &tex);
}

}  // namespace
}  // namespace kelo::test
