// The gl object's queries. Every GL query writes into storage with room for all it may write
// (16 values, or the whole list for the format-list names); the script gets the first value.
#include <functional>
#include <vector>

#include "core/gl/gl_api.h"
#include "modules/webgl/webgl.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_guards.h"
#include "script/own_properties.h"

namespace {

// Sixteen is what a 4x4 matrix uniform fills. Arrays of this size start zeroed, and GL writes
// nothing when it refuses a query, so the script then reads 0.
constexpr int kQueryRoom = 16;

// The list names whose value count is only known from GL.
GLenum ListCountName(GLenum pname) {
  // A result of 0 means the name is not a list and the fixed array will do.
  switch (pname) {
    case GL_COMPRESSED_TEXTURE_FORMATS: return GL_NUM_COMPRESSED_TEXTURE_FORMATS;
    case GL_PROGRAM_BINARY_FORMATS: return GL_NUM_PROGRAM_BINARY_FORMATS;
    case GL_SHADER_BINARY_FORMATS: return GL_NUM_SHADER_BINARY_FORMATS;
    default: return 0;
  }
}

// Runs the query into zeroed storage sized by the name. A list name first asks GL for its count:
// 40 entries get a vector of 40, while 3 entries, or a count that stays 0, still get kQueryRoom.
// That minimum also keeps values[0] valid when the list is empty.
template <typename T, typename Query>
T FirstValue(GLenum pname, Query query) {
  const GLenum countName = ListCountName(pname);
  if (countName != 0) {
    GLint n = 0;
    glGetIntegerv(countName, &n);
    std::vector<T> values(static_cast<size_t>(n > kQueryRoom ? n : kQueryRoom), T{});
    query(pname, values.data());
    return values[0];
  }
  T values[kQueryRoom] = {};
  query(pname, values);
  return values[0];
}

// Reads a GL text whose reported length counts the terminating null. The reader is told `length`
// and the buffer holds one more, so a length of 10 gives 11 chars and the last stays null whatever
// is written. A length below 1 means there is no text, and the reader is not called. The result
// ends at the first null.
std::string InfoText(GLint length, const std::function<void(GLsizei, GLsizei*, GLchar*)>& read) {
  if (length < 1) return {};
  std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
  GLsizei written = 0;
  read(length, &written, text.data());
  text.back() = 0;
  return std::string(text.data());
}

}  // namespace

uint8_t WebGL::getBooleanv(uint32_t pname) {
  KELO_NEED_GL(glGetBooleanv);
  return FirstValue<GLboolean>(pname, [](GLenum p, GLboolean* v) { glGetBooleanv(p, v); });
}

float WebGL::getFloatv(uint32_t pname) {
  KELO_NEED_GL(glGetFloatv);
  return FirstValue<GLfloat>(pname, [](GLenum p, GLfloat* v) { glGetFloatv(p, v); });
}

// A name with several values loses all but the first: GL_VIEWPORT gives only x here, while
// getParameter gives all four.
int32_t WebGL::getIntegerv(uint32_t pname) {
  KELO_NEED_GL(glGetIntegerv);
  return FirstValue<GLint>(pname, [](GLenum p, GLint* v) { glGetIntegerv(p, v); });
}

int32_t WebGL::getBufferParameteriv(uint32_t target, uint32_t pname) {
  KELO_NEED_GL(glGetBufferParameteriv);
  GLint values[kQueryRoom] = {};
  glGetBufferParameteriv(target, pname, values);
  return values[0];
}

int32_t WebGL::getFramebufferAttachmentParameteriv(uint32_t target, uint32_t attachment, uint32_t pname) {
  KELO_NEED_GL(glGetFramebufferAttachmentParameteriv);
  GLint values[kQueryRoom] = {};
  glGetFramebufferAttachmentParameteriv(target, attachment, pname, values);
  return values[0];
}

// The ownership check comes before the GL query, so a program the item may not use is refused with
// a script error and nothing about it is read.
int32_t WebGL::getProgramiv(uint32_t program, uint32_t pname) {
  KELO_NEED_GL(glGetProgramiv);
  kelo::webgl::OwnProgram(program, "gl.getProgramiv");
  GLint values[kQueryRoom] = {};
  glGetProgramiv(program, pname, values);
  return values[0];
}

int32_t WebGL::getRenderbufferParameteriv(uint32_t target, uint32_t pname) {
  KELO_NEED_GL(glGetRenderbufferParameteriv);
  GLint values[kQueryRoom] = {};
  glGetRenderbufferParameteriv(target, pname, values);
  return values[0];
}

