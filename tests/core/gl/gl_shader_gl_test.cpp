/*
 * Checks both ways of building shader programs and how each reports failure.
 * createProgramFromString logs a failure, returns 0 and stores an error code in
 * g_context.m_gl_error, while compileShader and GLProgram only log. A GLProgram doesn't delete its
 * program directly: the name goes to a pending list that g_context.DeletePendingGLObjects empties.
 * The error field and the list are shared by all tests, so the fixture clears both first.
 */
#include "core/gl/gl_shader.h"

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

const char* kGoodVertex = "#version 120\nvoid main(){ gl_Position = vec4(0.0); }";
const char* kGoodFragment = "#version 120\nvoid main(){ gl_FragColor = vec4(1.0); }";
// The undeclared identifier makes compilation fail, and the failure log is expected to quote this
// source in full.
const char* kBad = "#version 120\nvoid main(){ nope }";

class Shaders : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    // A stored error is not overwritten by a later one, so a leftover value would hide the error a
    // test expects.
    g_context.m_gl_error = 0;
    KeloContext::g_gl_pending_discard_program.clear();
  }
};

TEST_F(Shaders, ProgramFromStringLinksAndBindsBeforeLinking) {
  bool ran = false;
  uint32_t p = createProgramFromString({{GL_VERTEX_SHADER, kGoodVertex}, {GL_FRAGMENT_SHADER, kGoodFragment}},
                                       [&](uint32_t prog) { ran = prog != 0; });
  // The callback sets ran only for a non-zero name, so ran proves both that it was called and that
  // the program already existed. The returned program belongs to the caller.
  EXPECT_NE(p, 0u);
  EXPECT_TRUE(ran);
  EXPECT_EQ(g_context.m_gl_error, 0);
  glDeleteProgram(p);
}

TEST_F(Shaders, FailedStageStopsTheBuildAndStoresTheErrorOnce) {
  LogCapture log;
  bool ran = false;
  uint32_t p = createProgramFromString({{GL_VERTEX_SHADER, kBad}, {GL_FRAGMENT_SHADER, "also bad"}},
                                       [&](uint32_t) { ran = true; });
  EXPECT_EQ(p, 0u);
  EXPECT_FALSE(ran);
  EXPECT_EQ(g_context.m_gl_error, 0x0502);
  EXPECT_TRUE(log.Has("error shader code :\n#version 120\nvoid main(){ nope }")) << log.text();
  EXPECT_FALSE(log.Has("also bad"));  // the fragment stage was never compiled
  // With another code already stored, a further failure must leave it alone: the first error is
  // kept.
  g_context.m_gl_error = 0x0505;
  createProgramFromString({{GL_VERTEX_SHADER, kBad}}, [](uint32_t) {});
  EXPECT_EQ(g_context.m_gl_error, 0x0505);
}

TEST_F(Shaders, LinkFailureIsLoggedAndStored) {
  LogCapture log;
  uint32_t p = createProgramFromString(
      {{GL_VERTEX_SHADER, "#version 120\nvarying vec3 only_here;\nvoid main(){ gl_Position = vec4(0.0); only_here = vec3(1.0); }"},
       {GL_FRAGMENT_SHADER, "#version 120\nvoid undefined_fn();\nvoid main(){ undefined_fn(); gl_FragColor = vec4(1.0); }"}},
      [](uint32_t) {});
  EXPECT_EQ(p, 0u);
  EXPECT_EQ(g_context.m_gl_error, 0x0502);
  EXPECT_TRUE(log.Has("debug-- program link error: ")) << log.text();
}

TEST_F(Shaders, PlainFamilyNeverStoresAnError) {
  LogCapture log;
  uint32_t s = compileShader(GL_FRAGMENT_SHADER, kBad);
  // A failed compile still returns a shader name, which the caller has to delete.
  EXPECT_NE(s, 0u);
  EXPECT_TRUE(log.Has("compileShader:: shader info = "));
  glDeleteShader(s);
  {
    GLProgram program;
    program.Create(kGoodVertex, kBad);
    EXPECT_EQ(program.program, 0u);
    EXPECT_TRUE(log.Has("debug link error : vs_code : "));
  }
  EXPECT_EQ(g_context.m_gl_error, 0);
  uint32_t built = 0;
  {
    GLProgram program;
    program.Create(kGoodVertex, kGoodFragment);
    built = program.program;
    EXPECT_NE(built, 0u);
  }
  // The last owner hands the name to the context's deferred deletion.
  EXPECT_EQ(KeloContext::g_gl_pending_discard_program, std::vector<uint32_t>{built});
  g_context.DeletePendingGLObjects();
  EXPECT_FALSE(glIsProgram(built));
}

TEST_F(Shaders, InfoLogsKeepTheirTerminator) {
  GLuint s = glCreateShader(GL_VERTEX_SHADER);
  EXPECT_EQ(glGetShaderInfoLogString(s), "");
  const char* src = kBad;
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  std::string log = glGetShaderInfoLogString(s);
  ASSERT_FALSE(log.empty());
  // The string's length counts the NUL that GL writes, so it is one longer than the visible text.
  EXPECT_EQ(log.back(), '\0');
  glDeleteShader(s);
}

TEST_F(Shaders, BinaryThatTheDriverRefusesGivesZero) {
  LogCapture log;
  EXPECT_EQ(CreateProgramFromBinary({1, 2, 3, 4}, 0x1234), 0u);
  // Which message appears depends on the driver: some offer no binary formats at all, others
  // reject the data.
  EXPECT_TRUE(log.Has("load program binary failed.") || log.Has("Driver does not support any binary formats."))
      << log.text();
}

TEST(ShaderText, StartWith) {
  EXPECT_TRUE(startWith("SF_", "SF_"));
  // The prefix is the first argument; "SF" is shorter than "SF_" and so can't start with it. A
  // null prefix gives false.
  EXPECT_FALSE(startWith("SF_", "SF"));
  EXPECT_TRUE(startWith("", "x"));
  EXPECT_FALSE(startWith(nullptr, "x"));
}

}  // namespace
}  // namespace kelo::test
