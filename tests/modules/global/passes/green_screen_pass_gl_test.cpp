// The green-screen passes from scripts: two targets and textures, one shared technique and
// buffer, the input texture's sources, argument conversion, refused sizes and the state left.
#include <string>

#include "core/gl/gl_script_technique.h"
#include "modules/global/passes/green_screen_pass.h"
#include "pass_fixture.h"

namespace kelo::test {
namespace {

// Runs the script calls Vantelisk.GreenScreen and Vantelisk.GreenScreenChange and checks the
// texture number they return, the pixels they draw and the GL state they leave. A call draws the
// current render target, or the raw input global when there is none, into a target of its own, and
// returns 0 when it refuses. The tests make an input with Solid, run a pass through Call, then
// look the texture up in g_context to read its middle pixel. Techniques and the vertex buffer stay
// in g_context's tables, so later calls must find them there.
constexpr const char kShaders[] =
    "var VS = 'void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad;"
    " textureShift_1 = vec4(st, st); textureShift_2 = textureShift_1; textureShift_3 = textureShift_1;"
    " textureShift_4 = textureShift_1; }';"
    "var FS = 'void main(){ gl_FragColor = vec4(texture2D(tex_src, textureShift_1.xy).rgb * gain, 1.0); }';";

class GreenScreenTest : public PassTest {
 protected:
  // VS and FS become script globals here, which is why the calls in the tests can pass them by
  // name.
  void SetUp() override {
    PassTest::SetUp();
    EvalOnModules(kShaders);
  }
  static uint32_t Call(const std::string& call) { return uint32_t(NumberOf(call)); }
  // The techniques of the library's table built from these texts.
  static size_t TechniquesOf(const std::string& vertex, const std::string& fragment) {
    size_t n = 0;
    // An entry may be null, so it is tested before its texts are read.
    for (const auto& [key, t] : g_context.m_techniques)
      n += t && t->vertexShader == vertex && t->fragmentShader == fragment ? 1 : 0;
    return n;
  }
  // Maps the texture number back to its target and reads the middle pixel. The number must be a
  // registered one, since at() throws for 0 or an unknown texture.
  static Rgba TexturePixel(uint32_t texture) {
    GLRenderTarget* target = g_context.m_rtt_by_tex.at(texture);
    return PixelOf(*target, target->width / 2, target->height / 2);
  }
};

TEST_F(GreenScreenTest, TwoPassesGiveTwoTexturesSharingTechniqueAndBuffer) {
  Solid("frame", 16, 16, {200, 100, 40, 255});
  const uint32_t first = Call("Vantelisk.GreenScreen(16, 16, VS, FS, {gain: 1.0})");
  const uint32_t second = Call("Vantelisk.GreenScreenChange(16, 16, VS, FS, {gain: 0.5})");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(Named("g_rtt_green_screen_context1")->getTex(), first);
  EXPECT_EQ(Named("g_rtt_green_screen_context2")->getTex(), second);
  EXPECT_TRUE(ColorNear(TexturePixel(first), {200, 100, 40, 255}));  // untouched by the second call
  // Gain 0.5 halves the frame's 200, 100, 40. The second pass reads the frame and not the first
  // result, because the first call left the frame current.
  EXPECT_TRUE(ColorNear(TexturePixel(second), {100, 50, 20, 255}));
  EXPECT_EQ(TechniquesOf(EvalOnModules("VS").as_string(), EvalOnModules("FS").as_string()), 1u);
  EXPECT_EQ(g_context.m_techniques.size(), 1u);
  EXPECT_EQ(g_context.m_vbos.count("g_green_screen_vbo"), 1u);

  // Repeating a call at the same size returns the same texture and adds no technique, so calling
  // every frame does not pile up resources.
  EXPECT_EQ(Call("Vantelisk.GreenScreen(16, 16, VS, FS, {gain: 1.0})"), first);
  EXPECT_EQ(g_context.m_techniques.size(), 1u);
}

TEST_F(GreenScreenTest, InputFallsBackToTheRawInputGlobal) {
  GLRenderTarget* raw = Solid("raw", 4, 4, {0, 0, 250, 255});
  // Solid leaves its target current. Unless that is cleared, the pass reads the target directly
  // and the global goes untested.
  GLRenderTarget::CurRtt = nullptr;
  EvalOnModules("Vantelisk.m_texid_raw_input = " + std::to_string(raw->getTex()) + ";");
  EXPECT_TRUE(ColorNear(TexturePixel(Call("Vantelisk.GreenScreen(8, 8, VS, FS, {gain: 1.0})")), {0, 0, 250, 255}));
  EvalOnModules("delete Vantelisk.m_texid_raw_input;");
  // With no source left the pass still draws and returns a texture: black, with the alpha of 1.0
  // that the shader writes itself.
  EXPECT_TRUE(ColorNear(TexturePixel(Call("Vantelisk.GreenScreen(8, 8, VS, FS, {gain: 1.0})")), {0, 0, 0, 255}));
  EXPECT_EQ(GLRenderTarget::CurRtt, nullptr);
}

TEST_F(GreenScreenTest, SizesAreTruncatedAndShadersReadAsText) {
  Solid("frame", 8, 8, {9, 9, 9, 255});
  // 12.9 is cut to 12, not rounded to 13, and true counts as 1.
  Call("Vantelisk.GreenScreen(12.9, true, VS, FS, {gain: 1.0})");
  EXPECT_EQ(Named("g_rtt_green_screen_context1")->width, 12);
  EXPECT_EQ(Named("g_rtt_green_screen_context1")->height, 1);
  // A vertex shader that is not text builds nothing, and the texture still comes back.
  const uint32_t texture = Call("Vantelisk.GreenScreenChange(8, 8, 5, FS, {gain: 1.0})");
  EXPECT_EQ(texture, Named("g_rtt_green_screen_context2")->getTex());
  EXPECT_EQ(TechniquesOf("", EvalOnModules("FS").as_string()), 1u);
}

TEST_F(GreenScreenTest, RefusedSizesTouchNothing) {
  GLRenderTarget* frame = Solid("frame", 8, 8, {9, 9, 9, 255});
  glEnable(GL_BLEND);
  // Zero, negative, too large for a target, and too large for a 32-bit integer.
  for (const char* size : {"0, 8", "8, -1", "100000, 8", "8, 1e12"}) {
    EXPECT_EQ(Call(std::string("Vantelisk.GreenScreen(") + size + ", VS, FS, {})"), 0u) << size;
    EXPECT_EQ(Named("g_rtt_green_screen_context1"), nullptr) << size;
  }
  // Blending was switched on before the calls. A pass that runs turns it off, so finding it on
  // shows the refusal came before any state change.
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
}

TEST_F(GreenScreenTest, RestoresBindingAndViewportAndKeepsTheFrameTargets) {
  auto main = g_context.CheckAndCreateRTT("g_rtt_context", 32, 32, 2, 4, false, GL_RGBA8);
  GLRenderTarget* frame = Solid("frame", 32, 32, {50, 60, 70, 255});
  // This rectangle matches neither the frame nor the pass's own 64 x 48 target, so only a real
  // restore can give it back.
  glViewport(2, 3, 10, 11);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  Call("Vantelisk.GreenScreen(64, 48, VS, FS, {gain: 1.0})");
  EXPECT_EQ(BoundFramebuffer(), GLint(frame->fbo));
  EXPECT_EQ(CurrentViewport(), (std::array<GLint, 4>{2, 3, 10, 11}));
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
  // Unlike the binding and viewport, blending and depth testing are not put back. Code that needs
  // them after a pass must enable them again.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(main->width, 32);  // a call at another size resizes no frame target
  EXPECT_EQ(main->samples, 4);
  EXPECT_EQ(g_context.m_rtts.count("g_rtt_context2"), 0u);
}

// A pass never reads the target it draws into; the other pass may read it.
TEST_F(GreenScreenTest, OwnTargetIsNoInput) {
  Solid("frame", 8, 8, {90, 0, 0, 255});
  const uint32_t first = Call("Vantelisk.GreenScreen(8, 8, VS, FS, {gain: 1.0})");
  // Makes the pass's own output the current target, so its input and output would be the same
  // texture. The call returns 0 and the 90 drawn before stays.
  GLRenderTarget::CurRtt = Named("g_rtt_green_screen_context1");
  EXPECT_EQ(Call("Vantelisk.GreenScreen(8, 8, VS, FS, {gain: 2.0})"), 0u);
  EXPECT_TRUE(ColorNear(TexturePixel(first), {90, 0, 0, 255}));
  // The other pass draws into a different target, so it can read the 90 and double it to 180.
  EXPECT_TRUE(ColorNear(TexturePixel(Call("Vantelisk.GreenScreenChange(8, 8, VS, FS, {gain: 2.0})")), {180, 0, 0, 255}));
}

TEST_F(GreenScreenTest, ReleaseBringsEverythingBack) {
  Solid("frame", 8, 8, {1, 1, 1, 255});
  Call("Vantelisk.GreenScreen(8, 8, VS, FS, {gain: 1.0})");
  g_context.ReleaseGLResources();
  EXPECT_TRUE(g_context.m_vbos.empty());
  // The new input has another colour, so reading 30 proves a fresh draw after the release and not
  // a leftover of the earlier 1.
  Solid("frame", 8, 8, {30, 30, 30, 255});
  EXPECT_TRUE(ColorNear(TexturePixel(Call("Vantelisk.GreenScreen(8, 8, VS, FS, {gain: 1.0})")), {30, 30, 30, 255}));
  EXPECT_EQ(g_context.m_vbos.count("g_green_screen_vbo"), 1u);
}

}  // namespace
}  // namespace kelo::test