int32_t WebGL::getShaderiv(uint32_t shader, uint32_t pname) {
  KELO_NEED_GL(glGetShaderiv);
  kelo::webgl::OwnShader(shader, "gl.getShaderiv");
  GLint values[kQueryRoom] = {};
  glGetShaderiv(shader, pname, values);
  return values[0];
}

// GL_TEXTURE_BORDER_COLOR writes four floats, of which the script gets red.
float WebGL::getTexParameterfv(uint32_t target, uint32_t pname) {
  KELO_NEED_GL(glGetTexParameterfv);
  GLfloat values[kQueryRoom] = {};
  glGetTexParameterfv(target, pname, values);
  return values[0];
}

int32_t WebGL::getTexParameteriv(uint32_t target, uint32_t pname) {
  KELO_NEED_GL(glGetTexParameteriv);
  GLint values[kQueryRoom] = {};
  glGetTexParameteriv(target, pname, values);
  return values[0];
}

// A vec3 uniform gives only its x, and a mat4 fills the whole array to give its first element.
float WebGL::getUniformfv(uint32_t program, int32_t location) {
  KELO_NEED_GL(glGetUniformfv);
  kelo::webgl::OwnProgram(program, "gl.getUniformfv");
  GLfloat values[kQueryRoom] = {};
  glGetUniformfv(program, location, values);
  return values[0];
}

int32_t WebGL::getUniformiv(uint32_t program, int32_t location) {
  KELO_NEED_GL(glGetUniformiv);
  kelo::webgl::OwnProgram(program, "gl.getUniformiv");
  GLint values[kQueryRoom] = {};
  glGetUniformiv(program, location, values);
  return values[0];
}

// GL_CURRENT_VERTEX_ATTRIB writes four values, of which x is returned.
float WebGL::getVertexAttribfv(uint32_t index, uint32_t pname) {
  KELO_NEED_GL(glGetVertexAttribfv);
  GLfloat values[kQueryRoom] = {};
  glGetVertexAttribfv(index, pname, values);
  return values[0];
}

int32_t WebGL::getVertexAttribiv(uint32_t index, uint32_t pname) {
  KELO_NEED_GL(glGetVertexAttribiv);
  GLint values[kQueryRoom] = {};
  glGetVertexAttribiv(index, pname, values);
  return values[0];
}

std::string WebGL::getString(uint32_t name) {
  KELO_NEED_GL(glGetString);
  // GL returns null for a name it does not accept, and building a std::string from null is
  // undefined, so null becomes an empty string.
  const GLubyte* text = glGetString(name);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string WebGL::getProgramInfoLog(uint32_t program) {
  KELO_NEED_GL(glGetProgramInfoLog);
  kelo::webgl::OwnProgram(program, "gl.getProgramInfoLog");
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  return InfoText(length, [program](GLsizei n, GLsizei* w, GLchar* t) { glGetProgramInfoLog(program, n, w, t); });
}

// GL reports a log length of 0 when the shader has no log, which InfoText turns into an empty
// string.
std::string WebGL::getShaderInfoLog(uint32_t shader) {
  KELO_NEED_GL(glGetShaderInfoLog);
  kelo::webgl::OwnShader(shader, "gl.getShaderInfoLog");
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  return InfoText(length, [shader](GLsizei n, GLsizei* w, GLchar* t) { glGetShaderInfoLog(shader, n, w, t); });
}

std::string WebGL::getShaderSource(uint32_t shader) {
  KELO_NEED_GL(glGetShaderSource);
  kelo::webgl::OwnShader(shader, "gl.getShaderSource");
  GLint length = 0;
  // This length also counts the terminating null and is 0 for a shader with no source, so
  // InfoText's rules fit it as they fit the logs.
  glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
  return InfoText(length, [shader](GLsizei n, GLsizei* w, GLchar* t) { glGetShaderSource(shader, n, w, t); });
}

std::vector<uint32_t> WebGL::getAttachedShaders(uint32_t program) {
  KELO_NEED_GL(glGetAttachedShaders);
  kelo::webgl::OwnProgram(program, "gl.getAttachedShaders");
  GLint n = 0;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &n);
  // The count from GL sizes the vector and is also the cap passed below, so the names cannot run
  // past its end. It stays 0 when nothing is attached, and the second call is skipped.
  std::vector<uint32_t> shaders(static_cast<size_t>(n > 0 ? n : 0), 0u);
  if (n > 0) {
    GLsizei count = 0;
    glGetAttachedShaders(program, n, &count, shaders.data());
  }
  return shaders;
}

