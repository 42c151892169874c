/*
 * Draws through techniques in a live GL context and checks the pixels, the assembled shader text
 * and the state left behind. A typical test binds a small framebuffer, hands the technique its
 * stages, attributes, textures and uniforms, and then draws. The first draw builds the program
 * from what was declared so far, and later draws reuse it or, after a failed build, return false.
 * Errors end up in g_context, which outlives a single test, so the fixture resets them. Two tests
 * take their stages from a ShaderSourceManager instead of literal text.
 */
#include "core/gl/gl_technique.h"

#include "core/gl/gl_api.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/gl/shader_source_manager.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/gl/uniform_cases.h"

namespace kelo::test {
namespace {

const float kQuad[] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};

class Technique : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    // The context keeps the first error it is given, and reading it does not clear it. Without
    // this reset an error from one test would still be reported in the next.
    g_context.m_gl_error = 0;
  }
};

TEST_F(Technique, WorkedExampleInTheGL3Layout) {
  ASSERT_TRUE(IS_OPENGL_3);
  // The block expected below exists only while uniform buffers are in use; with the flag set,
  // alpha would be declared as a plain uniform.
  ASSERT_FALSE(UNUSE_UNIFORM_BUFFER);
  const std::string vbody = "//opengles 3.0\nout vec2 st;\nvoid main(){ gl_Position = vec4(P*2.0-1.0,0.0,1.0); st = P; }";
  const std::string fbody =
      "//opengles 3.0\nin vec2 st;\nout vec4 color;\nvoid main(){ color = texture(tex, st) * alpha; }";
  TestFramebuffer fb(4, 4);
  fb.Bind();
  GLuint tex = SolidTexture(255, 0, 0, 255);
  GLTechniqueBase t;
  t.SetVertexShader(vbody);
  t.SetFragmentShader(fbody);
  t.SetVertexPointer("P", 2, GL_FLOAT, 0, 0, kQuad);
  t.SetTexture2D("tex", tex);
  t.SetFloat("alpha", 0.5f);
  ASSERT_TRUE(t.Draw(0, GL_TRIANGLE_FAN, 4));

  StageSources src = SourcesOf(t.program);
  EXPECT_EQ(WithoutPrelude(src.vertex, GL_VERTEX_SHADER, GLSLLayout::GL3),
            "layout(location = 0) in vec2 P;\n\n" + vbody + "\n");
  // The sampler stays outside the block because GLSL does not allow opaque types as members of a
  // uniform block. The float moves inside and loses its own uniform keyword.
  EXPECT_EQ(WithoutPrelude(src.fragment, GL_FRAGMENT_SHADER, GLSLLayout::GL3),
            "uniform sampler2D tex;\n\nlayout (std140) uniform block_fs\n{\nfloat alpha;\n\n};\n" + fbody + "\n");
  EXPECT_EQ(t.attributeCount, 1u);
  EXPECT_EQ(t.locations.at("P"), 0);
  ASSERT_EQ(t.uniformBuffers.size(), 1u);
  EXPECT_EQ(t.uniformBuffers[0]->bindingPoint, 0u);
  const TUniformItem& alpha = t.uniforms.at("alpha");
  EXPECT_TRUE(alpha.inBlock);
  // A block member has no location in GL, so -1 is the right value here and the data is written by
  // offset instead. As the first member under std140, alpha starts at byte 0.
  EXPECT_EQ(alpha.location, -1);
  ASSERT_EQ(alpha.blockOffsets.count(0), 1u);
  EXPECT_EQ(alpha.blockOffsets.at(0).offset, 0);
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {128, 0, 0, 128}));
  glDeleteTextures(1, &tex);
}

TEST_F(Technique, UniformsOfEveryKindReachTheShaderAsPlainUniforms) { CheckUniformCases(false, false); }
// Runs the shared cases again by the other upload path, where std140 padding and alignment matter,
// for instance an array of floats taking 16 bytes per element.
TEST_F(Technique, UniformsOfEveryKindReachTheShaderThroughStd140Blocks) { CheckUniformCases(true, true); }

