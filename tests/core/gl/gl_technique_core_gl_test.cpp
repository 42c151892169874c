// The technique on a core-profile context: its own vertex array around draws, client arrays
// and indices streamed through buffers, legacy GLSL given a version and defines.
#include "core/gl/gl_technique.h"

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/gl/uniform_cases.h"

namespace kelo::test {
namespace {

class TechniqueCore : public GLCoreTest {
 protected:
  void SetUp() override {
    GLCoreTest::SetUp();
    LoadGL();
    ASSERT_TRUE(IS_CORE_PROFILE);
  }
};

TEST_F(TechniqueCore, LegacyScreenQuadDraws) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  GLuint tex = SolidTexture(40, 80, 120, 255);
  GLTechniqueBase t;
  ASSERT_TRUE(t.DrawScreenQuadQuick(tex));
  EXPECT_TRUE(ColorNear(ReadPixel(1, 2), {40, 80, 120, 255}));
  EXPECT_EQ(glGetError(), 0u);
  EXPECT_EQ(g_context.m_gl_error, 0);
  GLint vao = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  EXPECT_EQ(vao, 0);
  glDeleteTextures(1, &tex);
}

TEST_F(TechniqueCore, ClientVertexAndIndexArraysAreStreamed) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  ClearColor(0.f, 0.f, 0.f, 1.f);
  // Interleaved position and colour in client memory; the right half only.
  const float vertices[] = {0.f, -1.f, 1.f, 0.f, 0.f, 1.f, -1.f, 1.f, 0.f, 0.f,
                            1.f, 1.f,  1.f, 0.f, 0.f, 0.f, 1.f,  1.f, 0.f, 0.f};
  const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
  GLTechniqueBase t;
  t.SetVarying("vec3 c");
  t.SetVertexShader("void main(){ gl_Position = vec4(P, 0.0, 1.0); c = C; }");
  t.SetFragmentShader("void main(){ gl_FragColor = vec4(c, 1.0); }");
  for (int draw = 0; draw < 2; ++draw) {
    t.SetVertexPointer("P", 2, GL_FLOAT, 0, 20, vertices);
    t.SetVertexPointer("C", 3, GL_FLOAT, 0, 20, vertices + 2);
    t.SetIndexArray(indices, 6);
    ASSERT_TRUE(t.Draw(0, GL_TRIANGLES, 6));
    EXPECT_TRUE(ColorNear(ReadPixel(3, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(ColorNear(ReadPixel(0, 1), {0, 0, 0, 255}));
  }
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(TechniqueCore, UniformsReachLegacyAndBlockShaders) {
  CheckUniformCases(false, false);
  CheckUniformCases(true, true);
}

}  // namespace
}  // namespace kelo::test
