/*
 * Checks how the render states held by the shared GLBackend reach GL. A test edits fields of
 * rasterState, depthStencilState or blendState, then runs one of the Slow setters, or InitState
 * for all three, and reads the outcome back from GL as a query, an enable flag or a pixel. The
 * backend is a singleton that outlives each test, so the fixture resets its fields and drops its
 * cache before every test. Two tests look at the cache itself: one counts the calls that get
 * through, the other changes GL behind the cache's back.
 */
#include "core/backend/opengl/gl_backend.h"

#include <functional>
#include <optional>

#include "core/gl/gl_api.h"
#include "core/gl/gl_state.h"
#include "support/gl_state_call_counter.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

class Backend : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    // The singleton still holds whatever the previous test wrote into these records, so all three
    // go back to their defaults first.
    b.rasterState = {};
    b.depthStencilState = {};
    b.blendState = {};
    // A new context: GL holds none of what the cache sent before.
    b.Invalidate();
  }
  static GLint Int(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  }
  GLBackend& b = GLBackend::getInstance();
};

// Needs neither the fixture nor a context, as the tables only map numbers. The casts to 8, 12, 5
// and 8 feed in values the tables do not map, and each table answers with a fixed fallback:
// LEQUAL, ONE, FUNC_ADD and KEEP.
TEST(BackendTables, MapEveryValueAndFallBack) {
  const uint32_t compare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(getCompareFunction(CompareFunc(i)), compare[i]);
  EXPECT_EQ(getCompareFunction(CompareFunc(8)), uint32_t(GL_LEQUAL));
  EXPECT_EQ(getBlendFunction(Kelo::kConstantColor), uint32_t(GL_CONSTANT_COLOR));
  EXPECT_EQ(getBlendFunction(Kelo::BlendFunction(12)), uint32_t(GL_ONE));
  EXPECT_EQ(getBlendEquation(Kelo::kMax), uint32_t(GL_MAX));
  EXPECT_EQ(getBlendEquation(Kelo::BlendEquation(5)), uint32_t(GL_FUNC_ADD));
  EXPECT_EQ(getStencilOperation(Kelo::kDecrWrap), uint32_t(GL_DECR_WRAP));
  EXPECT_EQ(getStencilOperation(Kelo::STENCIL_OP(8)), uint32_t(GL_KEEP));
  // Records compare as a whole, unapplied fields included.
  DepthStencilState a, c;
  c.back.func = kNever;
  EXPECT_FALSE(a == c);
}