TEST_F(Technique, ScreenQuadDrawsTheFragmentOverTheWholeTarget) {
  TestFramebuffer fb(8, 8);
  fb.Bind();
  ClearColor(0.f, 0.f, 1.f, 1.f);
  GLTechniqueBase t;
  t.SetFragmentShader("void main(){ gl_FragColor = vec4(st, 0.0, 1.0); }");
  ASSERT_TRUE(t.DrawScreenQuad(true));
  // Pixel centres at 0.5 / 8 and 7.5 / 8 give about 16 and 239, both within the tolerance of 10
  // around 8 and 247. The three corners together show that st grows to the right and upwards.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {8, 8, 0, 255}, 10));
  EXPECT_TRUE(ColorNear(ReadPixel(7, 0), {247, 8, 0, 255}, 10));
  EXPECT_TRUE(ColorNear(ReadPixel(7, 7), {247, 247, 0, 255}, 10));
  // The draw leaves no program, no array buffer and unit 0 active.
  GLint value = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  EXPECT_EQ(value, 0);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
  EXPECT_EQ(value, 0);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  EXPECT_EQ(value, GL_TEXTURE0);
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(Technique, QuickQuadCopiesATexture) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  GLuint tex = SolidTexture(10, 200, 30, 255);
  GLTechniqueBase t;
  // No shader is set beforehand: the quick path brings its own stages and needs only the texture.
  ASSERT_TRUE(t.DrawScreenQuadQuick(tex));
  EXPECT_TRUE(ColorNear(ReadPixel(3, 3), {10, 200, 30, 255}));
  glDeleteTextures(1, &tex);
}

TEST_F(Technique, TexturesTakeConsecutiveUnitsPerDraw) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  GLuint a = SolidTexture(200, 0, 0, 255), b = SolidTexture(0, 100, 0, 255);
  GLTechniqueBase t;
  t.SetVertexShader("void main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }");
  t.SetFragmentShader("void main(){ gl_FragColor = texture2D(ta, vec2(0.5)) + texture2D(tb, vec2(0.5)); }");
  // The second round sets the textures again on a program that is already built, so it covers
  // binding without a build.
  for (int draw = 0; draw < 2; ++draw) {
    t.SetTexture2D("ta", a);
    t.SetTexture2D("tb", b);
    ASSERT_TRUE(t.DrawScreenQuad(false));
    EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {200, 100, 0, 255}));
    // The unit counter must be back at 0 after a draw. Otherwise the second round would put ta and
    // tb on units 2 and 3 instead of 0 and 1.
    EXPECT_EQ(t.nextTextureUnit, 0u);
    EXPECT_EQ(t.PendingDeclCount(), 0u);
  }
  GLint bound = 0;
  // The 2D binding is queried per active unit, so unit 1 has to be selected to see b there. Unit 0
  // is made active again afterwards, which is the state a draw itself leaves.
  glActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(static_cast<GLuint>(bound), b);
  glDeleteTextures(1, &a);
  glDeleteTextures(1, &b);
}

TEST_F(Technique, IndexedDrawWithSwitchedVertexBuffers) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  ClearColor(0.f, 0.f, 0.f, 1.f);
  const float positions[] = {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f};
  const float colors[] = {0.f, 0.8f, 0.f, 0.f, 0.8f, 0.f, 0.f, 0.8f, 0.f, 0.f, 0.8f, 0.f};
  GLuint pos = 0, col = 0;
  glGenBuffers(1, &pos);
  glBindBuffer(GL_ARRAY_BUFFER, pos);
  glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
  glGenBuffers(1, &col);
  glBindBuffer(GL_ARRAY_BUFFER, col);
  glBufferData(GL_ARRAY_BUFFER, sizeof colors, colors, GL_STATIC_DRAW);
  // Unbinding here means the draw has to bind the right buffers itself and cannot succeed on a
  // leftover binding.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};

  GLTechniqueBase t;
  t.SetVarying("vec3 c");
  t.SetVertexShader("void main(){ gl_Position = vec4(P, 0.0, 1.0); c = C; }");
  t.SetFragmentShader("void main(){ gl_FragColor = vec4(c, 1.0); }");
  for (int draw = 0; draw < 2; ++draw) {
    // The null pointer is an offset of 0 into a buffer. P is read from pos, the buffer given to
    // Draw, while C is read from col because SwitchVBO comes between the two declarations.
    // Swapping these lines would feed the attributes from the wrong buffers.
    t.SetVertexPointer("P", 2, GL_FLOAT, 0, 0, nullptr);
    t.SwitchVBO(col);
    t.SetVertexPointer("C", 3, GL_FLOAT, 0, 0, nullptr);
    t.SetIndexArray(indices, 6);
    ASSERT_TRUE(t.Draw(pos, GL_TRIANGLES, 6));
    // The two pixels lie in different triangles: (3, 0) in 0-1-2 and (0, 3) in 0-2-3, so a draw
    // that used only half of the indices would fail. The green value is 0.8 * 255 = 204.
    EXPECT_TRUE(ColorNear(ReadPixel(3, 0), {0, 204, 0, 255}));
    EXPECT_TRUE(ColorNear(ReadPixel(0, 3), {0, 204, 0, 255}));
    // After the draw the index type is back at the value a technique without an index list holds,
    // which is why each round calls SetIndexArray again.
    EXPECT_EQ(t.indexType, 0x500u);
  }
  glDeleteBuffers(1, &pos);
  glDeleteBuffers(1, &col);
}

