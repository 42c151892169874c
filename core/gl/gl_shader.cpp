/*
 * Compiles and links GLSL text into program objects along two separate paths. glAddShader and
 * createProgramFromString log a failure and also record it as GL error 0x0502, while compileShader
 * and GLProgram::Create only log. On both paths the shader text passes a check before
 * glCreateShader is called for it, and a program that fails to link is deleted, so callers get 0
 * or an unchanged program field. The functions work on the current GL context, so one must be
 * current when they are called.
 */
#include "core/gl/gl_shader.h"

#include <cstring>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial.h"
#include "utils/log.h"
#include "vivazur.h"

namespace {

constexpr uint32_t kInvalidOperation = 0x0502;

// GL counts the terminating NUL in the log length, so the returned string ends with one; an object
// without a log reports 0 and gives an empty string.
std::string ReadLog(uint32_t object, void (*getiv)(GLuint, GLenum, GLint*),
                    void (*getlog)(GLuint, GLsizei, GLsizei*, GLchar*)) {
  GLint length = 0;
  getiv(object, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length), '\0');
  getlog(object, length, nullptr, text.data());
  return text;
}

// Wrappers with the plain signature ReadLog takes; the GL entry points are pointers loaded at run
// time and may use another calling convention.
void GetProgramiv(GLuint o, GLenum p, GLint* v) { glGetProgramiv(o, p, v); }
void GetProgramLog(GLuint o, GLsizei n, GLsizei* l, GLchar* t) { glGetProgramInfoLog(o, n, l, t); }
void GetShaderiv(GLuint o, GLenum p, GLint* v) { glGetShaderiv(o, p, v); }
void GetShaderLog(GLuint o, GLsizei n, GLsizei* l, GLchar* t) { glGetShaderInfoLog(o, n, l, t); }

}  // namespace

std::string glGetProgramInfoLogString(uint32_t program) { return ReadLog(program, GetProgramiv, GetProgramLog); }
std::string glGetShaderInfoLogString(uint32_t shader) { return ReadLog(shader, GetShaderiv, GetShaderLog); }
std::string GetGLProgramInfoLogString(uint32_t program) { return ReadLog(program, GetProgramiv, GetProgramLog); }
std::string GetGLShaderInfoLog(uint32_t shader) { return ReadLog(shader, GetShaderiv, GetShaderLog); }

bool glAddShader(uint32_t program, const std::string& source, uint32_t type) {
  if (!kelo::ShaderTextAllowed("glAddShader", source, type)) {
    kelo::RecordGLError(kInvalidOperation);
    return false;
  }
  GLuint shader = glCreateShader(type);
  VKAI_StackTimeProfileStart("timer_compile_shader");
  const GLchar* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  VKAI_StackTimeProfileStop("timer_compile_shader");
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (!status) {
    kelo::RecordGLError(kInvalidOperation);
    KLOGE(LOG_MODULE_PIPE, "debug-- {} \n", glGetShaderInfoLogString(shader));
    KLOGE(LOG_MODULE_PIPE, "error shader code :\n{}", source);
    glDeleteShader(shader);
    return false;
  }
  glAttachShader(program, shader);
  // Deleting an attached shader only flags it: GL keeps it until the program lets go of it, so
  // nobody has to remember its name.
  glDeleteShader(shader);
  return true;
}

uint32_t createProgramFromString(const std::vector<TShaderItem>& stages,
                                 const std::function<void(uint32_t)>& beforeLink) {
  GLuint program = glCreateProgram();
  for (const TShaderItem& stage : stages) {
    if (!glAddShader(program, stage.source, stage.type)) {
      glDeleteProgram(program);
      return 0;
    }
  }
  // Runs after every stage is attached and before the link, because settings such as attribute
  // locations take effect only at link time.
  if (beforeLink) beforeLink(program);
  VKAI_StackTimeProfileStart("timer_link_program");
  glLinkProgram(program);
  VKAI_StackTimeProfileStop("timer_link_program");
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (!status) {
    kelo::RecordGLError(kInvalidOperation);
    KLOGE(LOG_MODULE_PIPE, "debug-- program link error: {}\n", glGetProgramInfoLogString(program));
    glDeleteProgram(program);
    return 0;
  }
  glValidateProgram(program);
  GLint valid = 0;
  glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);
  // Validation judges the program against the GL state of this moment, so a failure is logged and
  // recorded but the linked program is still returned.
  if (!valid) {
    kelo::RecordGLError(kInvalidOperation);
    KLOGW(LOG_MODULE_PIPE, "debug-- program validate error: {}\n", glGetProgramInfoLogString(program));
  }
  return program;
}

uint32_t CreateProgramFromBinary(const std::vector<uint8_t>& bytes, uint32_t format) {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats < 1 || !glad_glProgramBinary) {
    KLOGE(LOG_MODULE_PIPE, "Driver does not support any binary formats.");
    return 0;
  }
  GLuint program = glCreateProgram();
  glProgramBinary(program, format, bytes.data(), static_cast<GLsizei>(bytes.size()));
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  // A driver may refuse a binary, for instance one saved before a driver update, and reports that
  // as a failed link; 0 then tells the caller there is no program.
  if (!status) {
    KLOGE(LOG_MODULE_PIPE, "load program binary failed.");
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

uint32_t compileShader(uint32_t type, const std::string& source) {
  if (!kelo::ShaderTextAllowed("compileShader", source, type)) return 0;
  GLuint shader = glCreateShader(type);
  const GLchar* text = source.data();
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  std::string log = GetGLShaderInfoLog(shader);
  // The compile status is not read here: a shader that failed to compile still comes back nonzero,
  // and the link check in GLProgram::Create is what turns it down.
  if (!log.empty()) {
    KLOGE(LOG_MODULE_PIPE, "compileShader:: shader info = {}", log);
    KLOGE(LOG_MODULE_PIPE, "compileShader:: shader source = {}", source);
  }
  return shader;
}

bool startWith(const char* prefix, const char* text) {
  if (!prefix || !text) return false;
  size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && std::memcmp(text, prefix, n) == 0;
}

GLProgram::~GLProgram() {
  if (program != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kProgram, program);
  program = 0;
}

void GLProgram::Create(const std::string& vertexSource, const std::string& fragmentSource) {
  // A package's texts: checked, then built in the shader trial before this context sees them.
  const kelo::trial::Stage stages[] = {{GL_VERTEX_SHADER, vertexSource}, {GL_FRAGMENT_SHADER, fragmentSource}};
  if (!kelo::ProgramTextsAdmitted("compileShader", stages)) return;
  GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
  // One stage can be refused while the other already has a shader object, so whichever exists is
  // deleted here to keep it from leaking.
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint status = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &status);
  if (!status) {
    KLOGE(LOG_MODULE_PIPE, "debug-- program link error: {}\n", GetGLProgramInfoLogString(p));
    KLOGE(LOG_MODULE_PIPE, "debug link error : vs_code : {} ,fs_code : {}", vertexSource, fragmentSource);
    glDeleteProgram(p);
    return;
  }
  glValidateProgram(p);
  GLint valid = 0;
  glGetProgramiv(p, GL_VALIDATE_STATUS, &valid);
  if (!valid) {
    KLOGE(LOG_MODULE_PIPE, "debug-- program validate error: {}\n", GetGLProgramInfoLogString(p));
    glDeleteProgram(p);  // neither stored nor leaked
    return;
  }
  // Set only after link and validation have both succeeded, so a failed Create leaves the field as
  // it was.
  program = p;
}
