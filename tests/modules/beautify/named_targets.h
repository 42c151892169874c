// The context's named render targets as the beauty GL tests read them back: the target, its
// texture and size (0 when missing) and one texel; and the flat grey raw input their frames start
// from.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_pass_support.h"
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

// A flat grey w x h raw input published as the frame's input, with the context's image size; the
// caller deletes the texture.
inline uint32_t PublishGreyRawInput(int w, int h) {
  g_context.g_image_w = w;
  g_context.g_image_h = h;
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 128);
  const uint32_t tex = RgbaTexture(w, h, px.data());
  beautify::PublishRawInput(tex, true);
  return tex;
}

}  // namespace kelo::test
