// The image-beautify passes on a GL context with the modules heap: input textures of known
// texels, read-back of the context's named targets, and the frame's published names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "modules/beautify/beautify_image.h"
#include "tests/modules/global/passes/render_pass_fixture.h"
#include "utils/sha1.h"

namespace kelo::test {

// Texel (x, y) of the gradient: red along x, green along y.
inline Rgba GradientTexel(int x, int y, int n) {
  return {uint8_t(x * 255 / (n - 1)), uint8_t(y * 255 / (n - 1)), uint8_t(40 + (x + y) % 7), 255};
}

template <class Base>
class BeautifyFixture : public RenderPassFixture<Base> {
 protected:
  void SetUp() override {
    RenderPassFixture<Base>::SetUp();
    GLRenderTarget::CurRtt = nullptr;
    g_context.m_texid_beautified = 0;
    g_context.m_texid_raw_input = 0;
    g_context.m_input_rendered = false;
    EvalOnModules("delete Vantelisk.m_texid_beautified; delete Vantelisk.m_image_beautified_st_scale;"
                  "delete Vantelisk.m_texid_raw_input_is_rgba;");
  }
  void TearDown() override {
    for (GLuint t : textures_) glDeleteTextures(1, &t);
    GLRenderTarget::CurRtt = nullptr;
    RenderPassFixture<Base>::TearDown();
  }

  // An n x n gradient texture, published as the frame's raw input.
  GLuint GradientInput(int n) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        for (uint8_t c : GradientTexel(x, y, n)) pixels.push_back(c);
    const GLuint t = TexelTexture(n, n, pixels);
    textures_.push_back(t);
    this->SetGlobal("m_texid_raw_input", t);
    return t;
  }

  static GLRenderTarget* Named(const std::string& name) {
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? nullptr : it->second.get();
  }
  static std::array<int, 2> SizeOf(const std::string& name) {
    const GLRenderTarget* t = Named(name);
    return t ? std::array<int, 2>{t->width, t->height} : std::array<int, 2>{0, 0};
  }
  // Every texel of a target, bottom row first; the binding is put back.
  static std::vector<Rgba> Pixels(const GLRenderTarget& target) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    std::vector<uint8_t> raw = ReadPixels(0, 0, target.width, target.height);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    std::vector<Rgba> out;
    for (size_t i = 0; i + 3 < raw.size(); i += 4) out.push_back({raw[i], raw[i + 1], raw[i + 2], raw[i + 3]});
    return out;
  }
  static Rgba PixelOf(const GLRenderTarget& target, int x, int y) {
    return Pixels(target)[size_t(y) * size_t(target.width) + size_t(x)];
  }
  static double Global(const std::string& name) { return NumberOf("Vantelisk." + name); }
  static bool Has(const std::string& name) {
    return EvalOnModules("Vantelisk." + name + " !== undefined").as_bool();
  }
  static int MaxTextureSize() {
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    return max;
  }
  static bool HasTechnique(const std::string& name) { return g_context.m_techniques.count(name) == 1; }

 private:
  std::vector<GLuint> textures_;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;

}  // namespace kelo::test