TEST_F(Technique, InstancedDrawRunsTheGivenInstances) {
  TestFramebuffer fb(4, 1);
  fb.Bind();
  ClearColor(0.f, 0.f, 0.f, 1.f);
  GLTechniqueBase t;
  // Each instance covers its own quarter of the row.
  t.SetVertexShader(
      "//opengles 3.0\nvoid main(){ vec2 p = P_quad; p.x = (p.x + float(gl_InstanceID)) * 0.25;"
      " gl_Position = vec4(p*2.0-1.0, 0.0, 1.0); }");
  t.SetFragmentShader("//opengles 3.0\nout vec4 o;\nvoid main(){ o = vec4(1.0); }");
  // Instance i covers x from i / 4 to (i + 1) / 4, so instances 0 to 2 paint pixels 0 to 2 and
  // pixel 3 keeps the clear colour. Checking pixels 2 and 3 therefore catches one instance too few
  // as well as one too many.
  t.SetInstanceCount(3);
  ASSERT_TRUE(t.DrawScreenQuad(false));
  EXPECT_TRUE(ColorNear(ReadPixel(2, 0), {255, 255, 255, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(3, 0), {0, 0, 0, 255}));
}

TEST_F(Technique, CompileFailureStoresInvalidOperationAndSkipsTheDraw) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  ClearColor(0.f, 0.f, 1.f, 1.f);
  GLTechniqueBase t;
  t.SetFragmentShader("void main(){ gl_FragColor = undefined_thing; }");
  // The capture starts before the draw because the build, and with it the compile log, happens
  // inside the draw call.
  LogCapture log;
  EXPECT_FALSE(t.DrawScreenQuad(true));
  EXPECT_TRUE(t.createFailed);
  EXPECT_EQ(t.program, 0u);
  EXPECT_EQ(g_context.m_gl_error, 0x0502);
  EXPECT_EQ(vkCheckGLError(), 0x0502);
  EXPECT_TRUE(log.Has("debug-- ")) << log.text();
  EXPECT_TRUE(log.Has("undefined_thing"));  // the driver's message and the source
  EXPECT_TRUE(log.Has("error shader code :"));
  // The target still shows the blue it was cleared to, so nothing was drawn with the failed
  // program.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 255, 255}));
  // Later draws do not build again, and the first error stays.
  log.Clear();
  // Offers a different code after the first one has been read. The later check still returns
  // 0x0502, so neither reading nor a newer error replaces the stored one.
  g_context.RecordGLError(0x0506);
  EXPECT_FALSE(t.DrawScreenQuad(true));
  EXPECT_FALSE(log.Has("error shader code"));
  EXPECT_EQ(vkCheckGLError(), 0x0502);
}

TEST_F(Technique, SettersOfShaderTextAfterTheBuildAreIgnored) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  GLTechniqueBase t;
  t.SetFragmentShader("void main(){ gl_FragColor = vec4(1.0); }");
  ASSERT_TRUE(t.DrawScreenQuad(true));
  // The copy is taken after the draw, so it holds the text as the build left it, whatever the
  // build itself changed.
  const std::string before = t.fragmentShader;
  t.SetFragmentShader("changed");
  t.SetVertexShader("changed");
  t.SetExtensions("changed");
  t.SetVarying("vec4 other");
  EXPECT_EQ(t.fragmentShader, before);
  EXPECT_NE(t.vertexShader, "changed");
  EXPECT_EQ(t.extensions, "");
  // This varying was not declared by the test; the screen quad draw added it for its own vertex
  // stage. The later "vec4 other" must not be appended to it.
  EXPECT_EQ(t.varyings, "varying vec2 st;\n");
}

