/*
 * Checks the ways GL state is set aside and put back. A GLState object undoes its own changes on
 * reset, static slots hold one framebuffer and one viewport, and GLAutoStatus saves the host's
 * state in its constructor and restores it in its destructor. GetCurRttTex works on
 * GLRenderTarget::CurRtt and resolves multisampled targets through a shared target in
 * g_context.m_rtts. The GLAutoStatus and resolve checks run again on a core profile, where vertex
 * arrays follow stricter rules.
 */
#include "core/gl/gl_state.h"

#include <memory>
#include <string>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "tests/core/gl/auto_status_support.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {
namespace {

using States = RenderTargetFixture<GLTest>;

TEST_F(States, ResetReturnsToTheBaselineAndGLDefaults) {
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_GREATER);
  {
    // An object that changed nothing must not disturb the state it finds, even where that differs
    // from GL's defaults.
    GLState fresh;
    fresh.reset();
    EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  }
  GLState s;
  s.depthTest(true);
  s.blend(true);
  s.cullFace(false);
  s.depthMask(false);
  s.depthFunc(GL_GREATER);
  // The function is set twice, with GL_GREATER also in force beforehand; reset goes to GL's
  // default GL_LESS and not back to an earlier value.
  s.depthFunc(GL_EQUAL);
  s.blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  s.cullFaceFunc(GL_FRONT);
  s.clearColor(0.f, 0.f, 0.f, 0.f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  s.reset();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Culling goes back to on, although GL itself starts with it off.
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_EQ(Int(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(Int(GL_BLEND_SRC_ALPHA), GL_ONE);
  EXPECT_EQ(Int(GL_BLEND_DST_RGB), GL_ZERO);
  EXPECT_EQ(Int(GL_BLEND_DST_ALPHA), GL_ZERO);
  EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_BACK);

  // The flags stay: a second reset runs no action but turns the depth test off again.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  s.reset();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_GREATER);

  // Culling switched on by the pass is the baseline and is left alone.
  GLState on;
  on.cullFace(true);
  glDisable(GL_CULL_FACE);
  on.reset();
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(States, TheFramebufferSlotIsSingle) {
  TestFramebuffer a(2, 2), b(2, 2);
  a.Bind();
  GLState::PushFBO();
  b.Bind();
  // The second push overwrites the first, so framebuffer a can't be recovered.
  GLState::PushFBO();
  GLState::PopFBO();
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(b.fbo()));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Popping does not empty the slot: a second pop binds b again.
  GLState::PopFBO();
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(b.fbo()));
  EXPECT_EQ(GLState::fbo, static_cast<int32_t>(b.fbo()));
}

TEST_F(States, PopMakesTheOwningTargetCurrent) {
  std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT("pop", 4, 4, 0, 0, false, GL_RGBA8);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  GLState::PushFBO();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  LogCapture log;
  GLState::PopFBO();
  // PopFBO also looks up which target owns the framebuffer and makes it current, so CurRtt follows
  // the binding.
  EXPECT_EQ(GLRenderTarget::CurRtt, t.get());
  EXPECT_TRUE(log.Has("GLState::PopFBO->" + std::to_string(t->fbo))) << log.text();
  EXPECT_TRUE(log.Has("debug_bind GLRenderTarget::updateCurRtt->" + std::to_string(t->fbo))) << log.text();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLState::PushFBO();
  GLState::PopFBO();  // the host's framebuffer 0 belongs to no target
  EXPECT_TRUE(log.Has("debug_bind GLRenderTarget::updateCurRtt failed")) << log.text();
  // A failed lookup leaves CurRtt at the earlier target instead of clearing it, even though
  // framebuffer 0 is now bound.
  EXPECT_EQ(GLRenderTarget::CurRtt, t.get());
}

TEST_F(States, TheViewportSlotTruncatesTowardZero) {
  glViewport(0, 0, 720, 1280);
  GLState::saveFrame();
  glViewport(1, 2, 3, 4);
  GLState::loadFrame();
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 720);
  EXPECT_EQ(vp[3], 1280);
  // The slot stores floats and loadFrame cuts off the fraction: 1.9 becomes 1 and 719.9 becomes
  // 719, where rounding would give 2 and 720.
  GLState::frame[0] = 1.9f;
  GLState::frame[2] = 719.9f;
  GLState::loadFrame();
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], 1);
  EXPECT_EQ(vp[2], 719);
}

