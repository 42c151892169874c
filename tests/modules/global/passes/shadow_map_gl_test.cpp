// The shadow pass from real scripts on the 3.3 compatibility and core contexts: colour and depth
// of the shared target read back, one clear per frame, the size, key and state rules.
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/global/passes/shadow_map_script.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"
#include "tests/modules/global/blendshape/blendshape_script_fixture.h"
#include "tests/modules/global/blendshape/triangle_package.h"

namespace kelo::test {
namespace {

// U.off moves the lower-left triangle; z 0 lands at depth 0.5.
constexpr const char kShaders[] =
    "var VS = 'void main(){ gl_Position = vec4(P + off, 1.0); }';"
    "var FS = 'vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }';"
    "var LL = {off: [0, 0, 0]}; var UR = {off: [1, 1, 0]};";

// Typed fixture that runs every test on both context kinds. Each test starts with no shadow
// target, a map size of 8 and the dirty flag set, so the first use creates and clears the target.
// The script holds a one-triangle blendshape with its geometry already computed, ready for
// RenderShadowMap. Since the base is a template parameter, tests reach the members through this->.
template <class Base>
class ShadowMap : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();  // the profile is probed again for this test's context
    LoadGL();
    g_context.m_rtts.erase(kShadowMapTarget);
    // A small map keeps the probe points simple: (1, 1) lies in the lower-left triangle and (6, 6)
    // in the upper-right one.
    g_context.m_shadow_map_size = 8;
    g_context.m_shadow_map_dirty = 1;
    script = std::make_unique<BlendshapeScript>();
    script->UsePackage(TrianglePackage());
    script->Eval(std::string(kShaders) + "var bs = Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin');"
                 "Vantelisk.ComputeBlendshapeGeometry(bs, {expression: [0]}, 1, 0);");
  }
  void TearDown() override {
    // The script and the target are dropped first, and the pending GL deletions then run while
    // this test's context is still there. Base::TearDown therefore has to come last.
    script.reset();
    g_context.m_rtts.erase(kShadowMapTarget);
    g_context.m_shadow_map_size = 1024;
    g_context.DeletePendingGLObjects();
    // The core-profile vertex array of the GL layer belongs to this test's context.
    GLTechniqueBase::ClearGLResource();
    Base::TearDown();
  }

  // Uses find, so asking for a target that was never created gives null and adds no entry to
  // m_rtts.
  std::shared_ptr<GLRenderTarget> Target() {
    auto it = g_context.m_rtts.find(kShadowMapTarget);
    return it == g_context.m_rtts.end() ? nullptr : it->second;
  }

  // (lower-left, upper-right) colour of the shadow map.
  std::pair<Rgba, Rgba> Corners() {
    // A missing target is reported as a failure and yields zeroed pixels, because ASSERT_TRUE
    // cannot be used in a function that returns a value.
    auto t = Target();
    EXPECT_TRUE(t);
    if (!t) return {};
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
    // The probe points sit one pixel in from the corners and follow the target's size: (6, 6) at
    // size 8, (14, 14) at size 16.
    std::pair<Rgba, Rgba> out{ReadPixel(1, 1), ReadPixel(t->width - 2, t->height - 2)};
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return out;
  }

  // Requires an existing target. It leaves framebuffer 0 bound, unlike Corners, so checks on the
  // caller's binding have to come before it.
  float Depth(int x, int y) {
    auto t = Target();
    glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
    // A depth lies between 0 and 1, so -1 shows up if the read writes nothing.
    float d = -1.f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return d;
  }

  std::unique_ptr<BlendshapeScript> script;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(ShadowMap, Contexts);

// Red is what the fragment shader draws; white is the colour the shadow map is cleared to.
const Rgba kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255};

// The caller's 4x4 framebuffer differs in size from the 8x8 map, so a viewport width of 4 after
// the call proves that it was restored.
TYPED_TEST(ShadowMap, PassDrawsColourAndDepthAndRestoresTheCallersTarget) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  glViewport(0, 0, 4, 4);
  EXPECT_EQ(this->script->Number("Vantelisk.RenderShadowMap(bs, {name: 'dyn', count: 1}, VS, FS, LL, 'k', 0);"), 1);
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(GLuint(bound), fb.fbo());
  EXPECT_EQ(viewport[2], 4);
  auto [ll, ur] = this->Corners();
  EXPECT_TRUE(ColorNear(ll, kRed));
  EXPECT_TRUE(ColorNear(ur, kWhite));
  // The triangle's z of 0 maps to (0 + 1) / 2 = 0.5, while the untouched corner keeps the cleared
  // depth of 1.
  EXPECT_NEAR(this->Depth(1, 1), 0.5f, 0.01f);
  EXPECT_NEAR(this->Depth(6, 6), 1.0f, 0.001f);
  EXPECT_EQ(g_context.m_shadow_map_dirty, 0);
  EXPECT_EQ(this->script->Number("Vantelisk.GetShadowMap();"), double(this->Target()->getTex()));
  EXPECT_EQ(glGetError(), 0u);
}

