// Helpers for the technique tests: loading GL, reading back what the compiler was given,
// and small textures and targets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_shader_prelude.h"

namespace kelo::test {

inline void LoadGL() {
  ASSERT_TRUE(InitOpenGL());
  initialGLExtentions();
}

struct StageSources {
  std::string vertex;
  std::string fragment;
};

// The texts handed to the compiler, read back from the shaders still attached to the program.
inline StageSources SourcesOf(uint32_t program) {
  StageSources out;
  GLuint shaders[4] = {};
  GLsizei n = 0;
  glGetAttachedShaders(program, 4, &n, shaders);
  for (GLsizei i = 0; i < n; ++i) {
    GLint type = 0, length = 0;
    glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
    glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
    std::string text(static_cast<size_t>(length), '\0');
    glGetShaderSource(shaders[i], length, nullptr, text.data());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    (type == GL_VERTEX_SHADER ? out.vertex : out.fragment) = text;
  }
  return out;
}

// The assembled text of a stage, without the version and compatibility lines put in front.
inline std::string WithoutPrelude(const std::string& compiled, uint32_t stage, GLSLLayout layout) {
  const std::string prelude = ShaderPrelude(stage, layout);
  EXPECT_EQ(compiled.compare(0, prelude.size(), prelude), 0) << compiled;
  return compiled.substr(std::min(prelude.size(), compiled.size()));
}

inline uint32_t SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int w = 2, int h = 2) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

}  // namespace kelo::test
