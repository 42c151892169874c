// The gl object's forwards to GL, and its object, shader-source and draw-buffer methods.
#include "modules/webgl/webgl.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/script_gl_names.h"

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

// Objects: names are plain numbers on the script side; the script owns what it creates, and only that.
namespace {

using kelo::webgl::ScriptGLKind;

uint32_t Made(ScriptGLKind kind, uint32_t name) {
  kelo::webgl::NoteScriptName(kind, name);
  return name;
}

template <typename Gen>
uint32_t Generate(ScriptGLKind kind, Gen gen) {
  GLuint name = 0;
  gen(1, &name);
  return Made(kind, name);
}

struct Deletion {
  const char* method;
  const char* creator;
};

// Deletion is silent while a safe release runs: the context the names belong to is gone. Name 0
// deletes nothing, as in GL.
template <typename Delete>
void DeleteScriptName(ScriptGLKind kind, uint32_t name, const Deletion& what, Delete del) {
  if (name == 0 || IS_SAFE_RELEASE) return;
  if (!kelo::webgl::ForgetDeletableScriptName(kind, name))
    kelo::webgl::Refuse(what.method, std::to_string(name) + " was not created by gl." + what.creator);
  del(name);
}

}  // namespace

uint32_t WebGL::createProgram() {
  KELO_NEED_GL(glCreateProgram);
  return Made(ScriptGLKind::kProgram, glCreateProgram());
}
uint32_t WebGL::createShader(uint32_t type) {
  KELO_NEED_GL(glCreateShader);
  return Made(ScriptGLKind::kShader, glCreateShader(type));
}
int32_t WebGL::createBuffer() {
  KELO_NEED_GL(glGenBuffers);
  return static_cast<int32_t>(Generate(ScriptGLKind::kBuffer, glGenBuffers));
}
uint32_t WebGL::createFramebuffer() {
  KELO_NEED_GL(glGenFramebuffers);
  return Generate(ScriptGLKind::kFramebuffer, glGenFramebuffers);
}
uint32_t WebGL::createRenderbuffer() {
  KELO_NEED_GL(glGenRenderbuffers);
  return Generate(ScriptGLKind::kRenderbuffer, glGenRenderbuffers);
}
uint32_t WebGL::createTexture() {
  KELO_NEED_GL(glGenTextures);
  return Generate(ScriptGLKind::kTexture, glGenTextures);
}

void WebGL::deleteBuffer(uint32_t buffer) {
  KELO_NEED_GL(glDeleteBuffers);
  DeleteScriptName(ScriptGLKind::kBuffer, buffer, {"deleteBuffer", "createBuffer"},
                   [](GLuint name) { glDeleteBuffers(1, &name); });
}
void WebGL::deleteFramebuffer(GLNameArg framebuffer) {
  KELO_NEED_GL(glDeleteFramebuffers);
  DeleteScriptName(ScriptGLKind::kFramebuffer, framebuffer.name, {"deleteFramebuffer", "createFramebuffer"},
                   [](GLuint name) { glDeleteFramebuffers(1, &name); });
}
void WebGL::deleteProgram(uint32_t program) {
  KELO_NEED_GL(glDeleteProgram);
  DeleteScriptName(ScriptGLKind::kProgram, program, {"deleteProgram", "createProgram"},
                   [](GLuint name) { glDeleteProgram(name); });
}
void WebGL::deleteRenderbuffer(uint32_t renderbuffer) {
  KELO_NEED_GL(glDeleteRenderbuffers);
  DeleteScriptName(ScriptGLKind::kRenderbuffer, renderbuffer, {"deleteRenderbuffer", "createRenderbuffer"},
                   [](GLuint name) { glDeleteRenderbuffers(1, &name); });
}
void WebGL::deleteShader(uint32_t shader) {
  KELO_NEED_GL(glDeleteShader);
  DeleteScriptName(ScriptGLKind::kShader, shader, {"deleteShader", "createShader"},
                   [](GLuint name) { glDeleteShader(name); });
}
void WebGL::deleteTexture(GLNameArg texture) {
  KELO_NEED_GL(glDeleteTextures);
  DeleteScriptName(ScriptGLKind::kTexture, texture.name, {"deleteTexture", "createTexture"},
                   [](GLuint name) { glDeleteTextures(1, &name); });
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
