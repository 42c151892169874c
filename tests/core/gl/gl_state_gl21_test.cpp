// The GL 2 path: state capture, unsized RGBA8 textures and multisampled targets on a 2.1 context.
#include <memory>

#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/gl/gl_state.h"
#include "tests/core/gl/auto_status_support.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {
namespace {

using States21 = RenderTargetFixture<GL21Test>;

TEST_F(States21, AutoStatusRestoresWhatThisContextHas) {
  // Without this check a newer context would pass the test without running the GL 2 path.
  ASSERT_EQ(GLVersion.major, 2);
  TestFramebuffer host(2, 2);
  HostObjects objects;
  SetHostState(objects, host.fbo());
  const HostState before = ReadHostState();
  // The capture outlives the block below, so it sees messages from both the constructor and the
  // destructor of GLAutoStatus.
  LogCapture log;
  {
    GLAutoStatus status;
    Scribble(objects);
  }
  EXPECT_FALSE(log.Has("glerror")) << log.text();
  EXPECT_TRUE(ReadHostState() == before);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(States21, Rgba8TexturesAreCreatedUnsized) {
  const uint32_t tex = glCreateTexture(GL_RGBA8, 4, 4, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr);
  ASSERT_NE(tex, 0u);
  GLint internal = 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  // Asks the driver for the format of level 0, since the request for GL_RGBA8 is expected to end
  // up as plain GL_RGBA.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(internal, GL_RGBA);
  glDeleteTextures(1, &tex);
}

TEST_F(States21, MultisampledTargetsResolve) {
  ASSERT_GE(GLRenderTargetCache::MaxSamples(), 2);
  std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT("ms", 8, 8, RTT_FLAG_DEPTH, 4, false, GL_RGBA8);
  EXPECT_EQ(t->samples, 4);
  t->bind();
  glViewport(0, 0, 8, 8);
  ClearColor(0.f, 1.f, 0.f, 1.f);
  // Resolves the green clear into the shared rtt_msaa_blit target and returns that target's
  // texture; the multisampled target has none of its own.
  const uint32_t tex = GLState::GetCurRttTex();
  std::shared_ptr<GLRenderTarget> blit = g_context.m_rtts.at("rtt_msaa_blit");
  EXPECT_EQ(tex, blit->tex);
  // glReadPixels can't read a multisampled framebuffer, so the colour is checked through the
  // resolved copy.
  glBindFramebuffer(GL_FRAMEBUFFER, blit->fbo);
  EXPECT_TRUE(ColorNear(ReadPixel(3, 3), {0, 255, 0, 255}));
  EXPECT_EQ(g_context.m_gl_error, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test
