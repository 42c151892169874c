// The gl object's state, object and program methods: direct forwards to GL.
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

void WebGL::activeTexture(uint32_t texture) {
  KELO_NEED_GL(glActiveTexture);
  glActiveTexture(texture);
}
void WebGL::attachShader(uint32_t program, uint32_t shader) {
  KELO_NEED_GL(glAttachShader);
  glAttachShader(program, shader);
}
void WebGL::bindAttribLocation(uint32_t program, uint32_t index, const char* name) {
  KELO_NEED_GL(glBindAttribLocation);
  glBindAttribLocation(program, index, name);
}
void WebGL::bindBuffer(uint32_t target, uint32_t buffer) {
  KELO_NEED_GL(glBindBuffer);
  glBindBuffer(target, buffer);
}
void WebGL::bindFramebuffer(uint32_t target, GLNameArg framebuffer) {
  KELO_NEED_GL(glBindFramebuffer);
  glBindFramebuffer(target, framebuffer.name);
}
void WebGL::bindRenderbuffer(uint32_t target, uint32_t renderbuffer) {
  KELO_NEED_GL(glBindRenderbuffer);
  glBindRenderbuffer(target, renderbuffer);
}
void WebGL::bindTexture(uint32_t target, GLNameArg texture) {
  KELO_NEED_GL(glBindTexture);
  glBindTexture(target, texture.name);
}
void WebGL::blendColor(double r, double g, double b, double a) {
  KELO_NEED_GL(glBlendColor);
  glBlendColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a));
}
void WebGL::blendEquation(uint32_t mode) {
  KELO_NEED_GL(glBlendEquation);
  glBlendEquation(mode);
}
void WebGL::blendEquationSeparate(uint32_t rgb, uint32_t alpha) {
  KELO_NEED_GL(glBlendEquationSeparate);
  glBlendEquationSeparate(rgb, alpha);
}
void WebGL::blendFunc(uint32_t sfactor, uint32_t dfactor) {
  KELO_NEED_GL(glBlendFunc);
  glBlendFunc(sfactor, dfactor);
}
void WebGL::blendFuncSeparate(uint32_t srcRGB, uint32_t dstRGB, uint32_t srcAlpha, uint32_t dstAlpha) {
  KELO_NEED_GL(glBlendFuncSeparate);
  glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}