TEST_F(Technique, LongerSetsAndBlocksSmallerThanTheValuesAreCut) {
  const auto registry = std::make_shared<ShaderSourceManager>();
  registry->AddShaderSource(
      "#define SHADER_NAME cut_frag\nlayout(std140) uniform Params { vec4 colors[1]; };\nout vec4 o;\n"
      "void main(){ o = colors[0]; }\n");
  registry->AddShaderSource(
      "#version 330\n#define SHADER_NAME cut_vert\nin vec2 P_quad;\n"
      "void main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }\n");
  TestFramebuffer fb(2, 2);
  fb.Bind();
  GLTechniqueBase t;
  // The registry has to be in place before the draw, since the two stage strings below are names
  // to look up there and not GLSL.
  t.SetShaderSources(registry);
  t.SetVertexShader("cut_vert");
  t.SetFragmentShader("cut_frag");
  // Eight vec4s into a block that holds one; then a longer set than the first.
  std::vector<float> values(32, 0.5f);
  values[0] = 0.2f, values[1] = 0.4f, values[2] = 0.6f, values[3] = 0.8f;
  t.SetFloat4Array("colors", std::vector<float>(values.begin(), values.begin() + 8));
  t.SetFloat4Array("colors", values);
  // The values are cut twice. The first set fixes the count at 8 floats, so the 32 of the second
  // set shrink to 8; the block then has room for one vec4, 16 bytes, so 4 floats reach the shader.
  EXPECT_EQ(t.uniforms.at("colors").count, 8);
  ASSERT_TRUE(t.DrawScreenQuad(false));
  ASSERT_EQ(t.uniformBuffers.size(), 1u);
  EXPECT_EQ(t.uniformBuffers[0]->size, 16);
  // The first four values times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives 204.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {51, 102, 153, 204}));
}

TEST_F(Technique, RegistrySourceChoosesFeaturesFromSwitches) {
  const auto registry = std::make_shared<ShaderSourceManager>();
  registry->AddShaderSource(
      "#version 330\n#define SHADER_NAME fog_frag\n#pragma shader_feature FOG\nout vec4 o;\n"
      "void main(){\n#ifdef FOG\n o = vec4(0.0, float(FOG) * 0.2, 0.0, 1.0);\n#else\n o = vec4(1.0);\n#endif\n}\n");
  struct Case {
    float value;
    Rgba expected;
  };
  // 2.7 is cut to 2 and defines FOG as 2, so green is 2 * 0.2 * 255 = 102. 0.5 is cut to 0, FOG
  // stays undefined and the #else branch draws white.
  const Case cases[] = {{2.7f, {0, 102, 0, 255}}, {0.5f, {255, 255, 255, 255}}};
  TestFramebuffer fb(2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fb.Bind();
    GLTechniqueBase t;
    t.SetShaderSources(registry);
    t.SetVertexShader("//opengles 3.0\nvoid main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }");
    // The registry knows this source as fog_frag; the directory and the extension are dropped for
    // the lookup.
    t.SetFragmentShader("complete_shader/fog_frag.glsl");
    t.SetFloat("SF_FOG", c.value);
    EXPECT_EQ(t.uniforms.at("SF_FOG").type, UNIFORM_FEATURE);
    ASSERT_TRUE(t.DrawScreenQuad(false));
    EXPECT_TRUE(ColorNear(ReadPixel(0, 0), c.expected));
    // The defines follow the text's own version line.
    EXPECT_EQ(SourcesOf(t.program).fragment.rfind("#version 330\n", 0), 0u);
  }
}

TEST_F(Technique, SafeReleaseDestroysWithoutGLCalls) {
  GLuint program = 0;
  {
    TestFramebuffer fb(2, 2);
    fb.Bind();
    auto t = std::make_unique<GLTechniqueBase>();
    t->SetFragmentShader("void main(){ gl_FragColor = vec4(1.0); }");
    ASSERT_TRUE(t->DrawScreenQuad(true));
    // The program name is copied out because the technique holding it is destroyed two lines
    // further on.
    program = t->program;
    IS_SAFE_RELEASE = true;
    t.reset();
    // The flag is global, so it is cleared at once; the framebuffer, released at the end of this
    // scope, then goes through its usual path.
    IS_SAFE_RELEASE = false;
  }
  // The program still exists because the destructor made no GL call, so the test has to delete it
  // itself.
  EXPECT_TRUE(glIsProgram(program));
  glDeleteProgram(program);
}

}  // namespace
}  // namespace kelo::test