// SetUp leaves the dirty flag at 1, so the first draw clears the map and the second must not, or
// the lower-left triangle would be lost.
TYPED_TEST(ShadowMap, OneClearPerFrame) {
  const char* both =
      "Vantelisk.RenderShadowMap(bs, {name: 'dyn', count: 1}, VS, FS, LL, 'k', 0);"
      "Vantelisk.RenderShadowMap(bs, {name: 'stat', count: 1}, VS, FS, UR, 'k', 0);";
  this->script->Eval(both);
  auto [ll, ur] = this->Corners();
  EXPECT_TRUE(ColorNear(ll, kRed));
  EXPECT_TRUE(ColorNear(ur, kRed));  // the second caster adds to the first
  // Next frame: the flag is set again and only the frame's first use clears.
  g_context.m_shadow_map_dirty = 1;
  // Init consumes the flag and clears, which removes last frame's lower-left triangle. The draw
  // and the closing ClearShadowMap then find the flag at 0; if that last call still cleared, the
  // upper-right corner would be white.
  this->script->Eval(
      "Vantelisk.InitShadowMap();"
      "Vantelisk.RenderShadowMap(bs, {name: 'stat', count: 1}, VS, FS, UR, 'k', 0);"
      "Vantelisk.ClearShadowMap();");
  std::tie(ll, ur) = this->Corners();
  EXPECT_TRUE(ColorNear(ll, kWhite));
  EXPECT_TRUE(ColorNear(ur, kRed));
}

// Clearing before the target exists succeeds but leaves the dirty flag at 1, so the clear is still
// owed when InitShadowMap creates the target. Both corners are then white without any draw.
TYPED_TEST(ShadowMap, InitAloneGivesAClearedTexture) {
  EXPECT_EQ(this->script->Number("Vantelisk.ClearShadowMap();"), 1);
  EXPECT_FALSE(this->Target());  // clear never creates
  EXPECT_EQ(g_context.m_shadow_map_dirty, 1);
  const double name = this->script->Number("Vantelisk.InitShadowMap(); Vantelisk.GetShadowMap();");
  ASSERT_TRUE(this->Target());
  EXPECT_EQ(name, double(this->Target()->getTex()));
  auto [ll, ur] = this->Corners();
  EXPECT_TRUE(ColorNear(ll, kWhite));
  EXPECT_TRUE(ColorNear(ur, kWhite));
}

// Asking too early is no script error: the call returns 0 and logs what to do first.
TYPED_TEST(ShadowMap, GetBeforeCreateLogsAndGivesZero) {
  LogCapture log;
  EXPECT_EQ(this->script->Number("Vantelisk.GetShadowMap();"), 0);
  EXPECT_TRUE(log.Has("Shadow Map FBO Uninitialized, please call RenderShadowMap first!!"));
}

TYPED_TEST(ShadowMap, SizeIsCheckedAndResizesTheTarget) {
  g_context.m_shadow_map_size = 1024;
  EXPECT_EQ(this->script->Number("Vantelisk.GetShadowMapSize();"), 1024);
  // Zero, a negative number, an oversized number and a string are each refused with 0, and the
  // stored size stays 1024.
  for (const char* bad : {"0", "-4", "1e9", "'x'"})
    EXPECT_EQ(this->script->Number(std::string("Vantelisk.SetShadowMapSize(") + bad + ");"), 0) << bad;
  EXPECT_EQ(g_context.m_shadow_map_size, 1024);
  // Setting the size only stores it; the target takes the 16x16 size at the next render.
  EXPECT_EQ(this->script->Number("Vantelisk.SetShadowMapSize(16);"), 1);
  this->script->Eval("Vantelisk.RenderShadowMap(bs, {name: 'dyn', count: 1}, VS, FS, LL, 'k', 0);");
  EXPECT_EQ(this->Target()->width, 16);
  EXPECT_EQ(this->Target()->height, 16);
  auto [ll, ur] = this->Corners();
  EXPECT_TRUE(ColorNear(ll, kRed));
  EXPECT_TRUE(ColorNear(ur, kWhite));
}

TYPED_TEST(ShadowMap, ForwardsTheShadowKeyAndRestoresTheStateFlag) {
  // A stand-in drawing function records what the shadow pass hands on.
  this->script->Eval("var seen = [];");
  // The flag's value is recorded while the draw runs, so restoring it afterwards cannot hide what
  // the drawing function saw.
  this->script->StandIn("RenderBlendshapeComponent_new",
                        "function(b, p, v, f, u, key, w) { seen.push([key, p.use_custom_gl_states, w, v === VS]);"
                        " return 1; }");
  this->script->Eval(
      "var withFlag = {name: 'dyn', use_custom_gl_states: 1}; var without = {name: 'dyn'};"
      "Vantelisk.RenderShadowMap(bs, withFlag, VS, FS, LL, 'body', true);"
      "Vantelisk.RenderShadowMap(bs, without, VS, FS, LL, 7, 2.7);");
  // A string key gets the prefix, giving shadow_body, while the number 7 becomes shadow_0. The
  // last argument arrives as an integer: true as 1 and 2.7 cut to 2. The state flag is 0 during
  // both draws.
  EXPECT_EQ(this->script->Eval("JSON.stringify(seen);").as_string(),
            "[[\"shadow_body\",0,1,true],[\"shadow_0\",0,2,true]]");
  EXPECT_EQ(this->script->Number("withFlag.use_custom_gl_states;"), 1);
  // The object that had no flag ends up with an explicit 0.
  EXPECT_EQ(this->script->Number("without.use_custom_gl_states;"), 0);
}

// The exception must still reach the script's caller, but only after the framebuffer binding and
// the flag of 1 have been put back. Otherwise later drawing would land in the shadow map.
TYPED_TEST(ShadowMap, AFailingDrawStillRestoresTargetAndFlag) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  this->script->StandIn("RenderBlendshapeComponent_new", "function() { throw new Error('boom'); }");
  EXPECT_NE(this->script->Error("var p = {use_custom_gl_states: 1};"
                                "Vantelisk.RenderShadowMap(bs, p, VS, FS, LL, 'k', 0);")
                .find("boom"),
            std::string::npos);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), fb.fbo());
  // p was declared with var in the failed script and is still readable here, so its flag can be
  // checked after the throw.
  EXPECT_EQ(this->script->Number("p.use_custom_gl_states;"), 1);
}

}  // namespace
}  // namespace kelo::test