namespace {

using ActiveQuery = void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

// Builds the script object {name, size, type} for one active attribute or uniform; the callers
// differ only in the length name and the GL function. If GL refuses the index, the outputs keep
// their starting values and the script gets an empty name with size 0 and type 0, not an error.
DukValue ActiveInfo(DukValue::jscontext* context, uint32_t program, uint32_t index, GLenum maxLengthName,
                    ActiveQuery query) {
  GLint length = 0;
  glGetProgramiv(program, maxLengthName, &length);
  // The extra char leaves room for a null even when the reported length is 0, so name.back() and
  // name.data() are valid in that case too.
  std::vector<GLchar> name(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  GLsizei written = 0;
  GLint size = 0;
  GLenum type = 0;
  query(program, index, length > 0 ? length : 0, &written, &size, &type, name.data());
  name.back() = 0;
  duk_context* ctx = context->get();
  // Each value is pushed above the object, which is why PublishOwn finds the object at -2. The
  // object must be back on top after each one, since it is taken from -1 at the end.
  duk_push_object(ctx);
  duk_push_string(ctx, name.data());
  kelo::PublishOwn(ctx, -2, "name");
  duk_push_int(ctx, size);
  kelo::PublishOwn(ctx, -2, "size");
  duk_push_uint(ctx, type);
  kelo::PublishOwn(ctx, -2, "type");
  return DukValue::take_from_stack(ctx, -1);
}

}  // namespace

DukValue WebGL::getActiveAttrib(uint32_t program, uint32_t index) {
  KELO_NEED_GL(glGetActiveAttrib);
  kelo::webgl::OwnProgram(program, "gl.getActiveAttrib");
  // The lambda captures nothing, so it converts to the plain function pointer ActiveQuery asks
  // for.
  return ActiveInfo(&m_context, program, index, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                    [](GLuint p, GLuint i, GLsizei n, GLsizei* w, GLint* s, GLenum* t, GLchar* c) {
                      glGetActiveAttrib(p, i, n, w, s, t, c);
                    });
}

DukValue WebGL::getActiveUniform(uint32_t program, uint32_t index) {
  KELO_NEED_GL(glGetActiveUniform);
  kelo::webgl::OwnProgram(program, "gl.getActiveUniform");
  return ActiveInfo(&m_context, program, index, GL_ACTIVE_UNIFORM_MAX_LENGTH,
                    [](GLuint p, GLuint i, GLsizei n, GLsizei* w, GLint* s, GLenum* t, GLchar* c) {
                      glGetActiveUniform(p, i, n, w, s, t, c);
                    });
}

uint32_t WebGL::getError() {
  KELO_NEED_GL(glGetError);
  // The code comes from TakeItemGLError, not from a glGetError call made here; a direct call would
  // clear GL's error flag on its own.
  return kelo::webgl::TakeItemGLError();
}

// Answers a short list of names with script values of a fitting shape. Names outside the list get
// m_context.New() without a GL query.
DukValue WebGL::getParameter(uint32_t pname) {
  KELO_NEED_GL(glGetIntegerv);
  duk_context* ctx = m_context.get();
  switch (pname) {
    case GL_CULL_FACE: {
      GLboolean values[kQueryRoom] = {};
      glGetBooleanv(pname, values);
      // The script gets the integer 1 or 0, not a boolean.
      return m_context.NewInt(values[0] ? 1 : 0);
    }
    case GL_CULL_FACE_MODE:
    case GL_FRONT_FACE:
    case GL_FRAMEBUFFER_BINDING:
    case GL_RENDERBUFFER_BINDING: {
      GLint values[kQueryRoom] = {};
      glGetIntegerv(pname, values);
      return m_context.NewInt(values[0]);
    }
    case GL_VIEWPORT: {
      GLint values[kQueryRoom] = {};
      glGetIntegerv(pname, values);
      // The viewport comes back as a plain object with keys "0" to "3" for x, y, width and height.
      // It is not an array, so indexing works but it has no length of its own.
      duk_push_object(ctx);
      static constexpr const char* kKeys[4] = {"0", "1", "2", "3"};
      for (int i = 0; i < 4; ++i) {
        duk_push_int(ctx, values[i]);
        kelo::PublishOwn(ctx, -2, kKeys[i]);
      }
      return DukValue::take_from_stack(ctx, -1);
    }
    default:
      return m_context.New();
  }
}