TEST_F(States, CurrentTextureOfSingleSampledTargets) {
  {
    LogCapture log;
    // With no current target the result is 0 and a logged message, not a crash.
    EXPECT_EQ(GLState::GetCurRttTex(), 0u);
    EXPECT_TRUE(log.Has("GetCurRttTex: failed!!!")) << log.text();
  }
  std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT("plain", 4, 4, 0, 0, false, GL_RGBA8);
  t->bind();
  EXPECT_EQ(GLState::GetCurRttTex(), t->tex);
  // A single-sampled target hands out its own texture, so the blit target is never created.
  EXPECT_EQ(g_context.m_rtts.count("rtt_msaa_blit"), 0u);
}

TEST_F(States, MultisampledTargetsResolveThroughTheBlitTarget) {
  std::shared_ptr<GLRenderTarget> ms = g_context.CheckAndCreateRTT("ms", 8, 4, 0, 4, false, GL_RGBA8);
  ASSERT_EQ(ms->samples, 4);
  ms->bind();
  glViewport(0, 0, 8, 4);
  ClearColor(1.f, 0.f, 0.f, 1.f);
  const uint32_t tex = GLState::GetCurRttTex();
  ASSERT_EQ(g_context.m_rtts.count("rtt_msaa_blit"), 1u);
  std::shared_ptr<GLRenderTarget> blit = g_context.m_rtts.at("rtt_msaa_blit");
  EXPECT_EQ(tex, blit->tex);
  EXPECT_NE(tex, 0u);
  EXPECT_EQ(blit->width, 8);
  EXPECT_EQ(blit->samples, 0);
  // The resolve needs separate read and draw framebuffers, so both bindings must return to the
  // multisampled target, or later drawing would land in the blit target.
  EXPECT_EQ(GLRenderTarget::CurRtt, ms.get());
  EXPECT_EQ(Int(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(ms->fbo));
  EXPECT_EQ(Int(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(ms->fbo));
  glBindFramebuffer(GL_FRAMEBUFFER, blit->fbo);
  EXPECT_TRUE(ColorNear(ReadPixel(7, 3), {255, 0, 0, 255}));

  // A larger multisampled target resizes the blit target.
  std::shared_ptr<GLRenderTarget> big = g_context.CheckAndCreateRTT("ms2", 16, 16, 0, 4, false, GL_RGBA8);
  // The resolve follows the current target, so the larger one must be bound first. The blit target
  // keeps its name and grows from 8 to 16.
  big->bind();
  GLState::GetCurRttTex();
  EXPECT_EQ(g_context.m_rtts.at("rtt_msaa_blit")->width, 16);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Shared by the compatibility and core fixtures. It returns void because ASSERT_EQ leaves the
// function with a plain return.
template <class Fixture>
void ExpectRestoresTheHostState(Fixture&) {
  TestFramebuffer host(2, 2);
  HostObjects objects;
  SetHostState(objects, host.fbo());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const HostState before = ReadHostState();
  if (HasUniformBuffers()) {
    EXPECT_NE(before.indexedUniformBuffers[5], 0);
    // Binding to an indexed uniform slot also changes the general binding. Two different buffers
    // therefore expose a restore that sets the general one first and then overwrites it.
    EXPECT_NE(before.uniformBuffer, before.indexedUniformBuffers[5]);
  }
  {
    GLAutoStatus status;
    const HostState inside = ReadHostState();
    // While the guard is alive, each vertex attribute entry reads 0, so the host's arrays can't
    // leak into drawing inside the block.
    for (size_t i = 0; i < inside.attributes.size(); ++i) EXPECT_EQ(inside.attributes[i], 0) << "attribute " << i;
    Scribble(objects);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const HostState after = ReadHostState();
  // Single fields come first so that a failure names the state that was lost; the comparison at
  // the end covers the whole struct.
  EXPECT_EQ(after.depthTest, before.depthTest);
  EXPECT_EQ(after.blend, before.blend);
  EXPECT_EQ(after.cullFace, before.cullFace);
  EXPECT_EQ(after.frontFace, GL_CW);
  EXPECT_EQ(after.framebuffer, static_cast<GLint>(host.fbo()));
  EXPECT_EQ(after.arrayBuffer, static_cast<GLint>(objects.buffers[0]));
  EXPECT_EQ(after.elementBuffer, static_cast<GLint>(objects.buffers[1]));
  EXPECT_EQ(after.vertexArray, before.vertexArray);
  EXPECT_EQ(after.uniformBuffer, before.uniformBuffer);
  EXPECT_EQ(after.indexedUniformBuffers, before.indexedUniformBuffers);
  EXPECT_EQ(after.srcRgb, GL_SRC_ALPHA);
  EXPECT_EQ(after.dstRgb, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(after.srcAlpha, GL_ONE);
  EXPECT_EQ(after.dstAlpha, GL_ZERO);
  EXPECT_EQ(after.depthFunc, GL_GEQUAL);
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_TRUE(after == before);
}

TEST_F(States, AutoStatusRestoresTheHostsState) { ExpectRestoresTheHostState(*this); }

TEST_F(States, AutoStatusReportsAndClearsAPendingError) {
  // An invalid capability leaves GL_INVALID_ENUM pending, which is 0x0500 or 1280 in the log. The
  // constructor reads it, so the host finds no error afterwards.
  glEnable(0xFFFF);
  LogCapture log;
  { GLAutoStatus status; }
  EXPECT_TRUE(log.Has("GLAutoStatus(),glerror:1280")) << log.text();
  EXPECT_TRUE(log.Has("GLAutoStatus bengin")) << log.text();
  EXPECT_TRUE(log.Has("~GLAutoStatus end")) << log.text();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

using CoreStates = RenderTargetFixture<GLCoreTest>;

TEST_F(CoreStates, AutoStatusRestoresTheHostsState) { ExpectRestoresTheHostState(*this); }

TEST_F(CoreStates, AHostWithoutAVertexArrayRaisesNoError) {
  // A core profile rejects vertex attribute calls while no vertex array is bound, so saving and
  // restoring must cope with binding 0 without raising an error.
  glBindVertexArray(0);
  LogCapture log;
  {
    GLAutoStatus status;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // Enabled on a temporary vertex array, since the attribute state belongs to that array and
    // goes away with it.
    glEnableVertexAttribArray(1);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
  }
  EXPECT_FALSE(log.Has("glerror")) << log.text();
  EXPECT_EQ(Int(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CoreStates, MultisampledTargetsResolveOnACoreProfile) {
  std::shared_ptr<GLRenderTarget> ms = g_context.CheckAndCreateRTT("ms", 4, 4, RTT_FLAG_DEPTH, 4, false, GL_RGBA8);
  ms->bind();
  glViewport(0, 0, 4, 4);
  ClearColor(0.f, 0.f, 1.f, 1.f);
  std::shared_ptr<GLRenderTarget> blit;
  const uint32_t tex = GLState::GetCurRttTex();
  blit = g_context.m_rtts.at("rtt_msaa_blit");
  EXPECT_EQ(tex, blit->tex);
  // Reading goes through the blit target, as the multisampled framebuffer can't be read directly.
  glBindFramebuffer(GL_FRAMEBUFFER, blit->fbo);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 255, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test
