// The script global "gl": WebGL 1.0 method names over the desktop GL entry points, and the
// OpenGL ES 2.0 enumerants as read-only properties. Every size, offset and count a script gives
// is checked against the data it names before GL sees it; a failed check is a script error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/webgl/webgl_args.h"
#include "modules/webgl/webgl_constants.h"
#include "script/duk_value.h"

class WebGL {
 public:
  using ScriptData = kelo::webgl::ScriptData;
  using GLNameArg = kelo::webgl::GLNameArg;
  using AttribOffset = kelo::webgl::AttribOffset;
  using ScriptText = kelo::webgl::ScriptText;
  using OptionalCount = kelo::webgl::OptionalCount;

#define KELO_WEBGL_INDEX(name) k_##name,
  enum ConstantIndex : int { KELO_WEBGL_CONSTANTS(KELO_WEBGL_INDEX) kConstantCount };
#undef KELO_WEBGL_INDEX

  explicit WebGL(DukValue::jscontext* context);
  WebGL(const WebGL&) = delete;
  WebGL& operator=(const WebGL&) = delete;

  // State and binding.
  void activeTexture(uint32_t texture);
  void attachShader(uint32_t program, uint32_t shader);
  void bindAttribLocation(uint32_t program, uint32_t index, const char* name);
  void bindBuffer(uint32_t target, uint32_t buffer);
  void bindFramebuffer(uint32_t target, GLNameArg framebuffer);
  void bindRenderbuffer(uint32_t target, uint32_t renderbuffer);
  void bindTexture(uint32_t target, GLNameArg texture);
  void blendColor(double r, double g, double b, double a);
  void blendEquation(uint32_t mode);
  void blendEquationSeparate(uint32_t rgb, uint32_t alpha);
  void blendFunc(uint32_t sfactor, uint32_t dfactor);
  void blendFuncSeparate(uint32_t srcRGB, uint32_t dstRGB, uint32_t srcAlpha, uint32_t dstAlpha);
  void clear(uint32_t mask);
  void clearColor(double r, double g, double b, double a);
  void clearDepth(double depth);
  void clearStencil(int32_t s);
  void colorMask(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void cullFace(uint32_t mode);
  void depthFunc(uint32_t func);
  void depthMask(uint8_t flag);
  void disable(uint32_t cap);
  void disableVertexAttribArray(uint32_t index);
  void enable(uint32_t cap);
  void enableVertexAttribArray(uint32_t index);
  void finish();
  void flush();
  void frontFace(uint32_t mode);
  void hint(uint32_t target, uint32_t mode);
  void lineWidth(float width);
  void pixelStorei(uint32_t pname, int32_t param);
  void pointSize(float size);
  void polygonOffset(float factor, float units);
  void sampleCoverage(float value, uint8_t invert);
  void scissor(int32_t x, int32_t y, int32_t width, int32_t height);
  void stencilFunc(uint32_t func, int32_t ref, uint32_t mask);
  void stencilFuncSeparate(uint32_t face, uint32_t func, int32_t ref, uint32_t mask);
  void stencilMask(uint32_t mask);
  void stencilMaskSeparate(uint32_t face, uint32_t mask);
  void stencilOp(uint32_t fail, uint32_t zfail, uint32_t zpass);
  void stencilOpSeparate(uint32_t face, uint32_t fail, uint32_t zfail, uint32_t zpass);
  void viewport(int32_t x, int32_t y, int32_t width, int32_t height);

  // Objects.
  int32_t createBuffer();
  uint32_t createFramebuffer();
  uint32_t createProgram();
  uint32_t createRenderbuffer();
  uint32_t createShader(uint32_t type);
  uint32_t createTexture();
  void deleteBuffer(uint32_t buffer);
  void deleteFramebuffer(GLNameArg framebuffer);
  void deleteProgram(uint32_t program);
  void deleteRenderbuffer(uint32_t renderbuffer);
  void deleteShader(uint32_t shader);
  void deleteTexture(GLNameArg texture);
  uint8_t isBuffer(uint32_t name);
  uint8_t isEnabled(uint32_t cap);
  uint8_t isFramebuffer(uint32_t name);
  uint8_t isProgram(uint32_t name);
  uint8_t isRenderbuffer(uint32_t name);
  uint8_t isShader(uint32_t name);
  uint8_t isTexture(uint32_t name);

  // Programs and shaders.
  void compileShader(uint32_t shader);
  void detachShader(uint32_t program, uint32_t shader);
  void linkProgram(uint32_t program);
  void shaderSource(uint32_t shader, ScriptText source);
  void useProgram(GLNameArg program);
  void validateProgram(uint32_t program);
  int32_t getAttribLocation(uint32_t program, const char* name);
  int32_t getUniformLocation(uint32_t program, std::string name);
  DukValue getActiveAttrib(uint32_t program, uint32_t index);
  DukValue getActiveUniform(uint32_t program, uint32_t index);
  std::vector<uint32_t> getAttachedShaders(uint32_t program);
  std::string getProgramInfoLog(uint32_t program);
  std::string getShaderInfoLog(uint32_t shader);
  std::string getShaderSource(uint32_t shader);

  // Buffer and texture data.
  void bufferData(uint32_t target, ScriptData data, uint32_t usage, OptionalCount srcOffset, OptionalCount length);
  void bufferSubData(uint32_t target, long offset, ScriptData data, OptionalCount srcOffset, OptionalCount length);
  void compressedTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t width, int32_t height,
                            int32_t border, int32_t imageSize, ScriptData data);
  void compressedTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width,
                               int32_t height, uint32_t format, int32_t imageSize, ScriptData data);
  void copyTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t border);
  void copyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x, int32_t y,
                         int32_t width, int32_t height);
  void generateMipmap(uint32_t target);
  void readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type,
                  ScriptData pixels);
  void texImage2D(uint32_t target, int32_t level, int32_t internalformat, int32_t width, int32_t height,
                  int32_t border, uint32_t format, uint32_t type, ScriptData pixels);
  void texSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width, int32_t height,
                     uint32_t format, uint32_t type, ScriptData pixels);
  void texParameterf(uint32_t target, uint32_t pname, float param);
  void texParameterfv(uint32_t target, uint32_t pname, ScriptData params);
  void texParameteri(uint32_t target, uint32_t pname, int32_t param);
  void texParameteriv(uint32_t target, uint32_t pname, ScriptData params);

  // Framebuffers and renderbuffers.
  uint32_t checkFramebufferStatus(uint32_t target);
  void drawBuffers(ScriptData ignored);
  void framebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t renderbuffertarget,
                               uint32_t renderbuffer);
  void framebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t textarget, uint32_t texture, int32_t level);
  void renderbufferStorage(uint32_t target, uint32_t internalformat, int32_t width, int32_t height);

  // Drawing.
  void drawArrays(uint32_t mode, int32_t first, int32_t count);
  void drawElements(uint32_t mode, int32_t count, uint32_t type, ScriptData indices);
  void vertexAttribPointer(int32_t index, int32_t size, uint32_t type, bool normalized, int32_t stride,
                           AttribOffset offset);
  void vertexAttrib1f(uint32_t index, float x);
  void vertexAttrib2f(uint32_t index, float x, float y);
  void vertexAttrib3f(uint32_t index, float x, float y, float z);
  void vertexAttrib4f(uint32_t index, double x, double y, double z, double w);
  void vertexAttrib1fv(uint32_t index, ScriptData values);
  void vertexAttrib2fv(uint32_t index, ScriptData values);
  void vertexAttrib3fv(uint32_t index, ScriptData values);
  void vertexAttrib4fv(uint32_t index, ScriptData values);

  // Uniforms.
  void uniform1f(int32_t location, float x);
  void uniform2f(int32_t location, float x, float y);
  void uniform3f(int32_t location, float x, float y, float z);
  void uniform4f(int32_t location, double x, double y, double z, double w);
  void uniform1i(int32_t location, int32_t x);
  void uniform2i(int32_t location, int32_t x, int32_t y);
  void uniform3i(int32_t location, int32_t x, int32_t y, int32_t z);
  void uniform4i(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w);
  void uniform1fv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform2fv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform3fv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform4fv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform1iv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform2iv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform3iv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniform4iv(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength);
  void uniformMatrix2fv(int32_t location, uint8_t transpose, ScriptData v, OptionalCount srcOffset,
                        OptionalCount srcLength);
  void uniformMatrix3fv(int32_t location, uint8_t transpose, ScriptData v, OptionalCount srcOffset,
                        OptionalCount srcLength);
  void uniformMatrix4fv(int32_t location, uint8_t transpose, ScriptData v, OptionalCount srcOffset,
                        OptionalCount srcLength);

  // Queries: one result variable of room for 16 values (or the whole list GL writes); only the
  // first value reaches the script.
  uint32_t getError();
  DukValue getParameter(uint32_t pname);
  uint8_t getBooleanv(uint32_t pname);
  float getFloatv(uint32_t pname);
  int32_t getIntegerv(uint32_t pname);
  int32_t getBufferParameteriv(uint32_t target, uint32_t pname);
  int32_t getFramebufferAttachmentParameteriv(uint32_t target, uint32_t attachment, uint32_t pname);
  int32_t getProgramiv(uint32_t program, uint32_t pname);
  int32_t getRenderbufferParameteriv(uint32_t target, uint32_t pname);
  int32_t getShaderiv(uint32_t shader, uint32_t pname);
  std::string getString(uint32_t name);
  float getTexParameterfv(uint32_t target, uint32_t pname);
  int32_t getTexParameteriv(uint32_t target, uint32_t pname);
  float getUniformfv(uint32_t program, int32_t location);
  int32_t getUniformiv(uint32_t program, int32_t location);
  float getVertexAttribfv(uint32_t index, uint32_t pname);
  int32_t getVertexAttribiv(uint32_t index, uint32_t pname);

  // The GL layer's single saved framebuffer and current render target.
  void PushFBO();
  void PopFBO();
  int32_t GetCurRttTex();

  // One getter per constant property.
#define KELO_WEBGL_GETTER(name) \
  int32_t get##name() const { return m_constants[k_##name]; }
  KELO_WEBGL_CONSTANTS(KELO_WEBGL_GETTER)
#undef KELO_WEBGL_GETTER

  int32_t constant(ConstantIndex i) const { return m_constants[i]; }

 private:
  DukValue::jscontext m_context;  // a copy of the handle: it names the heap, not its holder
  std::array<int32_t, kConstantCount> m_constants;
  int32_t m_max_vertex_attribs = -1;  // read from GL on the first draw
};

// Makes the one WebGL instance and the global "gl"; 0 when it already ran in this process.
int WebGL_module_init(void* context);
// Deletes the instance; the script object and the global are left alone.
int WebGL_module_destory();
