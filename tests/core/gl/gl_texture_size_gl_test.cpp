// Sizes the context cannot hold are refused by the GL layer's creators before any GL call: render
// targets (created, resized, by name), plain textures and the size question itself.
#include "core/gl/gl_texture_size.h"

#include <climits>
#include <memory>

#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "tests/core/gl/render_target_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using TextureSizes = RenderTargetFixture<GLTest>;

struct Size {
  int w, h;
};

// Sides of 0 or less, one past the limit, 2^25 and INT_MAX, on either axis.
std::vector<Size> RefusedSizes() {
  // The limit differs between drivers, so the first refused size is computed from the current
  // context and not written as a constant.
  const int past = MaxTextureSize() + 1;
  return {{0, 4}, {4, 0}, {-1, 4}, {INT_MIN, 1}, {past, 1}, {1, past}, {1 << 25, 1}, {1, 1 << 25}, {INT_MAX, 1},
          {1, INT_MAX}, {INT_MAX, INT_MAX}};
}

TEST_F(TextureSizes, TheLimitIsTheContextsOwn) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 0);
  EXPECT_EQ(MaxTextureSize(), max);
  EXPECT_TRUE(TextureSizeFits("test", max, 1));
  EXPECT_TRUE(TextureSizeFits("test", 1, 1));
  // The last argument shifts the sides up before the comparison. With a limit of 16384, a side of
  // 4096 shifted by 2 gives exactly 16384 and fits, while 4097 gives 16388 and does not.
  EXPECT_TRUE(TextureSizeFits("test", max >> 2, 1, 2));
  EXPECT_FALSE(TextureSizeFits("test", (max >> 2) + 1, 1, 2));
  EXPECT_FALSE(TextureSizeFits("test", 1, 1, -1));
  // A shift of 31 is refused even for a side of 1, since 1 << 31 does not fit in a signed int.
  // Negative shifts are refused as well.
  EXPECT_FALSE(TextureSizeFits("test", 1, 1, 31));
}

TEST_F(TextureSizes, CreatorsRefuseBeforeAnyGLCall) {
  for (const Size& s : RefusedSizes()) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    // A new capture for every size makes sure the message found below was logged for this size and
    // not for an earlier one.
    LogCapture log;
    EXPECT_EQ(glCreateTexture(GL_RGBA8, s.w, s.h, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr), 0u);
    EXPECT_EQ(GLRenderTargetFactory::CreateRTT(GL_RGBA8, s.w, s.h, RTT_FLAG_DEPTH, 0, false), nullptr);
    EXPECT_EQ(GLRenderTargetFactory::CreateRTT(GL_RGBA8, s.w, s.h, RTT_FLAG_DEPTH, 4, false), nullptr);
    EXPECT_EQ(GLRenderTargetFactory::CreateRTTWithFilterType(s.w, s.h, true, GL_RGBA8, GL_LINEAR), nullptr);
    EXPECT_EQ(g_context.CheckAndCreateRTT("refused", s.w, s.h, 0, 0, false, GL_RGBA8), nullptr);
    // The name must stay unknown after a refusal, or a later query would hand out a target that
    // was never created.
    EXPECT_EQ(g_context.QueryRtt("refused"), nullptr);
    EXPECT_TRUE(log.Has("refused, each side must be 1 to")) << log.text();
    // GL answers a negative or oversized side with GL_INVALID_VALUE and keeps that error until it
    // is read. No error here means that the bad size was not passed on.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(TextureSizes, ARefusedResizeLeavesTheTargetAsItWas) {
  std::shared_ptr<GLRenderTarget> target = g_context.CheckAndCreateRTT("kept", 8, 6, RTT_FLAG_DEPTH, 0, false, GL_RGBA8);
  ASSERT_NE(target, nullptr);
  // The GL names are saved to show that a refused resize neither deletes nor recreates the
  // framebuffer and the texture.
  const uint32_t fbo = target->getFBO(), tex = target->getTex();
  // The factory's update functions take the inner type, while the context hands out the base
  // class.
  auto* inner = dynamic_cast<GLRenderTargetInner*>(target.get());
  ASSERT_NE(inner, nullptr);
  for (const Size& s : RefusedSizes()) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    EXPECT_FALSE(GLRenderTargetFactory::UpdateRTT(inner, GL_RGBA8, s.w, s.h, RTT_FLAG_DEPTH, 0, false));
    EXPECT_FALSE(GLRenderTargetFactory::UpdateRTTWithFilterType(inner, s.w, s.h, false, GL_RGBA8, GL_LINEAR));
    // The caller gets null for the refused size, but the old target stays registered under its
    // name. Code that already holds it can go on using it.
    EXPECT_EQ(g_context.CheckAndCreateRTT("kept", s.w, s.h, RTT_FLAG_DEPTH, 0, false, GL_RGBA8), nullptr);
    EXPECT_EQ(g_context.QueryRtt("kept"), target);
    EXPECT_EQ(target->width, 8);
    EXPECT_EQ(target->height, 6);
    EXPECT_EQ(target->getFBO(), fbo);
    EXPECT_EQ(target->getTex(), tex);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  // It still draws.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 8, 6);
  glClearColor(0.f, 1.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Pixel (7, 5) is the far corner of the 8x6 target, so the storage still has its full size.
  EXPECT_TRUE(ColorNear(ReadPixel(7, 5), Rgba{0, 255, 0, 255}));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // And takes a size that fits.
  EXPECT_EQ(g_context.CheckAndCreateRTT("kept", 16, 4, RTT_FLAG_DEPTH, 0, false, GL_RGBA8), target);
  EXPECT_EQ(target->width, 16);
}

}  // namespace
}  // namespace kelo::test
