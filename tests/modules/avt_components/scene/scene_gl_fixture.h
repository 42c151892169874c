// A GL fixture for the scene's screen passes and layers: loaded entry points and capability
// flags of the context under test, no stored GL error, empty deletion lists and a state cache
// that matches GL; the lists are emptied (the GL names deleted) after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/render_target_support.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {

template <class Base>
class SceneGLFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    g_context.m_gl_error = 0;
    g_context.DeletePendingGLObjects();
    GLBackend& backend = GLBackend::getInstance();
    backend.depthStencilState = {};
    backend.blendState = {};
    // A new context: GL holds none of what the cache sent before.
    backend.Invalidate();
    backend.InitState();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    g_context.DeletePendingGLObjects();
    g_context.m_gl_error = 0;
    Base::TearDown();
  }
};

// Clears the bound target's colour to 0, depth to 1 and stencil to 0 whatever the masks were;
// the masks it opens change GL behind the state cache, which is then brought back in line.
inline void ClearBoundTarget() {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  GLBackend& backend = GLBackend::getInstance();
  backend.Invalidate();
  backend.InitState();
}

inline bool Contains(const std::vector<uint32_t>& list, uint32_t name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Solid-colour texels as bytes.
inline std::vector<uint8_t> Texels(int count, Rgba colour) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), colour.begin(), colour.end());
  return out;
}

}  // namespace kelo::test
