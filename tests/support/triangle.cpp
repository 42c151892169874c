/*
 * Writes a vertex and fragment shader pair in the dialect of a GLSL version, then compiles, links
 * and draws them with raw GL calls. One log string runs through both compiles and the link, and
 * the draw goes ahead only while it is empty. A GL context has to be current on the calling
 * thread.
 */
#include "support/triangle.h"

// Has to precede the GL headers, or glext.h leaves functions such as glCreateShader undeclared.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace kelo::test {

TriangleShaders TriangleShadersFor(int glsl_version, bool core) {
  std::string v = "#version " + std::to_string(glsl_version) + (core ? " core\n" : "\n");
  // GLSL 1.30 brought in and out: version 330 takes this branch, 120 the one below.
  if (glsl_version >= 130) {
    return {v + "in vec2 pos;\nvoid main() { gl_Position = vec4(pos, 0.0, 1.0); }\n",
            v + "out vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n"};
  }
  return {v + "attribute vec2 pos;\nvoid main() { gl_Position = vec4(pos, 0.0, 1.0); }\n",
          v + "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"};
}

namespace {
// Returns the shader even when it fails to compile, so the caller deletes it either way.
GLuint Compile(GLenum type, const std::string& src, std::string& log) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log += buf;
  }
  return s;
}
}  // namespace

std::string DrawRedTriangle(const TriangleShaders& shaders, bool use_vertex_array) {
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, shaders.vertex, log);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, shaders.fragment, log);
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // A binding takes effect at the next link, so it is set before glLinkProgram.
  glBindAttribLocation(prog, 0, "pos");
  glLinkProgram(prog);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetProgramInfoLog(prog, sizeof buf, nullptr, buf);
    log += buf;
  }
  if (log.empty()) {
    const float verts[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f};
    GLuint vao = 0, vbo = 0;
    // A core profile draws only with a vertex array bound.
    if (use_vertex_array) {
      glGenVertexArrays(1, &vao);
      glBindVertexArray(vao);
    }
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof verts, verts, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(prog);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(0);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &vbo);
    if (vao) {
      glBindVertexArray(0);
      glDeleteVertexArrays(1, &vao);
    }
  }
  glDeleteProgram(prog);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return log;
}

}  // namespace kelo::test
