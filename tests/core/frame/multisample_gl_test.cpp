// Multisampled drawing into "g_rtt_ms" and its resolve into the previous target.
#include <gtest/gtest.h>

#include "core/api/kelo_cxx_api.h"
#include "core/frame/multisample.h"
#include "core/gl/gl_buffer.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Multisample = FrameIOFixture<GLTest>;

constexpr float kClear[4] = {0.f, 0.f, 0.f, 0.f};

// Solid red over the lower-left half of the viewport, its hypotenuse the only edge.
void DrawRedTriangle() {
  static const float kCorners[6] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f};
  const uint32_t vbo = GLBuffer::createArrayBuffer(kCorners, sizeof kCorners, GL_STATIC_DRAW);
  GLTechniqueBase tech;
  tech.SetVertexShader("void main(){ gl_Position = vec4(P, 0.0, 1.0); }");
  tech.SetFragmentShader("void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }");
  tech.SetVertexPointer("P", 2, GL_FLOAT, 0, 0, nullptr);
  EXPECT_TRUE(tech.Draw(vbo, GL_TRIANGLES, 3));
  glDeleteBuffers(1, &vbo);
}

std::shared_ptr<GLRenderTarget> GreenMainTarget(int w, int h) {
  std::shared_ptr<GLRenderTarget> main = g_context.SetRTTContext(w, h, 0, false);
  glBindFramebuffer(GL_FRAMEBUFFER, main->getFBO());
  GLRenderTarget::updateCurRtt(main->getFBO());
  glViewport(0, 0, w, h);
  ClearColor(0.f, 1.f, 0.f, 1.f);
  return main;
}

TEST_F(Multisample, ClampedToTheDeviceMaximumAndResolvedWithSoftEdges) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max);
  ASSERT_GE(max, 4);
  std::shared_ptr<GLRenderTarget> main = GreenMainTarget(32, 32);
  EXPECT_EQ(vkSetMultiSamples(max * 4), max * 4);
  RunMSAAPrepare(32, 32, true, kClear);
  EXPECT_EQ(vkGetMultiSamples(), max);
  EXPECT_EQ(g_context.m_multisamples_used, max);
  std::shared_ptr<GLRenderTarget> ms = g_context.QueryRtt("g_rtt_ms");
  ASSERT_TRUE(ms);
  EXPECT_EQ(ms->samples, max);
  EXPECT_EQ(ms->getTex(), 0u);  // colour in a multisampled renderbuffer
  EXPECT_EQ(GLRenderTarget::CurRtt, ms.get());
  EXPECT_EQ(g_context.rtt_before_msaa, main.get());

  RunMSAABlit(32, 32);

  // Four samples from here on; the target is rebuilt for them at the next prepare.
  vkSetMultiSamples(4);
  RunMSAAPrepare(32, 32, true, kClear);
  EXPECT_EQ(ms->samples, 4);
  DrawRedTriangle();
  RunMSAABlit(32, 32);
  EXPECT_EQ(GLRenderTarget::CurRtt, main.get());
  EXPECT_EQ(Int(GL_FRAMEBUFFER_BINDING), GLint(main->getFBO()));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<uint8_t> px = ReadPixels(0, 0, 32, 32);
  int partial = 0;
  for (size_t i = 0; i < px.size(); i += 4)
    if (px[i] > 10 && px[i] < 245) ++partial;
  EXPECT_GT(partial, 8);  // the diagonal edge is anti-aliased
  EXPECT_EQ(ReadPixel(2, 2), (Rgba{255, 0, 0, 255}));   // inside the triangle
  EXPECT_EQ(ReadPixel(29, 29), (Rgba{0, 255, 0, 255}));  // the copied previous image
}

TEST_F(Multisample, PreparingAgainReusesTheTarget) {
  GreenMainTarget(16, 16);
  vkSetMultiSamples(2);
  RunMSAAPrepare(16, 16, false, kClear);
  const uint32_t fbo = g_context.QueryRtt("g_rtt_ms")->getFBO();
  RunMSAABlit(16, 16);
  RunMSAAPrepare(16, 16, false, kClear);
  EXPECT_EQ(g_context.QueryRtt("g_rtt_ms")->getFBO(), fbo);
  // Without copy_previous the clear colour is all there is.
  RunMSAABlit(16, 16);
  EXPECT_EQ(ReadPixel(8, 8), (Rgba{0, 0, 0, 0}));
}

TEST_F(Multisample, ResolveWithoutAPreviousTargetIsLogged) {
  LogCapture log;
  GLRenderTarget::CurRtt = nullptr;
  vkSetMultiSamples(2);
  RunMSAAPrepare(8, 8, true, kClear);
  RunMSAABlit(8, 8);
  EXPECT_TRUE(log.Has("RunMSAABlit: g_context.rtt_before_msaa = nullptr!!!"));
  EXPECT_EQ(GLRenderTarget::CurRtt, g_context.QueryRtt("g_rtt_ms").get());
}

}  // namespace
}  // namespace kelo::test
