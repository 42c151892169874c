// A GL fixture that leaves the context's render targets, registries and switches as a fresh
// library has them, before and after each test.
#pragma once

#include <gtest/gtest.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {

// Base must make a GL context current in its SetUp, because Reset calls glGetError. For the same
// reason TearDown resets before Base::TearDown, while the context is still there.
template <class Base>
class RenderTargetFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    LoadGL();
    Reset();
  }
  void TearDown() override {
    Reset();
    Base::TearDown();
  }
  static void Reset() {
    g_context.m_rtts.clear();
    g_context.m_rtt_by_fbo.clear();
    g_context.m_rtt_by_tex.clear();
    g_context.m_rtt_cache_enabled = false;
    g_context.m_gl_error = 0;
    GLRenderTarget::CurRtt = nullptr;
    // Each call returns one recorded error and clears it, and several may be waiting, so it is
    // called until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

// Reading needs the texture bound, and afterwards the 2D binding of the active unit is 0, so a
// caller that had a texture bound there must bind it again.
inline GLint TexParameter(GLuint tex, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

inline GLint TexLevelParameter(GLuint tex, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

inline GLint Int(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

inline GLint BoundFramebuffer() {
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  return fbo;
}

}  // namespace kelo::test
