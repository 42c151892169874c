#include "core/backend/opengl/gl_backend.h"

#include "core/gl/gl_api.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

class Backend : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    b.rasterState = {};
    b.depthStencilState = {};
    b.blendState = {};
  }
  static GLint Int(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  }
  GLBackend& b = GLBackend::getInstance();
};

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
  glStencilMask(0x0F);
  b.SetDepthStencilStateSlow();
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(Int(GL_STENCIL_WRITEMASK), 0x0F);
  b.depthStencilState.stencilTestEnable = 1;
  b.depthStencilState.front.func = kEqual;
  b.depthStencilState.front.passOp = Kelo::kReplace;
  b.depthStencilState.stencilRef = 3;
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
  ClearColor(0, 0, 0, 0);
  b.blendState.targets[0].writeRed = 0;
  b.blendState.targets[0].writeGreen = 0;
  b.blendState.targets[0].writeBlue = 0;
  b.blendState.targets[0].writeAlpha = 0;
  b.SetBlendStateSlow();
  ClearColor(1, 1, 1, 1);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 0, 0}));
  b.blendState.targets[0] = {};
  b.blendState.targets[0].blendEnable = 1;
  b.blendState.targets[0].colorOp = Kelo::kReverseSubtract;
  b.SetBlendStateSlow();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Int(GL_BLEND_EQUATION_RGB), GL_FUNC_REVERSE_SUBTRACT);
  EXPECT_EQ(Int(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(Int(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(Backend, ClearTargetSetsValuesAndClearsOnlyWhatTheMaskSays) {
  TestFramebuffer fb(1, 1);
  fb.Bind();
  ClearColor(0, 0, 0, 0);
  b.ClearTarget(Kelo::ClearBufferMask(0), 1.f, 0.f, 0.f, 1.f, 0.25f, 7);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 0, 0}));
  GLfloat colour[4], depth = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  EXPECT_EQ(colour[0], 1.f);
  EXPECT_FLOAT_EQ(depth, 0.25f);
  EXPECT_EQ(Int(GL_STENCIL_CLEAR_VALUE), 7);
  b.ClearTarget(Kelo::ClearBufferMask(257), 0.f, 1.f, 0.f, 1.f, 1.f, 0);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 255, 0, 255}));
  EXPECT_EQ(glGetError(), 0u);
}

}  // namespace
}  // namespace kelo::test