void WebGL::clear(uint32_t mask) {
  KELO_NEED_GL(glClear);
  glClear(mask);
}
void WebGL::clearColor(double r, double g, double b, double a) {
  KELO_NEED_GL(glClearColor);
  glClearColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a));
}
void WebGL::clearDepth(double depth) {
  KELO_NEED_GL(glClearDepth);
  glClearDepth(depth);
}
void WebGL::clearStencil(int32_t s) {
  KELO_NEED_GL(glClearStencil);
  glClearStencil(s);
}
void WebGL::colorMask(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  KELO_NEED_GL(glColorMask);
  glColorMask(r, g, b, a);
}
void WebGL::cullFace(uint32_t mode) {
  KELO_NEED_GL(glCullFace);
  glCullFace(mode);
}
void WebGL::depthFunc(uint32_t func) {
  KELO_NEED_GL(glDepthFunc);
  glDepthFunc(func);
}
void WebGL::depthMask(uint8_t flag) {
  KELO_NEED_GL(glDepthMask);
  glDepthMask(flag);
}
void WebGL::disable(uint32_t cap) {
  KELO_NEED_GL(glDisable);
  glDisable(cap);
}
void WebGL::disableVertexAttribArray(uint32_t index) {
  KELO_NEED_GL(glDisableVertexAttribArray);
  glDisableVertexAttribArray(index);
}
void WebGL::enable(uint32_t cap) {
  KELO_NEED_GL(glEnable);
  glEnable(cap);
}
void WebGL::enableVertexAttribArray(uint32_t index) {
  KELO_NEED_GL(glEnableVertexAttribArray);
  glEnableVertexAttribArray(index);
}
void WebGL::finish() {
  KELO_NEED_GL(glFinish);
  glFinish();
}
void WebGL::flush() {
  KELO_NEED_GL(glFlush);
  glFlush();
}
void WebGL::frontFace(uint32_t mode) {
  KELO_NEED_GL(glFrontFace);
  glFrontFace(mode);
}
void WebGL::hint(uint32_t target, uint32_t mode) {
  KELO_NEED_GL(glHint);
  glHint(target, mode);
}
void WebGL::lineWidth(float width) {
  KELO_NEED_GL(glLineWidth);
  glLineWidth(width);
}
void WebGL::pixelStorei(uint32_t pname, int32_t param) {
  KELO_NEED_GL(glPixelStorei);
  glPixelStorei(pname, param);
}
void WebGL::pointSize(float size) {
  KELO_NEED_GL(glPointSize);
  glPointSize(size);
}
void WebGL::polygonOffset(float factor, float units) {
  KELO_NEED_GL(glPolygonOffset);
  glPolygonOffset(factor, units);
}
void WebGL::sampleCoverage(float value, uint8_t invert) {
  KELO_NEED_GL(glSampleCoverage);
  glSampleCoverage(value, invert);
}
void WebGL::scissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  KELO_NEED_GL(glScissor);
  glScissor(x, y, width, height);
}
void WebGL::stencilFunc(uint32_t func, int32_t ref, uint32_t mask) {
  KELO_NEED_GL(glStencilFunc);
  glStencilFunc(func, ref, mask);
}
void WebGL::stencilFuncSeparate(uint32_t face, uint32_t func, int32_t ref, uint32_t mask) {
  KELO_NEED_GL(glStencilFuncSeparate);
  glStencilFuncSeparate(face, func, ref, mask);
}
void WebGL::stencilMask(uint32_t mask) {
  KELO_NEED_GL(glStencilMask);
  glStencilMask(mask);
}
void WebGL::stencilMaskSeparate(uint32_t face, uint32_t mask) {
  KELO_NEED_GL(glStencilMaskSeparate);
  glStencilMaskSeparate(face, mask);
}
void WebGL::stencilOp(uint32_t fail, uint32_t zfail, uint32_t zpass) {
  KELO_NEED_GL(glStencilOp);
  glStencilOp(fail, zfail, zpass);
}
void WebGL::stencilOpSeparate(uint32_t face, uint32_t fail, uint32_t zfail, uint32_t zpass) {
  KELO_NEED_GL(glStencilOpSeparate);
  glStencilOpSeparate(face, fail, zfail, zpass);
}
void WebGL::viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  KELO_NEED_GL(glViewport);
  glViewport(x, y, width, height);
}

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
uint32_t WebGL::createProgram() {
  KELO_NEED_GL(glCreateProgram);
  return glCreateProgram();
}
uint32_t WebGL::createRenderbuffer() {
  KELO_NEED_GL(glGenRenderbuffers);
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  return name;
}
uint32_t WebGL::createShader(uint32_t type) {
  KELO_NEED_GL(glCreateShader);
  return glCreateShader(type);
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

uint8_t WebGL::isBuffer(uint32_t name) {
  KELO_NEED_GL(glIsBuffer);
  return glIsBuffer(name);
}
uint8_t WebGL::isEnabled(uint32_t cap) {
  KELO_NEED_GL(glIsEnabled);
  return glIsEnabled(cap);
}
uint8_t WebGL::isFramebuffer(uint32_t name) {
  KELO_NEED_GL(glIsFramebuffer);
  return glIsFramebuffer(name);
}
uint8_t WebGL::isProgram(uint32_t name) {
  KELO_NEED_GL(glIsProgram);
  return glIsProgram(name);
}
uint8_t WebGL::isRenderbuffer(uint32_t name) {
  KELO_NEED_GL(glIsRenderbuffer);
  return glIsRenderbuffer(name);
}
uint8_t WebGL::isShader(uint32_t name) {
  KELO_NEED_GL(glIsShader);
  return glIsShader(name);
}
uint8_t WebGL::isTexture(uint32_t name) {
  KELO_NEED_GL(glIsTexture);
  return glIsTexture(name);
}

// Programs and shaders.
void WebGL::compileShader(uint32_t shader) {
  KELO_NEED_GL(glCompileShader);
  glCompileShader(shader);
}
void WebGL::detachShader(uint32_t program, uint32_t shader) {
  KELO_NEED_GL(glDetachShader);
  glDetachShader(program, shader);
}
void WebGL::linkProgram(uint32_t program) {
  KELO_NEED_GL(glLinkProgram);
  glLinkProgram(program);
}
void WebGL::shaderSource(uint32_t shader, ScriptText source) {
  KELO_NEED_GL(glShaderSource);
  const GLchar* text = source.text;
  const GLint length = static_cast<GLint>(source.length);
  glShaderSource(shader, 1, &text, &length);
}
void WebGL::useProgram(GLNameArg program) {
  KELO_NEED_GL(glUseProgram);
  glUseProgram(program.name);
}
void WebGL::validateProgram(uint32_t program) {
  KELO_NEED_GL(glValidateProgram);
  glValidateProgram(program);
}
int32_t WebGL::getAttribLocation(uint32_t program, const char* name) {
  KELO_NEED_GL(glGetAttribLocation);
  return glGetAttribLocation(program, name);
}
int32_t WebGL::getUniformLocation(uint32_t program, std::string name) {
  KELO_NEED_GL(glGetUniformLocation);
  return glGetUniformLocation(program, name.c_str());
}

// Framebuffers and renderbuffers.
uint32_t WebGL::checkFramebufferStatus(uint32_t target) {
  KELO_NEED_GL(glCheckFramebufferStatus);
  return glCheckFramebufferStatus(target);
}
void WebGL::drawBuffers(ScriptData) {
  KELO_NEED_GL(glDrawBuffers);
  static constexpr GLenum kAttachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, kAttachments);
}
void WebGL::framebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t renderbuffertarget,
                                    uint32_t renderbuffer) {
  KELO_NEED_GL(glFramebufferRenderbuffer);
  glFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}
