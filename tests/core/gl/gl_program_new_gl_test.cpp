/*
 * Takes GLProgramNew through its whole life on a real GL context. Sources and named values are
 * set, CreateProgram compiles, links and records the attributes, blocks and samplers, and a draw
 * uploads the values before pixels or sample counts are read back. HalfQuad supplies the geometry,
 * while Block and Member look up what the program recorded. Other tests cover the depth-only twin,
 * packing into a caller's bytes, failed builds and what the destructor does with the GL objects.
 * The context's stored error is often checked last, to show that the steps before it raised none.
 */
#include "core/gl/gl_program_new.h"

#include <algorithm>
#include <cstring>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "core/gl/shader_source_manager.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// The compiled text after the version line and the extension lines put in front of it.
std::string Body(const std::vector<uint8_t>& code) {
  // Copies up to the first zero byte, so the code has to carry its own terminator.
  std::string text(reinterpret_cast<const char*>(code.data()));
  size_t pos = 0;
  // Relies on each of these lines ending in a newline, as pos moves to the character after it.
  while (text.compare(pos, 8, "#version") == 0 || text.compare(pos, 10, "#extension") == 0)
    pos = text.find('\n', pos) + 1;
  return text.substr(pos);
}

const char kPlainVertex[] = "#version 330\nin vec2 P;\nvoid main(){ gl_Position = vec4(P, 0.0, 1.0); }";
const char kPlainFragment[] = "#version 330\nout vec4 color;\nvoid main(){ color = vec4(1.0); }";

// Two blocks, a tightly declared vec3 array that the block pads, a sampler, and an instance
// offset: instance i draws the left-half quad moved right by i.
const char kVertex[] =
    "#version 330\n"
    "in vec2 P;\n"
    "uniform block_vs { vec4 offset; };\n"
    "void main(){ gl_Position = vec4(P + offset.xy + vec2(float(gl_InstanceID), 0.0), 0.0, 1.0); }";
// Only arr[3] is read, the element furthest from the block's start, so a wrong stride between
// elements changes the drawn colour.
const char kFragment[] =
    "#version 330\n"
    "uniform block_fs { vec4 tint; vec3 arr[4]; };\n"
    "uniform sampler2D tex;\n"
    "out vec4 color;\n"
    "void main(){ color = texture(tex, vec2(0.5)) * tint + vec4(arr[3], 0.0); }";

class ProgramNew : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    // g_context outlives a single test, so an error stored by one of them has to be cleared before
    // the next.
    g_context.m_gl_error = 0;
  }
};

// A left-half quad in a vertex array at the attribute location the program reports.
struct HalfQuad {
  // The location must not be negative, since the cast would turn -1 into a huge index that GL
  // rejects. The corners span x from -1 to 0, so an offset of 1 moves the quad exactly onto the
  // right half.
  explicit HalfQuad(int32_t location) {
    const float corners[] = {-1.f, -1.f, 0.f, -1.f, 0.f, 1.f, -1.f, 1.f};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &ebo);
    // The element buffer binding belongs to the vertex array, so this has to happen while vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    glBindVertexArray(0);
    // Harmless to the attribute, because glVertexAttribPointer has already recorded vbo in the
    // vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Needs the GL context to be current still, so a quad must not outlive its test body.
  ~HalfQuad() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
  }
  GLuint vao = 0, vbo = 0, ebo = 0;
};

// The pointer goes into p.uniformBuffers, so it holds only while p lives and that vector is
// unchanged. An unknown name gives null, which tests use to show that a block is absent.
const GLProgramNew::UniformBufferInfo* Block(const GLProgramNew& p, const std::string& name) {
  for (const auto& b : p.uniformBuffers)
    if (b.name == name) return &b;
  return nullptr;
}

// Searches the members of all blocks together; null means that no block has a member of that name.
// The pointer is bound to p.blockUniforms in the same way.
const GLProgramNew::UniformInfo* Member(const GLProgramNew& p, const std::string& name) {
  for (const auto& m : p.blockUniforms)
    if (m.name == name) return &m;
  return nullptr;
}

