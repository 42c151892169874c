// One triangle that covers the whole viewport, in a vertex array of its own (so it also draws on a
// core-profile context), fed to the attribute location a program reports.
#pragma once

#include "core/gl/gl_api.h"

namespace kelo::test {

struct FullFrameTriangle {
  explicit FullFrameTriangle(GLint location) {
    const float corners[] = {-1.f, -1.f, 3.f, -1.f, -1.f, 3.f};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~FullFrameTriangle() {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
  }
  FullFrameTriangle(const FullFrameTriangle&) = delete;
  FullFrameTriangle& operator=(const FullFrameTriangle&) = delete;

  GLuint vao = 0, vbo = 0;
};

}  // namespace kelo::test
