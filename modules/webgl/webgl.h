// The script global "gl": WebGL 1.0 method names over the desktop GL entry points, and the
// OpenGL ES 2.0 enumerants as read-only properties. Every size, offset and count a script gives
// is checked against the data it names before GL sees it; a failed check is a script error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/webgl/item_gl_call.h"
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

  // The one-line forwards to GL, some after a check of the names they reach.
#define KELO_WEBGL_FORWARD(result, method, parameters, name, arguments) result method parameters;
#define KELO_WEBGL_GUARDED(result, method, parameters, name, arguments, guard) result method parameters;
#include "modules/webgl/webgl_methods.inc"

  // Bindings: the item's own names, and the library's objects it may bind (webgl_reach.h).
  void activeTexture(uint32_t texture);
  void bindBuffer(uint32_t target, uint32_t buffer);
  void bindFramebuffer(uint32_t target, GLNameArg framebuffer);
  void bindTexture(uint32_t target, GLNameArg texture);
  void viewport(int32_t x, int32_t y, int32_t width, int32_t height);
  // Another item's names are no objects of this item's.
  uint8_t isBuffer(uint32_t name);
  uint8_t isFramebuffer(uint32_t name);
  uint8_t isProgram(uint32_t name);
  uint8_t isRenderbuffer(uint32_t name);
  uint8_t isShader(uint32_t name);
  uint8_t isTexture(uint32_t name);

  // Objects. An item's scripts delete only what they created; deleting any other number (another
  // item's objects, the library's, the host's) is a script error. What they create counts against
  // the item's limits (utils/count_limits.h).
  uint32_t createProgram();
  uint32_t createShader(uint32_t type);
  int32_t createBuffer();
  uint32_t createFramebuffer();
  uint32_t createRenderbuffer();
  uint32_t createTexture();
  void deleteBuffer(uint32_t buffer);
  void deleteFramebuffer(GLNameArg framebuffer);
  void deleteProgram(uint32_t program);
  void deleteRenderbuffer(uint32_t renderbuffer);
  void deleteShader(uint32_t shader);
  void deleteTexture(GLNameArg texture);

  // Programs and shaders.
  void shaderSource(uint32_t shader, ScriptText source);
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
  void readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type,
                  ScriptData pixels);
  // Texture and renderbuffer sizes are checked against the context's limits first; the storage
  // counts against the item's limits.
  void texImage2D(uint32_t target, int32_t level, int32_t internalformat, int32_t width, int32_t height,
                  int32_t border, uint32_t format, uint32_t type, ScriptData pixels);
  void copyTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t border);
  void renderbufferStorage(uint32_t target, uint32_t internalformat, int32_t width, int32_t height);
  void generateMipmap(uint32_t target);
  void texSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width, int32_t height,
                     uint32_t format, uint32_t type, ScriptData pixels);
  void texParameterfv(uint32_t target, uint32_t pname, ScriptData params);
  void texParameteriv(uint32_t target, uint32_t pname, ScriptData params);

  // Framebuffers and drawing.
  void drawBuffers(ScriptData ignored);
  void drawArrays(uint32_t mode, int32_t first, int32_t count);
  void drawElements(uint32_t mode, int32_t count, uint32_t type, ScriptData indices);
  void vertexAttribPointer(int32_t index, int32_t size, uint32_t type, bool normalized, int32_t stride,
                           AttribOffset offset);
  void vertexAttrib1fv(uint32_t index, ScriptData values);
  void vertexAttrib2fv(uint32_t index, ScriptData values);
  void vertexAttrib3fv(uint32_t index, ScriptData values);
  void vertexAttrib4fv(uint32_t index, ScriptData values);

  // Uniforms.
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

  // The first error of the item's gl calls since it last asked (item_gl_call.h).
  uint32_t getError();
  // Queries: one result variable of room for 16 values (or the whole list GL writes); only the
  // first value reaches the script.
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

  // A method as scripts call it: inside the item's gl call state (item_gl_call.h).
  template <auto Method, typename R, typename... A>
  R Called(A... args) {
    const kelo::webgl::ItemGLCall call;
    return (this->*Method)(std::move(args)...);
  }

 private:
  DukValue::jscontext m_context;  // a copy of the handle: it names the heap, not its holder
  std::array<int32_t, kConstantCount> m_constants;
  int32_t m_max_vertex_attribs = -1;  // read from GL on the first draw
};

// Makes the global "gl" of the running realm over the one WebGL instance; 0 when that instance
// was made before, in this process.
int WebGL_module_init(void* context);
// Deletes the instance; the script object and the global are left alone.
int WebGL_module_destory();