void WebGL::framebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t textarget, uint32_t texture,
                                 int32_t level) {
  KELO_NEED_GL(glFramebufferTexture2D);
  glFramebufferTexture2D(target, attachment, textarget, texture, level);
}
void WebGL::renderbufferStorage(uint32_t target, uint32_t internalformat, int32_t width, int32_t height) {
  KELO_NEED_GL(glRenderbufferStorage);
  glRenderbufferStorage(target, internalformat, width, height);
}
void WebGL::copyTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t border) {
  KELO_NEED_GL(glCopyTexImage2D);
  glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
}
void WebGL::copyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x, int32_t y,
                              int32_t width, int32_t height) {
  KELO_NEED_GL(glCopyTexSubImage2D);
  glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}
void WebGL::generateMipmap(uint32_t target) {
  KELO_NEED_GL(glGenerateMipmap);
  glGenerateMipmap(target);
}
void WebGL::texParameterf(uint32_t target, uint32_t pname, float param) {
  KELO_NEED_GL(glTexParameterf);
  glTexParameterf(target, pname, param);
}
void WebGL::texParameteri(uint32_t target, uint32_t pname, int32_t param) {
  KELO_NEED_GL(glTexParameteri);
  glTexParameteri(target, pname, param);
}
void WebGL::vertexAttrib1f(uint32_t index, float x) {
  KELO_NEED_GL(glVertexAttrib1f);
  glVertexAttrib1f(index, x);
}
void WebGL::vertexAttrib2f(uint32_t index, float x, float y) {
  KELO_NEED_GL(glVertexAttrib2f);
  glVertexAttrib2f(index, x, y);
}
void WebGL::vertexAttrib3f(uint32_t index, float x, float y, float z) {
  KELO_NEED_GL(glVertexAttrib3f);
  glVertexAttrib3f(index, x, y, z);
}
void WebGL::vertexAttrib4f(uint32_t index, double x, double y, double z, double w) {
  KELO_NEED_GL(glVertexAttrib4f);
  glVertexAttrib4f(index, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w));
}
void WebGL::uniform1f(int32_t location, float x) {
  KELO_NEED_GL(glUniform1f);
  glUniform1f(location, x);
}
void WebGL::uniform2f(int32_t location, float x, float y) {
  KELO_NEED_GL(glUniform2f);
  glUniform2f(location, x, y);
}
void WebGL::uniform3f(int32_t location, float x, float y, float z) {
  KELO_NEED_GL(glUniform3f);
  glUniform3f(location, x, y, z);
}
void WebGL::uniform4f(int32_t location, double x, double y, double z, double w) {
  KELO_NEED_GL(glUniform4f);
  glUniform4f(location, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w));
}
void WebGL::uniform1i(int32_t location, int32_t x) {
  KELO_NEED_GL(glUniform1i);
  glUniform1i(location, x);
}
void WebGL::uniform2i(int32_t location, int32_t x, int32_t y) {
  KELO_NEED_GL(glUniform2i);
  glUniform2i(location, x, y);
}
void WebGL::uniform3i(int32_t location, int32_t x, int32_t y, int32_t z) {
  KELO_NEED_GL(glUniform3i);
  glUniform3i(location, x, y, z);
}
void WebGL::uniform4i(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w) {
  KELO_NEED_GL(glUniform4i);
  glUniform4i(location, x, y, z, w);
}
