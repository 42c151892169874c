/*
 * Answers questions about the driver by trying things out on the current context: whether vertex
 * shaders can fetch textures, and what a texture holds. The probe keeps its answer for the life of
 * the process, while the read-back builds a framebuffer, quad and program for each call and
 * deletes them at the end. Both compile through one helper that puts the shader prelude before the
 * source. They bind and unbind as they go without restoring what was bound, so callers must set
 * their own state again.
 */
#include "core/gl/gl_diagnostics.h"

#include <cstdio>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture_size.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_shader_prelude.h"
#include "utils/log.h"

namespace kelo {

// Both strings live on the heap and are never freed, so they stay usable while the process exits.
// The quad's corners run from 0 to 1: doubled less one, 0 lands on clip -1 and 1 on 1, while st
// keeps the 0 to 1 range for the lookup.
std::string& vsString = *new std::string(
    "attribute vec2 P_quad;\nvarying vec2\tst;\nvoid main(){\ngl_Position = vec4(P_quad*2.0-1.0, 1.0, 1.0);\nst = "
    "P_quad;}");
std::string& fsString = *new std::string(
    "varying vec2 st;\nuniform sampler2D tex_s;\nvoid main(){\ngl_FragColor = texture2D(tex_s, st);\n}");

namespace {

// 0 until the probe has run, then 1 or -1, which later calls return without touching GL.
int32_t g_vtf_result = 0;
const char* kVtfProbe = "uniform sampler2D tex_vtf;void main(){gl_Position=texture2D(tex_vtf,vec2(0.0,0.0));}";

// Returns the shader without looking at its compile status; a caller that needs to know asks GL
// itself, as the probe does. The caller also deletes it.
GLuint Compile(GLenum type, const std::string& body) {
  std::string text = ApplyShaderPrelude(body, type, GLSLLayout::Legacy);
  const GLchar* src = text.c_str();
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  return shader;
}

struct ErrorName {
  int32_t code;
  const char* name;
};

constexpr ErrorName kErrorNames[] = {
    {0, "GL_NO_ERROR"},
    {0x0500, "GL_INVALID_ENUM"},
    {0x0501, "GL_INVALID_VALUE"},
    {0x0502, "GL_INVALID_OPERATION"},
    {0x0503, "GL_STACK_OVERFLOW"},
    {0x0504, "GL_STACK_UNDERFLOW"},
    {0x0505, "GL_OUT_OF_MEMORY"},
    {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
};

}  // namespace

// Passes when the probe shader compiles and a 2 x 2 half-float texture can be allocated; nothing
// is drawn. Either failing gives -1.
int32_t TestVTFHelper() {
  KLOGD(LOG_MODULE_PIPE, "TESTVTF");
  KLOGD(LOG_MODULE_PIPE, "VTF tested:{}", g_vtf_result);
  if (g_vtf_result == 1 || g_vtf_result == -1) return g_vtf_result;
  glGetError();
  GLuint shader = Compile(GL_VERTEX_SHADER, kVtfProbe);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  glDeleteShader(shader);
  if (!compiled) return g_vtf_result = -1;

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Clears an error from the parameters, so that the check after glTexImage2D judges the
  // allocation.
  if (GLenum e = glGetError()) KLOGD(LOG_MODULE_PIPE, "error!!!!!!! createTexture error ### {}\n", e);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 2, 2, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  GLenum error = glGetError();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (error != 0) {
    KLOGD(LOG_MODULE_PIPE, "error!!!!!!! createTexture error{}\n", error);
    glDeleteTextures(1, &texture);
    g_vtf_result = -1;
  } else if (texture == 0) {
    g_vtf_result = -1;
  } else {
    glDeleteTextures(1, &texture);
    g_vtf_result = 1;
  }
  return g_vtf_result;
}

// The destination must hold width * height * 4 bytes. The source is stretched over the whole
// target, so the size asked for need not be the texture's own. Afterwards framebuffer 0 and
// program 0 are bound, and the viewport, clear colour, pack alignment and texture unit 0 keep what
// was set here.
void readTex(uint8_t* destination, int32_t width, int32_t height, int32_t texture) {
  if (!destination) {
    KLOGE(LOG_MODULE_PIPE, "readTex: no destination");
    return;
  }
  if (!kelo::TextureSizeFits("readTex", width, height)) return;
  // A core profile draws only through a vertex array.
  GLuint vao = 0;
  if (IS_CORE_PROFILE) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
  }
  const float quad[] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  // Two floats per corner give the stride of 8, and the offset counts from the start of the bound
  // buffer.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  GLuint fbo = 0, target = 0;
  glGenFramebuffers(1, &fbo);
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    std::printf("ERROR::FRAMEBUFFER:: Framebuffer is not complete!\n");

  GLuint vs = Compile(GL_VERTEX_SHADER, vsString);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fsString);
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Takes effect only at the next link, so it must come before glLinkProgram; location 0 is where
  // the quad was set up above.
  glBindAttribLocation(program, 0, "P_quad");
  glLinkProgram(program);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "tex_s"), 0);

  glViewport(0, 0, width, height);
  glClearColor(0.2f, 0.3f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glEnableVertexAttribArray(0);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  // Keeps the rows tightly packed: at an alignment of 8, a row of width 3 would take 16 bytes
  // instead of 12 and overrun the destination.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &vbo);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
  // Still attached, the shaders are only marked here and go with the program. That is released
  // first, as a program in use would outlive its own deletion.
  glDeleteShader(vs);
  glDeleteShader(fs);
  glUseProgram(0);
  glDeleteProgram(program);
  if (vao) {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
  }
}

// A code outside the table is given in decimal, so 0x0507 reads "error code :1287".
std::string gluGetErrorString(int32_t code) {
  for (const ErrorName& e : kErrorNames)
    if (e.code == code) return e.name;
  return "error code :" + std::to_string(code);
}

}  // namespace kelo