TEST_F(ProgramNew, FeatureSwitchesBecomeDefinesAndAreNeverUploaded) {
  const auto registry = std::make_shared<ShaderSourceManager>();
  const std::string name = registry->AddShaderSource(
      "#version 330\n#define SHADER_NAME gl3_feature_fs\n#pragma shader_feature skin\n"
      "out vec4 color;\nvoid main(){\n#ifdef skin\ncolor = vec4(1.0);\n#else\ncolor = vec4(0.0);\n#endif\n}");
  ASSERT_EQ(name, "gl3_feature_fs");
  struct Case {
    float value;
    std::string defines;
  };
  const Case cases[] = {{1.f, "#define skin\n"}, {3.f, "#define skin 3\n"}, {0.5f, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    GLProgramNew p;
    p.SetShaderSources(registry);
    p.SetVertexShader(kPlainVertex);
    // The registry knows the source as gl3_feature_fs, yet this path with a folder and a version
    // suffix has to find it. Nothing else supplies a fragment stage, so the body checked below
    // shows the match.
    p.SetFragmentShader("shaders/gl3_feature_fs_v2");
    p.SetFloat4("SF_skin", {c.value, 0.f, 0.f, 0.f});
    ASSERT_TRUE(p.CreateProgram());
    EXPECT_EQ(p.uniforms.at("SF_skin").type, GLProgramNew::kFeature);
    const std::string body = Body(p.fragmentCode);
    // The 12 is the length of "#define SHAD", the start of the source's own text. For the value 3
    // the compare covers 15 + 12 = 27 characters, so the feature's define must come directly ahead
    // of the source; for 0.5 the body must begin with the source itself.
    EXPECT_EQ(body.compare(0, c.defines.size() + 12, c.defines + "#define SHAD"), 0) << body;
    EXPECT_EQ(body.find("SF_skin"), std::string::npos);
    EXPECT_EQ(Member(p, "SF_skin"), nullptr);
    EXPECT_EQ(glGetUniformLocation(p.program, "SF_skin"), -1);
  }
}

TEST_F(ProgramNew, DeclarationsKeepTheirFirstTypeAndLength) {
  GLProgramNew p;
  // The SF_ prefix decides the type here, as a plain float set under such a name still becomes a
  // feature.
  p.SetFloat("SF_x", 1.f);
  EXPECT_EQ(p.uniforms.at("SF_x").type, GLProgramNew::kFeature);
  p.SetFloat4("v", {1.f, 2.f, 3.f, 4.f});
  p.SetFloat2("v", {7.f, 8.f});
  EXPECT_EQ(p.uniforms.at("v").type, GLProgramNew::kVec4);
  // The two floats overwrite only the front of the stored vec4, so 3 and 4 survive from the first
  // call.
  EXPECT_EQ(p.uniforms.at("v").values, (std::vector<float>{7.f, 8.f, 3.f, 4.f}));
  const float six[6] = {1, 2, 3, 4, 5, 6};
  p.SetFloat4Array("a", six, 2, 4);  // capacity wins over count
  p.SetFloat4Array("a", six, 6, 0);  // cut to the first length
  // The first call stores four floats and so fixes the length; 5 and 6 of the second call are
  // dropped.
  EXPECT_EQ(p.uniforms.at("a").values, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ProgramNew, IntrospectsAndDrawsIndexedGeometry) {
  GLProgramNew p;
  p.SetVertexShader(kVertex);
  p.SetFragmentShader(kFragment);
  ASSERT_TRUE(p.CreateProgram());
  EXPECT_FALSE(p.fromBinary);
  // Both stages have compiled when this reads 3; a failing vertex stage leaves it at 0, as
  // CompileAndLinkFailures shows.
  EXPECT_EQ(p.compiledStages, 3);

  const GLint pos = glGetAttribLocation(p.program, "P");
  // Has to stop the test, because pos is used as an index just below and as HalfQuad's attribute
  // location.
  ASSERT_GE(pos, 0);
  EXPECT_EQ(p.attributes[pos].name, "P");
  EXPECT_EQ(p.attributes[pos].type, 25);  // vec2

  const auto* fs = Block(p, "block_fs");
  const auto* vs = Block(p, "block_vs");
  ASSERT_TRUE(fs && vs);
  EXPECT_EQ(fs->bindingPoint, fs->blockIndex);
  // 16 bytes for tint plus four array elements at a stride of 16: 16 + 4 * 16 = 80.
  EXPECT_EQ(fs->size, 80u);
  EXPECT_NE(fs->buffer, 0u);
  EXPECT_EQ(p.blockStaging.size(), 2u);
  const auto* arr = Member(p, "arr");
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->type, GLProgramNew::kVec3);
  EXPECT_EQ(arr->count, 4);
  EXPECT_EQ(arr->offset, 16u);
  EXPECT_EQ(arr->byteSize, 48u);  // tight, though the block reserves 64
  ASSERT_EQ(p.samplers.size(), 1u);
  EXPECT_EQ(p.samplers[0].name, "tex");
  EXPECT_EQ(p.samplers[0].type, GLProgramNew::kSampler2D);
  EXPECT_EQ(p.samplers[0].unit, 0);

  // In a target 4 pixels wide, the left-half quad covers columns 0 and 1. Pixel (0, 0) is
  // therefore inside it and pixel (3, 1) outside.
  TestFramebuffer fb(4, 2);
  fb.Bind();
  ClearColor(0, 0, 0, 0);
  GLuint tex = SolidTexture(255, 0, 0, 255);
  HalfQuad quad(pos);
  p.SetTexture("tex", tex);
  p.SetFloat4("tint", {1.f, 1.f, 1.f, 1.f});
  p.SetFloat4("offset", {0.f, 0.f, 0.f, 0.f});
  // Tight vec3s: element 3 is floats 9 to 11, which must land at the block's stride.
  std::vector<float> tight(12, 0.f);
  // Float 10 is the y of element 3. At the block's stride it belongs at byte 16 + 3 * 16 + 4 = 68;
  // copied tightly it would land at byte 16 + 40 = 56, inside element 2, and the shader would not
  // see it.
  tight[10] = 0.5f;
  p.SetFloat4Array("arr", tight.data(), 12, 0);

  p.SetVAO(quad.vao);
  ASSERT_TRUE(p.DrawElements(quad.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 6, nullptr));
  // The red texel times the white tint gives (1, 0, 0, 1), and arr[3] adds 0.5 to green, which
  // reads back as 128.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {255, 128, 0, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(3, 1), {0, 0, 0, 0}));

  // Two instances fill the right half as well; the program's last values stay.
  p.SetInstanceCount(2);
  ASSERT_TRUE(p.DrawElements(quad.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 6, nullptr));
  // Instance 1 is shifted by 1 in x, from -1..0 to 0..1, and so covers this pixel.
  EXPECT_TRUE(ColorNear(ReadPixel(3, 1), {255, 128, 0, 255}));

  // A caller-owned block buffer is bound in place of the own one; 0 gives the block back.
  ClearColor(0, 0, 0, 0);
  p.SetInstanceCount(1);
  std::vector<uint8_t> bytes(fs->size, 0);
  p.SetFloat4("tint", {0.f, 1.f, 0.f, 1.f});
  // Packs the current values, with the green tint, into bytes. The tint is changed to blue
  // afterwards, so the drawn colour tells which buffer was bound: green for the caller's, blue for
  // the program's own.
  p.updateUniformBuffer("block_fs", bytes);
  GLuint external = 0;
  glGenBuffers(1, &external);
  glBindBuffer(GL_UNIFORM_BUFFER, external);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
  // White is needed because the red texture would multiply the green and blue tints to zero.
  p.SetTexture("tex", SolidTexture(255, 255, 255, 255));
  p.SetFloat4("tint", {0.f, 0.f, 1.f, 1.f});
  p.SetUniformBuffer("block_fs", static_cast<int32_t>(external));
  ASSERT_TRUE(p.DrawElements(quad.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 6, nullptr));
  // Green is 1 from the tint plus 0.5 from arr[3], clamped to 255. With the own buffer back, the
  // same sum gives 128 beside full blue.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 255, 0, 255}));
  p.SetUniformBuffer("block_fs", 0);
  ASSERT_TRUE(p.DrawElements(quad.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 6, nullptr));
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 128, 255, 255}));

  glBindVertexArray(0);
  glDeleteBuffers(1, &external);
  glDeleteTextures(1, &tex);
  EXPECT_EQ(g_context.m_gl_error, 0);
}

