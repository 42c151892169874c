/*
 * Wraps GL calls in helpers that build textures, programs and framebuffers and read pixels or
 * state back. GLTestBase::SetUp creates the context and TearDown destroys it, so helpers that call
 * GL belong between the two. A TestFramebuffer stays bound once constructed, so later clears,
 * draws and reads act on it until something else is bound.
 */
#include "support/gl_test.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelo::test {

TestFramebuffer::TestFramebuffer(int width, int height) : width_(width), height_(height) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // GL's default minifying filter needs mipmaps; with only level 0 stored, the texture would be
  // incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  // The status is only stored, so a test has to look at complete() itself.
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glViewport(0, 0, width, height);
}

TestFramebuffer::~TestFramebuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(1, &texture_);
}

void TestFramebuffer::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

uint32_t RgbaTexture(int width, int height, const void* pixels, int filter) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // Puts back GL's initial value, because this state belongs to the context and would carry over
  // to later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

uint32_t LinkedProgram(const char* vertex, const char* fragment) {
  const GLuint program = glCreateProgram();
  for (const auto& [type, text] :
       {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}}) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // The program keeps an attached shader alive, so this only marks it; GL frees it along with
    // the program.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

std::vector<uint8_t> ReadPixels(int x, int y, int width, int height) {
  // The cast keeps the product out of int arithmetic. Column i of row j starts at byte (j * width
  // + i) * 4: in a read 4 pixels wide, column 1 of row 2 starts at 36.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

Rgba ReadPixel(int x, int y) {
  Rgba px{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

void ClearColor(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t GLErrorNow() { return glGetError(); }

int BoundFramebuffer() {
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  return fbo;
}

std::array<int, 4> CurrentViewport() {
  std::array<GLint, 4> v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}

::testing::AssertionResult ColorNear(const Rgba& actual, const Rgba& expected, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    // Alpha counts too and the limit is inclusive: with tolerance 2, 128 against 130 matches and
    // 127 does not.
    if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
      return ::testing::AssertionFailure()
             << "got (" << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2]) << ","
             << int(actual[3]) << ") expected (" << int(expected[0]) << "," << int(expected[1]) << ","
             << int(expected[2]) << "," << int(expected[3]) << ") within " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

void GLTestBase::SetUp() {
  if (variant_ == GLVariant::GL21) {
    const char* v = std::getenv("MESA_GL_VERSION_OVERRIDE");
    // A failure returns from SetUp with context_ still null, which TearDown's reset() accepts.
    ASSERT_TRUE(v && std::strcmp(v, "2.1") == 0)
        << "GL 2.1 tests need their own process linked with the GL21 main";
  }
  context_ = std::make_unique<EglContext>();
  ASSERT_TRUE(context_->Create(variant_))
      << "no " << VariantName(variant_) << " EGL context: " << context_->error();
}

void GLTestBase::TearDown() { context_.reset(); }

uint64_t SamplesPassed(const std::function<void()>& work) {
  GLuint query = 0;
  glGenQueries(1, &query);
  // GL allows one active query per target, so work() must not begin a GL_SAMPLES_PASSED query
  // itself.
  glBeginQuery(GL_SAMPLES_PASSED, query);
  work();
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint64 samples = 0;
  // Asking for GL_QUERY_RESULT waits until the counted draws have finished.
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
  glDeleteQueries(1, &query);
  return samples;
}

}  // namespace kelo::test
