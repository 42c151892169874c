// The script-started passes on a real context: the modules heap (its render functions on
// "Vantelisk"), targets of the context filled with known pixels, and
// read-back of any target.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_technique.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {

class PassTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ResetGLFlags();
    LoadGL();
    ModulesHeap();
    EvalOnModules("Vantelisk.m_is_bgra = 0; delete Vantelisk.m_texid_raw_input;");
  }
  void TearDown() override {
    GLRenderTarget::CurRtt = nullptr;
    g_context.m_techniques.clear();
    g_context.ReleaseGLResources();
    g_context.DeletePendingGLObjects();
    GLTechniqueBase::ClearGLResource();
    g_context.g_image_w = g_context.g_image_h = 0;
    GLTest::TearDown();
  }

  // A context target holding the pixels (RGBA8, bottom row first), made current and bound with
  // a viewport over all of it.
  static GLRenderTarget* Target(const std::string& name, int w, int h, const std::vector<uint8_t>& pixels) {
    auto target = g_context.CheckAndCreateRTT(name, w, h, 0, 0, false, GL_RGBA8);
    glBindTexture(GL_TEXTURE_2D, target->getTex());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    target->bind();
    glViewport(0, 0, w, h);
    return target.get();
  }
  static GLRenderTarget* Solid(const std::string& name, int w, int h, Rgba colour) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return Target(name, w, h, pixels);
  }

  // Every pixel of the framebuffer, the binding put back afterwards.
  static std::vector<uint8_t> Read(uint32_t fbo, int w, int h) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    std::vector<uint8_t> pixels = ReadPixels(0, 0, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return pixels;
  }
  static std::vector<uint8_t> Read(const GLRenderTarget& target) { return Read(target.fbo, target.width, target.height); }
  static Rgba PixelOf(const GLRenderTarget& target, int x, int y) {
    std::vector<uint8_t> p = Read(target);
    const size_t i = 4 * (size_t(y) * size_t(target.width) + size_t(x));
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
  static GLRenderTarget* Named(const std::string& name) {
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? nullptr : it->second.get();
  }
};

}  // namespace kelo::test