// The samples a draw of the program passes.
uint64_t SamplesOf(GLProgramNew& p, const HalfQuad& quad) {
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_SAMPLES_PASSED, query);
  p.SetVAO(quad.vao);
  // The result is not looked at, so a draw that fails shows up as a count of 0.
  p.DrawElements(quad.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 6, nullptr);
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint64 samples = 0;
  // Asking for GL_QUERY_RESULT waits until the draw is done, so the count is final.
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
  glDeleteQueries(1, &query);
  return samples;
}

TEST_F(ProgramNew, DepthOnlyKeepsTheVertexStageAndShadesNothing) {
  GLProgramNew p;
  p.SetVertexShader(kVertex);
  p.SetFragmentShader(kFragment);
  ASSERT_TRUE(p.CreateProgram());
  const std::shared_ptr<GLProgramNew>& twin = p.DepthOnly();
  ASSERT_TRUE(twin);
  EXPECT_EQ(p.DepthOnly().get(), twin.get());  // made once
  EXPECT_NE(twin->program, p.program);
  // The same vertex code puts the geometry in the same place, and it brings its block along. The
  // fragment stage's block and sampler are gone with that stage.
  EXPECT_EQ(twin->vertexCode, p.vertexCode);
  EXPECT_TRUE(Block(*twin, "block_vs"));
  EXPECT_FALSE(Block(*twin, "block_fs"));
  EXPECT_TRUE(twin->samplers.empty());

  // It passes the samples the program passes, where the vertex stage puts them.
  TestFramebuffer fb(4, 2);
  fb.Bind();
  ClearColor(0, 0, 0, 0);
  HalfQuad quad(glGetAttribLocation(p.program, "P"));
  // Both programs need the same offset for their counts to be comparable; 1 moves the quad onto
  // columns 2 and 3.
  for (GLProgramNew* program : {&p, twin.get()}) program->SetFloat4("offset", {1.f, 0.f, 0.f, 0.f});
  const GLuint tex = SolidTexture(255, 0, 0, 255);
  p.SetTexture("tex", tex);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);  // the draws it is made for write no colour
  EXPECT_EQ(SamplesOf(*twin, quad), SamplesOf(p, quad));
  // The equality above would also hold for two draws that passed nothing. Two columns by two rows
  // make 4.
  EXPECT_EQ(SamplesOf(*twin, quad), 4u);
  // The mask is context state that would also hold back later clears and draws, so it is put back.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  EXPECT_TRUE(ColorNear(ReadPixel(3, 1), {0, 0, 0, 0}));
  glBindVertexArray(0);
  glDeleteTextures(1, &tex);
  EXPECT_EQ(g_context.m_gl_error, 0);
}

