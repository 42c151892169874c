// The avatar screen passes on the 3.3 compatibility and core contexts, read back from the
// target: texture units by key order, every uniform size, the white clear, the first program
// under a name, the platform defines after #version, passes that must not draw, the state each
// pass gives back, and Destroy through the deletion lists.
#include "modules/avt_components/scene/post_processor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_shader.h"
#include "modules/avt_components/scene/render_target.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::PostProcessor;
using Controller::RenderTarget;

// Legacy texts without #version: the GL layer's prelude makes them build on every context.
const char* const kVertex =
    "attribute vec2 position;\n"
    "varying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

// The argument is the text of the four components, pasted into the shader as it stands, so it
// needs decimal points and commas as GLSL expects.
std::string Solid(const char* colour) {
  return std::string("void main() { gl_FragColor = vec4(") + colour + "); }\n";
}

constexpr int kSize = 8;
const Rgba kBlue{0, 0, 255, 255};

template <class Base>
class PostPasses : public SceneGLFixture<Base> {
 protected:
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    target = std::make_shared<RenderTarget>();
    target->create(kSize, kSize);
    // Blue is the starting colour so that a pass which draws nothing can be recognised by the
    // pixel it leaves behind.
    FillTarget(kBlue);
  }
  // The passes and the target are released before the base fixture's own teardown, while the
  // context they belong to is still up.
  void TearDown() override {
    passes.Destroy();
    target->release();
    SceneGLFixture<Base>::TearDown();
  }
  // Clears the target to a colour no pass here draws.
  void FillTarget(Rgba c) {
    // Framebuffer 0 and the 8 by 8 viewport stay set afterwards. A test that checks restored state
    // has to bind its own values after this call.
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_fbo);
    glViewport(0, 0, kSize, kSize);
    ClearColor(c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  Rgba TargetPixel(int x = kSize / 2, int y = kSize / 2) {
    // The framebuffer found here is bound again after the read. A test can therefore look at a
    // pixel first and still check which framebuffer the pass itself left bound.
    GLint bound = Int(GL_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_fbo);
    const Rgba px = ReadPixel(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return px;
  }
  void Run(const std::string& name, const PostProcessor::Uniforms& uniforms = {}, bool clear = false) {
    passes.PostProcessing(name, target, uniforms, clear);
  }

  PostProcessor passes;
  std::shared_ptr<RenderTarget> target;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(PostPasses, Contexts);

TYPED_TEST(PostPasses, TextureEntriesTakeUnitsInKeyOrderAndOtherEntriesTakeNone) {
  const std::vector<uint8_t> red = Texels(1, {255, 0, 0, 255}), blue = Texels(1, {0, 0, 255, 255});
  const GLuint a = RgbaTexture(1, 1, red.data()), b = RgbaTexture(1, 1, blue.data());
  // The first three units are emptied so that the bindings read after the pass can only come from
  // the pass.
  for (GLenum unit = 0; unit < 3; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  this->passes.CreateShader("two", kVertex,
                            "uniform sampler2D tex_a;\nuniform sampler2D tex_b;\nuniform vec4 color;\nvarying vec2 uv;\n"
                            "void main() { gl_FragColor = vec4(texture2D(tex_a, uv).r, color.g, "
                            "texture2D(tex_b, uv).b, 1.0); }\n");
  // "color" sorts first; it must not take unit 0.
  this->Run("two", {{"color", {0.f, 0.5f, 0.f, 0.f}}, {"tex_a", {float(a)}}, {"tex_b", {float(b)}}});

  EXPECT_TRUE(ColorNear(this->TargetPixel(), {255, 128, 255, 255}));
  EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  // The textures stay bound after the pass, a on unit 0 and b on unit 1. Unit 2 must still be
  // empty: had "color" used up a unit, both would have moved up by one.
  const std::array<GLint, 3> expected{GLint(a), GLint(b), 0};
  for (GLenum unit = 0; unit < 3; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_EQ(Int(GL_TEXTURE_BINDING_2D), expected[unit]) << "unit " << unit;
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glDeleteTextures(1, &a);
  glDeleteTextures(1, &b);
}

TYPED_TEST(PostPasses, EverySizeIsUploadedAndAnUnsupportedOneIsSkipped) {
  this->passes.CreateShader("sizes", kVertex,
                            "uniform float u1;\nuniform vec2 u2;\nuniform vec3 u3;\nuniform mat4 m;\nuniform float bad;\n"
                            "void main() { gl_FragColor = vec4(u1, u2.y, u3.z, (m * vec4(0.0, 0.0, 0.0, 1.0)).x) "
                            "+ vec4(bad); }\n");
  // Column-major: element 12 is column 3, row 0; a transposed upload would read element 3.
  std::vector<float> m(16, 0.f);
  m[12] = 1.f;
  LogCapture log;
  // Nine floats match no supported size, so "bad" is skipped and keeps the 0 a uniform has after
  // linking, adding nothing to the colour. It also sorts first, so the others show that the pass
  // goes on after a skip. The fillers of 9 would saturate a channel if the wrong component were
  // read. 0.25, 0.5 and 0.75 come back as 64, 128 and 191.
  this->Run("sizes",
            {{"bad", std::vector<float>(9, 1.f)}, {"m", m}, {"u1", {0.25f}}, {"u2", {9.f, 0.5f}}, {"u3", {9.f, 9.f, 0.75f}}});
  EXPECT_TRUE(ColorNear(this->TargetPixel(), {64, 128, 191, 255}));
  EXPECT_TRUE(log.Has("PostProcessor::DoRender: Invalid uniform data type!!!")) << log.text();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(PostPasses, ClearStartsFromOpaqueWhite) {
  // A shader that discards each fragment leaves the target as the pass prepared it, so the pixel
  // shows the clear alone: white when it was asked for, the old blue when not.
  this->passes.CreateShader("discard", kVertex, "void main() { discard; }\n");
  struct Case {
    bool clear;
    Rgba expected;
  };
  for (const Case c : {Case{true, {255, 255, 255, 255}}, Case{false, kBlue}}) {
    SCOPED_TRACE(c.clear);
    this->FillTarget(kBlue);
    this->Run("discard", {}, c.clear);
    EXPECT_EQ(this->TargetPixel(), c.expected);
  }
}

TYPED_TEST(PostPasses, FirstSourcesUnderANameStay) {
  this->passes.CreateShader("p", kVertex, Solid("1.0, 0.0, 0.0, 1.0"));
  // The second call under the same name must be ignored; the pass below still draws red.
  this->passes.CreateShader("p", kVertex, Solid("0.0, 1.0, 0.0, 1.0"));
  EXPECT_EQ(this->passes.m_programs.size(), 1u);
  this->Run("p");
  EXPECT_EQ(this->TargetPixel(), (Rgba{255, 0, 0, 255}));
}

TYPED_TEST(PostPasses, PlatformDefinesFollowTheVersionLine) {
  // The colour reports which defines the shader saw: green for the platform defines without
  // IS_GL2, yellow when IS_GL2 is there too, red when a platform define is missing.
  const std::string check =
      "#if defined(PC_PLATFORM) && defined(USE_GL_COMPATIBLE) && !defined(IS_GL2)\n"
      "const vec4 c = vec4(0.0, 1.0, 0.0, 1.0);\n"
      "#elif defined(PC_PLATFORM) && defined(USE_GL_COMPATIBLE)\n"
      "const vec4 c = vec4(1.0, 1.0, 0.0, 1.0);\n"
      "#else\n"
      "const vec4 c = vec4(1.0, 0.0, 0.0, 1.0);\n"
      "#endif\n";
  // GLSL accepts only comments and white space before #version, so defines put in front of this
  // line would break the build, and the pass would leave the target blue.
  const std::string versioned = "#version 330\n" + check + "out vec4 colour;\nvoid main() { colour = c; }\n";
  const std::string versionedVertex =
      "#version 330\nlayout(location = 0) in vec2 position;\n"
      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
  const std::string legacy = check + "void main() { gl_FragColor = c; }\n";
  struct Case {
    const char* name;
    const std::string* vertex;
    const std::string* fragment;
    bool gl3;
    Rgba expected;
  };
  // The cases hold pointers to strings, so the vertex text needs a string object that lives as
  // long as the table.
  const std::string legacyVertex = kVertex;
  const Case cases[] = {
      {"versioned", &versionedVertex, &versioned, true, {0, 255, 0, 255}},
      {"legacy", &legacyVertex, &legacy, true, {0, 255, 0, 255}},
      {"versioned_gl2_defines", &versionedVertex, &versioned, false, {255, 255, 0, 255}},
  };
  const bool gl3 = IS_OPENGL_3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is changed only around CreateShader, where the defines are chosen, and restored at
    // once so that the drawing runs with the context's real value.
    IS_OPENGL_3 = c.gl3;
    this->passes.CreateShader(c.name, *c.vertex, *c.fragment);
    IS_OPENGL_3 = gl3;
    this->FillTarget(kBlue);
    this->Run(c.name);
    EXPECT_EQ(this->TargetPixel(), c.expected);
  }
}

TYPED_TEST(PostPasses, PassesThatCannotDrawLeaveTheTargetAlone) {
  // A program some other code left current: a pass without a program of its own must not
  // draw with it.
  PostProcessor other;
  other.CreateShader("green", kVertex, Solid("0.0, 1.0, 0.0, 1.0"));
  const GLuint stray = other.m_programs.at("green")->program;
  ASSERT_NE(stray, 0u);
  this->passes.CreateShader("broken", kVertex, "void main() { this is not glsl; }\n");
  // A failed build still keeps its entry, with a program name of 0. That is why "broken" and
  // "missing" are separate cases below: one finds an entry it cannot draw with, the other finds
  // none.
  ASSERT_EQ(this->passes.m_programs.at("broken")->program, 0u);

  LogCapture log;
  std::shared_ptr<RenderTarget> none;
  // With the green program current, a pass that drew without binding its own would turn the target
  // green instead of leaving it blue.
  glUseProgram(stray);
  this->Run("broken");
  this->Run("missing");
  this->passes.PostProcessing("broken", none, {}, true);
  EXPECT_EQ(this->TargetPixel(), kBlue);
  EXPECT_TRUE(log.Has("PostProcessing::PostProcessing: no shader missing")) << log.text();
  EXPECT_TRUE(log.Has("PostProcessing::PostProcessing: no render target for broken")) << log.text();
  glUseProgram(0);

  // A released target has no framebuffer of its own: a draw would land on the host's frame.
  auto released = std::make_shared<RenderTarget>();
  released->create(kSize, kSize);
  released->release();
  // A released target has no pixels to read back, so the draw counter is what shows that the pass
  // stopped before drawing.
  const uint64_t draws = FramePassCounts().draws;
  other.PostProcessing("green", released, {}, true);
  EXPECT_EQ(FramePassCounts().draws, draws);
  EXPECT_TRUE(log.Has("PostProcessing::PostProcessing: no render target for green")) << log.text();
  other.Destroy();

  // A failed build is not tried again.
  this->passes.CreateShader("broken", kVertex, Solid("0.0, 1.0, 0.0, 1.0"));
  this->Run("broken");
  EXPECT_EQ(this->TargetPixel(), kBlue);
}

TYPED_TEST(PostPasses, APassGivesBackTheBindingsItFound) {
  this->passes.CreateShader("p", kVertex, Solid("1.0, 0.0, 0.0, 1.0"));
  TestFramebuffer host(4, 4);
  GLuint hostArray = 0;
  glGenVertexArrays(1, &hostArray);
  glBindVertexArray(hostArray);
  host.Bind();
  // Four different numbers make a swapped or partly restored viewport visible.
  glViewport(1, 2, 3, 4);
  glActiveTexture(GL_TEXTURE3);

  this->Run("p");
  EXPECT_EQ(this->TargetPixel(), (Rgba{255, 0, 0, 255}));
  // The framebuffer, the viewport and the vertex array come back as the host had them. The
  // program, the array buffer and the active unit are reset instead: unit 3 was active before the
  // pass and unit 0 is afterwards.
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(host.fbo()));
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(Int(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(Int(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(Int(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(hostArray));
  // The query reads the vertex array now bound, which is the host's, so an attribute the pass left
  // enabled there would show. Starting from 1 keeps a query that writes nothing from passing the
  // check.
  GLint enabled = 1;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &hostArray);
}

TYPED_TEST(PostPasses, DestroyQueuesEveryNameAndTheNextUseBuildsAgain) {
  this->passes.CreateShader("p", kVertex, Solid("1.0, 0.0, 0.0, 1.0"));
  this->Run("p");
  const uint32_t quad = this->passes.m_quad_buffer, vao = this->passes.m_quad_vao;
  // This extra reference keeps the program object alive after Destroy empties the table, so its GL
  // name can still be checked.
  const std::shared_ptr<GLProgram> program = this->passes.m_programs.at("p");
  const uint32_t name = program->program;
  ASSERT_NE(quad, 0u);
  // A vertex array is made only on the core profile, which cannot draw without one. On the
  // compatibility context the name stays 0 and must not reach the deletion list.
  EXPECT_EQ(vao != 0, IS_CORE_PROFILE);

  LogCapture log;
  this->passes.Destroy();
  EXPECT_TRUE(this->passes.m_programs.empty());
  EXPECT_EQ(this->passes.m_quad_buffer, 0u);
  EXPECT_EQ(program->program, 0u);  // so the program object's own release queues nothing more
  // The whole lists are compared, so a name queued twice, or any other name beside it, would fail
  // here.
  EXPECT_EQ(KeloContext::g_gl_pending_discard_buffer, std::vector<uint32_t>{quad});
  EXPECT_EQ(KeloContext::g_gl_pending_discard_program, std::vector<uint32_t>{name});
  EXPECT_EQ(Contains(KeloContext::g_gl_pending_discard_vao, vao), vao != 0);
  EXPECT_TRUE(log.Has("PostProcesser::Destroy")) << log.text();
  g_context.DeletePendingGLObjects();

  this->FillTarget(kBlue);
  // Destroy also forgets which names were taken, so "p" accepts new sources, and green proves that
  // the old red program is gone. The new quad buffer is only checked against 0, because GL may
  // hand out a deleted name again.
  this->passes.CreateShader("p", kVertex, Solid("0.0, 1.0, 0.0, 1.0"));
  this->Run("p");
  EXPECT_NE(this->passes.m_quad_buffer, 0u);
  EXPECT_EQ(this->TargetPixel(), (Rgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kelo::test