TEST_F(Backend, DefaultsReachGLOnInitState) {
  glDisable(GL_DEPTH_TEST);
  // Blending is put in the state opposite to the record's default, so the check below passes only
  // if InitState really sends the disable.
  glEnable(GL_BLEND);
  b.InitState();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_EQ(Int(GL_FRONT_FACE), GL_CCW);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(Backend, StencilOffIssuesNoStencilCall) {
  // Serves as a marker: GL starts with all mask bits set, so 0x0F still being there after the
  // setter shows that no stencil mask was sent while the test is off.
  glStencilMask(0x0F);
  b.SetDepthStencilStateSlow();
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(Int(GL_STENCIL_WRITEMASK), 0x0F);
  b.depthStencilState.stencilTestEnable = 1;
  b.depthStencilState.front.func = kEqual;
  b.depthStencilState.front.passOp = Kelo::kReplace;
  b.depthStencilState.stencilRef = 3;
  // With the stencil test on, the same setter sends the masks along with the function and
  // operations, so the marker 0x0F gives way to 255.
  b.SetDepthStencilStateSlow();
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(Int(GL_STENCIL_WRITEMASK), 255);
  EXPECT_EQ(Int(GL_STENCIL_FUNC), GL_EQUAL);
  EXPECT_EQ(Int(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
  EXPECT_EQ(Int(GL_STENCIL_VALUE_MASK), 255);  // the reference is clamped to the (absent) stencil bits
}

TEST_F(Backend, BlendOffStillAppliesTheColourMask) {
  TestFramebuffer fb(1, 1);
  fb.Bind();
  // Must come before the write flags are cleared, because a clear obeys the colour mask too.
  ClearColor(0, 0, 0, 0);
  b.blendState.targets[0].writeRed = 0;
  b.blendState.targets[0].writeGreen = 0;
  b.blendState.targets[0].writeBlue = 0;
  b.blendState.targets[0].writeAlpha = 0;
  b.SetBlendStateSlow();
  // Blending is off here, yet the mask has to be in force: with all four write flags at 0 this
  // white clear leaves the pixel at 0.
  ClearColor(1, 1, 1, 1);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 0, 0}));
  // Turns the four write flags back to their defaults, so only blendEnable and colorOp differ from
  // a new record in the second half.
  b.blendState.targets[0] = {};
  b.blendState.targets[0].blendEnable = 1;
  b.blendState.targets[0].colorOp = Kelo::kReverseSubtract;
  b.SetBlendStateSlow();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Int(GL_BLEND_EQUATION_RGB), GL_FUNC_REVERSE_SUBTRACT);
  // This factor and the next were not set by the test; they are the record's defaults, sent
  // because blending is now on.
  EXPECT_EQ(Int(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(Int(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
}

// Each setter runs (InitState calls all three); only the values that changed reach GL.
TEST_F(Backend, OnlyTheCallsWhoseValuesChangedReachGL) {
  // Stencil and blending are on from the start, since edits to their fields are sent only while
  // the feature is enabled.
  b.depthStencilState.stencilTestEnable = 1;
  b.blendState.targets[0].blendEnable = 1;
  // Brings cache and GL into step, so the cases below measure nothing but their own edit.
  b.InitState();
  // The calls field lists the expected entry points in the order they are sent, one per line.
  // Edits pile up from case to case, because the records are not reset in between.
  struct Case {
    const char* change;
    std::function<void(GLBackend&)> edit;
    const char* calls;
  };
  const Case cases[] = {
      {"stencil reference", [](GLBackend& g) { g.depthStencilState.stencilRef = 16; }, "glStencilFunc\n"},
      {"stencil pass op", [](GLBackend& g) { g.depthStencilState.front.passOp = Kelo::kReplace; }, "glStencilOp\n"},
      {"depth function and writes", [](GLBackend& g) {
         // Two fields change in one case, so the expected text also fixes the order: function
         // first, then write mask.
         g.depthStencilState.depthFunc = kLess;
         g.depthStencilState.depthWriteEnable = 0;
       }, "glDepthFunc\nglDepthMask\n"},
      {"depth test off", [](GLBackend& g) { g.depthStencilState.depthTestEnable = 0; }, "glDisable\n"},
      // Back on with the function and writes GL still has from before.
      {"depth test on", [](GLBackend& g) { g.depthStencilState.depthTestEnable = 1; }, "glEnable\n"},
      {"blend factor", [](GLBackend& g) { g.blendState.targets[0].srcColor = Kelo::kOne; }, "glBlendFuncSeparate\n"},
      {"colour mask", [](GLBackend& g) { g.blendState.targets[0].writeAlpha = 0; }, "glColorMask\n"},
      {"culled faces", [](GLBackend& g) { g.rasterState.cullMode = 1; }, "glCullFace\n"},
      {"fill", [](GLBackend& g) { g.rasterState.fillMode = 0; }, "glPolygonMode\n"},
      {"nothing", [](GLBackend&) {}, ""},
  };
  for (const Case& c : cases) {
    c.edit(b);
    // Created after the edit and anew for each case, so the names it gathers come from this case's
    // InitState alone.
    GLStateCallCounter counting;
    b.InitState();
    EXPECT_EQ(GLStateCallCounter::names, c.calls) << c.change;
    EXPECT_EQ(GLStateCallCounter::redundant, 0) << c.change;
  }
  // The end state is the sum of the edits. GL_LESS, set in the third case, has survived the depth
  // test going off and on again without being sent a second time.
  EXPECT_EQ(Int(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_EQ(Int(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_FRONT);
  EXPECT_EQ(glGetError(), 0u);
}

TEST_F(Backend, GLChangedBehindTheCacheIsSentAgainOnceInvalidated) {
  struct Case {
    const char* who;
    std::function<void(std::optional<GLHostState>&)> change;
  };
  const Case cases[] = {
      {"a direct call", [&](std::optional<GLHostState>&) {
         glDisable(GL_DEPTH_TEST);
         glEnable(GL_BLEND);
         glDepthFunc(GL_GREATER);
         b.Invalidate();
       }},
      // Depth test, blending and culling off, depth function less.
      {"the library's defaults", [](std::optional<GLHostState>&) { GLHostState::ApplyLibraryDefaults(); }},
      {"the host before a frame", [](std::optional<GLHostState>& frame) {
         glDisable(GL_CULL_FACE);
         glEnable(GL_BLEND);
         // This case never calls Invalidate itself, so constructing the host state has to drop the
         // cache for the next InitState to undo the two changes above.
         frame.emplace();
       }},
  };
  for (const Case& c : cases) {
    // Fills the cache with the values the test expects later. Without the invalidation, the second
    // InitState would find nothing changed and leave GL as the case made it.
    b.InitState();
    // Declared outside the callback so that a host state made there lives until the end of the
    // iteration, past the checks.
    std::optional<GLHostState> frame;
    c.change(frame);
    b.InitState();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << c.who;
    EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_LEQUAL) << c.who;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.who;
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << c.who;
  }
}

TEST_F(Backend, ClearTargetSetsValuesAndClearsOnlyWhatTheMaskSays) {
  TestFramebuffer fb(1, 1);
  fb.Bind();
  ClearColor(0, 0, 0, 0);
  // Mask 0 clears nothing, but the clear values are still set: the pixel stays 0 while GL reports
  // red 1, depth 0.25 and stencil 7.
  b.ClearTarget(Kelo::ClearBufferMask(0), 1.f, 0.f, 0.f, 1.f, 0.25f, 7);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 0, 0}));
  // GL writes four floats for the clear colour, so the array needs all four although only red is
  // compared.
  GLfloat colour[4], depth = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  EXPECT_EQ(colour[0], 1.f);
  EXPECT_FLOAT_EQ(depth, 0.25f);
  EXPECT_EQ(Int(GL_STENCIL_CLEAR_VALUE), 7);
  // 257 is 256 + 1, so two mask bits are set at once; the pixel turning green shows that colour is
  // covered.
  b.ClearTarget(Kelo::ClearBufferMask(257), 0.f, 1.f, 0.f, 1.f, 1.f, 0);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 255, 0, 255}));
  EXPECT_EQ(glGetError(), 0u);
}

}  // namespace
}  // namespace kelo::test
