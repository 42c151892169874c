// The gl object's forwards to GL, and its object, shader-source and draw-buffer methods.
#include "modules/webgl/webgl.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "modules/webgl/webgl_checks.h"

namespace {

#define KELO_WEBGL_VALUE(name) static_cast<int32_t>(GL_##name),
constexpr std::array<int32_t, WebGL::kConstantCount> kConstantValues = {KELO_WEBGL_CONSTANTS(KELO_WEBGL_VALUE)};
#undef KELO_WEBGL_VALUE

}  // namespace

WebGL::WebGL(DukValue::jscontext* context) : m_context(*context), m_constants(kConstantValues) {}

#define KELO_WEBGL_FORWARD(result, method, parameters, name, arguments) \
  result WebGL::method parameters {                                      \
    KELO_NEED_GL(gl##name);                                              \
    return gl##name arguments;                                           \
  }
#include "modules/webgl/webgl_methods.inc"

// Objects: names are plain numbers on the script side; the script owns what it creates.
int32_t WebGL::createBuffer() {
  KELO_NEED_GL(glGenBuffers);
  GLuint name = 0;
  glGenBuffers(1, &name);
  return static_cast<int32_t>(name);
}
uint32_t WebGL::createFramebuffer() {
  KELO_NEED_GL(glGenFramebuffers);
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  return name;
}
uint32_t WebGL::createRenderbuffer() {
  KELO_NEED_GL(glGenRenderbuffers);
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  return name;
}
uint32_t WebGL::createTexture() {
  KELO_NEED_GL(glGenTextures);
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

// Deletion is silent while a safe release runs: the context the names belong to is gone.
void WebGL::deleteBuffer(uint32_t buffer) {
  if (IS_SAFE_RELEASE) return;
  KELO_NEED_GL(glDeleteBuffers);
  glDeleteBuffers(1, &buffer);
}
void WebGL::deleteFramebuffer(GLNameArg framebuffer) {
  if (IS_SAFE_RELEASE) return;
  KELO_NEED_GL(glDeleteFramebuffers);
  glDeleteFramebuffers(1, &framebuffer.name);
}
void WebGL::deleteProgram(uint32_t program) {
  if (IS_SAFE_RELEASE) return;
  KELO_NEED_GL(glDeleteProgram);
  glDeleteProgram(program);
}
void WebGL::deleteRenderbuffer(uint32_t renderbuffer) {
  if (IS_SAFE_RELEASE) return;
  KELO_NEED_GL(glDeleteRenderbuffers);
  glDeleteRenderbuffers(1, &renderbuffer);
}
void WebGL::deleteShader(uint32_t shader) {
  if (IS_SAFE_RELEASE) return;
  KELO_NEED_GL(glDeleteShader);
  glDeleteShader(shader);
}
void WebGL::deleteTexture(GLNameArg texture) {
  if (IS_SAFE_RELEASE) return;
  KELO_NEED_GL(glDeleteTextures);
  glDeleteTextures(1, &texture.name);
}

// Programs and shaders.
void WebGL::shaderSource(uint32_t shader, ScriptText source) {
  KELO_NEED_GL(glShaderSource);
  const GLchar* text = source.text;
  const GLint length = static_cast<GLint>(source.length);
  glShaderSource(shader, 1, &text, &length);
}

void WebGL::drawBuffers(ScriptData) {
  KELO_NEED_GL(glDrawBuffers);
  static constexpr GLenum kAttachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, kAttachments);
}
