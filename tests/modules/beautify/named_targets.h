// The context's named render targets as the beauty GL tests read them back: the target, its
// texture and size (0 when missing) and one texel.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"

namespace kelo::test {

struct NamedTargets {
  static GLRenderTarget* Named(const std::string& name) {
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? nullptr : it->second.get();
  }
  static uint32_t TexOf(const std::string& name) {
    GLRenderTarget* t = Named(name);
    return t ? t->getTex() : 0;
  }
  static std::array<int, 2> SizeOf(const std::string& name) {
    GLRenderTarget* t = Named(name);
    return t ? std::array<int, 2>{t->width, t->height} : std::array<int, 2>{0, 0};
  }
  static Rgba PixelOf(const std::string& name, int x, int y) {
    GLRenderTarget* t = Named(name);
    if (!t) {
      ADD_FAILURE() << "no target " << name;
      return {};
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
    std::vector<uint8_t> raw = ReadPixels(x, y, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return {raw[0], raw[1], raw[2], raw[3]};
  }
};

}  // namespace kelo::test