// A discard drops samples and a written gl_FragDepth replaces their depth, so a program without
// the fragment stage would leave other depth values. DepthOnly then gives null, and asking again
// must give the same answer.
TEST_F(ProgramNew, NoDepthOnlyTwinWhereTheFragmentStageShapesDepth) {
  const char* fragments[] = {
      "#version 330\nout vec4 color;\nvoid main(){ if (gl_FragCoord.x < 2.0) discard; color = vec4(1.0); }",
      "#version 330\nout vec4 color;\nvoid main(){ gl_FragDepth = 0.5; color = vec4(1.0); }",
  };
  for (const char* fragment : fragments) {
    SCOPED_TRACE(fragment);
    GLProgramNew p;
    p.SetVertexShader(kPlainVertex);
    p.SetFragmentShader(fragment);
    ASSERT_TRUE(p.CreateProgram());
    EXPECT_FALSE(p.DepthOnly());
    EXPECT_FALSE(p.DepthOnly());
  }
  GLProgramNew unbuilt;
  EXPECT_FALSE(unbuilt.DepthOnly());
}

TEST_F(ProgramNew, PackingIntoACallersBytes) {
  GLProgramNew p;
  p.SetVertexShader(kVertex);
  p.SetFragmentShader(kFragment);
  ASSERT_TRUE(p.CreateProgram());
  const uint32_t size = Block(p, "block_fs")->size;
  p.SetFloat4("tint", {1.f, 2.f, 3.f, 4.f});

  LogCapture log;
  // One byte less than the block needs. The 0xAB filling shows that a refused update writes
  // nothing, not even the part that would fit.
  std::vector<uint8_t> shortBytes(size - 1, 0xAB);
  p.updateUniformBuffer("block_fs", shortBytes);
  EXPECT_TRUE(log.Has("buffer size is too small to update"));
  EXPECT_TRUE(std::all_of(shortBytes.begin(), shortBytes.end(), [](uint8_t b) { return b == 0xAB; }));

  // More floats than the member holds are cut to it; the rest of the bytes stay as they were.
  p.uniforms.at("tint").values.assign({1.f, 2.f, 3.f, 4.f, 5.f});
  std::vector<uint8_t> bytes(size, 0xAB);
  p.updateUniformBuffer("block_fs", bytes);
  // The fifth float covers bytes 16 to 19, where arr begins. Had the surplus 5.f been copied, byte
  // 16 would no longer be 0xAB.
  float tint[5];
  std::memcpy(tint, bytes.data(), sizeof tint);
  EXPECT_EQ(tint[3], 4.f);
  EXPECT_EQ(bytes[16], 0xAB);  // arr was never declared
  // Nothing to compare here: an unknown block name only has to be tolerated.
  p.updateUniformBuffer("no_such_block", bytes);
}

