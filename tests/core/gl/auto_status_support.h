// The GL state a frame's GLAutoStatus captures, set to distinctive values, read back and
// scribbled over, for the same checks on every context variant.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/gl/gl_api.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {

// A snapshot to compare before and after a pass. Fields the context cannot report keep their zero
// defaults in both snapshots and so compare equal.
struct HostState {
  GLboolean depthTest = 0, blend = 0, cullFace = 0;
  GLint frontFace = 0, framebuffer = 0, arrayBuffer = 0, elementBuffer = 0, uniformBuffer = 0, vertexArray = 0;
  std::array<GLint, 8> indexedUniformBuffers{};
  GLint srcRgb = 0, srcAlpha = 0, dstRgb = 0, dstAlpha = 0, depthFunc = 0;
  // One enabled flag per attribute location, sized at run time from GL_MAX_VERTEX_ATTRIBS;
  // attribute pointers and formats are not captured.
  std::vector<GLint> attributes;

  // The defaulted comparison covers every member, so a field added here must also be filled in
  // ReadHostState to have any effect.
  bool operator==(const HostState&) const = default;
};

// glad leaves the pointer null when the function was not loaded, which lets the same helpers run
// on contexts without it.
inline bool HasVertexArrays() { return glad_glBindVertexArray != nullptr; }
inline bool HasUniformBuffers() { return glad_glBindBufferBase != nullptr && glad_glGetIntegeri_v != nullptr; }

inline HostState ReadHostState() {
  HostState s;
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  s.blend = glIsEnabled(GL_BLEND);
  s.cullFace = glIsEnabled(GL_CULL_FACE);
  s.frontFace = Int(GL_FRONT_FACE);
  s.framebuffer = Int(GL_FRAMEBUFFER_BINDING);
  s.arrayBuffer = Int(GL_ARRAY_BUFFER_BINDING);
  s.elementBuffer = Int(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  if (HasVertexArrays()) s.vertexArray = Int(GL_VERTEX_ARRAY_BINDING);
  if (HasUniformBuffers()) {
    s.uniformBuffer = Int(GL_UNIFORM_BUFFER_BINDING);
    for (GLuint i = 0; i < 8; ++i) glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, i, &s.indexedUniformBuffers[i]);
  }
  s.srcRgb = Int(GL_BLEND_SRC_RGB);
  s.srcAlpha = Int(GL_BLEND_SRC_ALPHA);
  s.dstRgb = Int(GL_BLEND_DST_RGB);
  s.dstAlpha = Int(GL_BLEND_DST_ALPHA);
  s.depthFunc = Int(GL_DEPTH_FUNC);
  const GLint count = Int(GL_MAX_VERTEX_ATTRIBS);
  s.attributes.assign(static_cast<size_t>(count), 0);
  // With vertex arrays these flags, like the element buffer binding, belong to the bound vertex
  // array, so a snapshot describes whichever one is bound at the time.
  for (GLint i = 0; i < count; ++i) {
    glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.attributes[static_cast<size_t>(i)]);
  }
  return s;
}

// GL objects of a host that draws with its own state.
struct HostObjects {
  HostObjects() {
    glGenBuffers(6, buffers);
    // glGenBuffers only reserves names; the first bind creates the buffer object, and the 64 bytes
    // give it storage.
    for (GLuint b : buffers) {
      glBindBuffer(GL_ARRAY_BUFFER, b);
      glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (HasVertexArrays()) glGenVertexArrays(2, vaos);
  }
  ~HostObjects() {
    if (HasVertexArrays()) {
      glBindVertexArray(0);
      glDeleteVertexArrays(2, vaos);
    }
    glDeleteBuffers(6, buffers);
  }
  // Buffers 0 to 4 serve SetHostState, each for a different binding; buffer 5 is the one Scribble
  // puts everywhere.
  GLuint buffers[6] = {};
  GLuint vaos[2] = {};
};

inline void SetHostState(const HostObjects& o, GLuint framebuffer) {
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glFrontFace(GL_CW);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The vertex array comes before the element buffer and the attributes, because it records both;
  // bound later, it would replace them with its own.
  if (HasVertexArrays()) glBindVertexArray(o.vaos[0]);
  glBindBuffer(GL_ARRAY_BUFFER, o.buffers[0]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.buffers[1]);
  if (HasUniformBuffers()) {
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, o.buffers[2]);
    glBindBufferBase(GL_UNIFORM_BUFFER, 5, o.buffers[3]);
    // glBindBufferBase also changes the general uniform binding, so this bind has to come last.
    // Otherwise that binding would read buffers[3], the same as slot 5.
    glBindBuffer(GL_UNIFORM_BUFFER, o.buffers[4]);
  }
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
  glDepthFunc(GL_GEQUAL);
  // With an array buffer bound, the null pointer means offset 0 into buffers[0].
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(3);
}

// What a library pass might leave behind.
inline void Scribble(const HostObjects& o) {
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (HasVertexArrays()) glBindVertexArray(o.vaos[1]);
  glBindBuffer(GL_ARRAY_BUFFER, o.buffers[5]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.buffers[5]);
  if (HasUniformBuffers()) {
    // This overwrites all eight slots that ReadHostState reads, including those the host left
    // unbound, and leaves the general binding on buffers[5] too.
    for (GLuint i = 0; i < 8; ++i) glBindBufferBase(GL_UNIFORM_BUFFER, i, o.buffers[5]);
  }
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthFunc(GL_ALWAYS);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // Locations 1 and 2 are the ones the host left off. Without vertex arrays they join 0 and 3 in
  // the shared state; with them they land in vaos[1].
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
}

}  // namespace kelo::test
