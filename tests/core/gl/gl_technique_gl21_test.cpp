/*
 * Runs a technique in a GL 2.1 context and checks both the GLSL it assembles and the pixels it
 * draws. The fixture loads the GL entry points after the base setup has run, so the tests can call
 * GL directly. The two drawing tests bind a 4x4 framebuffer first, because the draw goes to the
 * bound target and ReadPixel reads the result back from there.
 */
#include "core/gl/gl_technique.h"

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/gl/uniform_cases.h"

namespace kelo::test {
namespace {

class Technique21 : public GL21Test {
 protected:
  void SetUp() override {
    GL21Test::SetUp();
    LoadGL();
  }
};

TEST_F(Technique21, WorkedExampleInTheLegacyLayout) {
  ASSERT_FALSE(IS_OPENGL_3);
  const std::string vbody = "void main(){ gl_Position = vec4(P*2.0-1.0,0.0,1.0); st = P; }";
  const std::string fbody = "void main(){ gl_FragColor = texture2D(tex, st) * alpha; }";
  const float quad[] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  TestFramebuffer fb(4, 4);
  fb.Bind();
  GLuint tex = SolidTexture(0, 0, 255, 255);
  GLTechniqueBase t;
  t.SetVertexShader(vbody);
  t.SetFragmentShader(fbody);
  t.SetVarying("vec2 st");
  t.SetVertexPointer("P", 2, GL_FLOAT, 0, 0, quad);
  t.SetTexture2D("tex", tex);
  t.SetFloat("alpha", 0.5f);
  ASSERT_TRUE(t.Draw(0, GL_TRIANGLE_FAN, 4));

  StageSources src = SourcesOf(t.program);
  // The declarations come from the setters: the varying goes into both stages and the attribute
  // into the vertex stage alone, ahead of the unchanged body.
  EXPECT_EQ(WithoutPrelude(src.vertex, GL_VERTEX_SHADER, GLSLLayout::Legacy),
            "varying vec2 st;\nattribute vec2 P;\n\n" + vbody + "\n");
  EXPECT_EQ(WithoutPrelude(src.fragment, GL_FRAGMENT_SHADER, GLSLLayout::Legacy),
            "varying vec2 st;\nuniform sampler2D tex;\n\nuniform float alpha;\n" + fbody + "\n");
  EXPECT_EQ(t.attributeCount, 1u);
  EXPECT_EQ(t.locations.at("P"), 0);
  EXPECT_NE(t.locations.at("tex"), -1);
  EXPECT_NE(t.uniforms.at("alpha").location, -1);
  // In this layout alpha is a plain uniform with its own location, so no buffer may be created.
  EXPECT_TRUE(t.uniformBuffers.empty());
  // Blue and alpha are both 255 in the texture, and 255 * 0.5 = 127.5, hence 128 in both channels.
  EXPECT_TRUE(ColorNear(ReadPixel(2, 2), {0, 0, 128, 128}));
  glDeleteTextures(1, &tex);
}

TEST_F(Technique21, UniformsOfEveryKindReachTheShader) { CheckUniformCases(false, false); }

TEST_F(Technique21, ScreenQuadAndPrecisionQualifiedBodies) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  GLTechniqueBase t;
  // Bodies written for GL ES keep compiling on desktop GLSL 1.20.
  t.SetFragmentShader("precision mediump float;\nvoid main(){ highp vec2 p = st; gl_FragColor = vec4(p, 0.0, 1.0); }");
  ASSERT_TRUE(t.DrawScreenQuad(true));
  // The centre of pixel 3 lies at 3.5 / 4 = 0.875, and 0.875 * 255 is about 223 on both axes.
  EXPECT_TRUE(ColorNear(ReadPixel(3, 3), {223, 223, 0, 255}, 10));
  EXPECT_EQ(g_context.m_gl_error, 0);
}

}  // namespace
}  // namespace kelo::test