TEST_F(ProgramNew, CreationIsOnceAndDrawingNeedsAProgram) {
  GLProgramNew p;
  // The draw has to give up before it reaches GL, which the absence of an error confirms.
  EXPECT_FALSE(p.DrawElements(0, 0, GL_TRIANGLES, 3, nullptr));
  EXPECT_EQ(glGetError(), 0u);
  p.SetVertexShader(kPlainVertex);
  p.SetFragmentShader(kPlainFragment);
  ASSERT_TRUE(p.CreateProgram());
  const uint32_t program = p.program;
  // Sources are frozen once the program exists. This text could not compile, so the second
  // CreateProgram succeeding with the same name shows that nothing is rebuilt.
  p.SetVertexShader("garbage");
  EXPECT_EQ(p.vertexShader, kPlainVertex);
  EXPECT_TRUE(p.CreateProgram());
  EXPECT_EQ(p.program, program);
}

TEST_F(ProgramNew, CompileAndLinkFailures) {
  {
    LogCapture log;
    GLProgramNew p;
    p.SetVertexShader("#version 330\nvoid main(){ this does not compile }");
    p.SetFragmentShader(kPlainFragment);
    EXPECT_FALSE(p.CreateProgram());
    EXPECT_EQ(p.program, 0u);
    EXPECT_EQ(p.compiledStages, 0);  // the fragment stage was never tried
    EXPECT_TRUE(log.Has("fail compile shader:"));
    EXPECT_TRUE(log.Has("this does not compile"));
    EXPECT_EQ(g_context.m_gl_error, 0);
  }
  LogCapture log;
  GLProgramNew p;
  p.SetVertexShader(kPlainVertex);
  // A function declared without a body passes the compiler and is rejected only by the linker, so
  // both stages count as compiled. Unlike the compile failure above, this one leaves an error in
  // the context.
  p.SetFragmentShader("#version 330\nvec4 undefined_here();\nout vec4 color;\nvoid main(){ color = undefined_here(); }");
  EXPECT_FALSE(p.CreateProgram());
  EXPECT_EQ(p.compiledStages, 3);
  EXPECT_TRUE(log.Has("program link error:"));
  EXPECT_EQ(g_context.m_gl_error, 0x0502);
}

TEST_F(ProgramNew, DestructionQueuesTheProgramExceptDuringASafeRelease) {
  // The list is static and collects programs from other tests as well, so it is emptied before an
  // exact comparison.
  KeloContext::g_gl_pending_discard_program.clear();
  uint32_t program = 0, buffer = 0;
  {
    GLProgramNew p;
    p.SetVertexShader(kVertex);
    p.SetFragmentShader(kFragment);
    ASSERT_TRUE(p.CreateProgram());
    // Names are copied out because p is gone by the time they are checked.
    program = p.program;
    buffer = Block(p, "block_fs")->buffer;
  }
  EXPECT_EQ(KeloContext::g_gl_pending_discard_program, std::vector<uint32_t>{program});
  // The block's buffer is deleted at once, while the program is only queued.
  EXPECT_FALSE(glIsBuffer(buffer));
  KeloContext::g_gl_pending_discard_program.clear();
  // With its entry cleared from the list, the program is left for the test to delete.
  glDeleteProgram(program);

  {
    GLProgramNew p;
    p.SetVertexShader(kVertex);
    p.SetFragmentShader(kFragment);
    ASSERT_TRUE(p.CreateProgram());
    program = p.program;
    buffer = Block(p, "block_fs")->buffer;
    // Set as the last statement of the scope, so that only the destructor runs under it.
    IS_SAFE_RELEASE = true;
  }
  // The flag is global; left on, later destructors would forget their objects too.
  IS_SAFE_RELEASE = false;
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_program.empty());
  EXPECT_TRUE(glIsBuffer(buffer));  // forgotten, not deleted
  glDeleteProgram(program);
}

}  // namespace
}  // namespace kelo::test
