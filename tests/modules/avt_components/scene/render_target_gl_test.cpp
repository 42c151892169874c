// The scene's render targets on the 3.3 compatibility and core contexts: made once per size,
// released through the deletion lists, incomplete framebuffers reported as the stored GL error,
// and the bindings they replace given back.
#include "modules/avt_components/scene/render_target.h"

#include <gtest/gtest.h>

#include <array>

#include "core/api/kelo_c_api.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::RenderTarget;

// Each test body is compiled and run once per context type in the list below. The fixture empties
// the deletion lists before a test starts, which is what lets the tests compare a list as a whole
// instead of searching it.
template <class Base>
class RenderTargets : public SceneGLFixture<Base> {};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(RenderTargets, Contexts);

// Calls create three times on one target: a first size, the same size again, then another. The
// names saved after the first call tell a kept framebuffer from a rebuilt one.
TYPED_TEST(RenderTargets, OneSizeMakesOneFramebufferAndAnotherSizeRebuildsIt) {
  RenderTarget target;
  EXPECT_TRUE(target.NeedReCreate(0, 0));  // no framebuffer yet
  target.create(64, 32);
  const uint32_t fbo = target.m_fbo, texture = target.m_texture;
  ASSERT_NE(fbo, 0u);
  ASSERT_TRUE(glIsTexture(texture));
  EXPECT_TRUE(target.m_created);
  EXPECT_EQ(TexLevelParameter(texture, GL_TEXTURE_WIDTH), 64);
  EXPECT_EQ(TexLevelParameter(texture, GL_TEXTURE_HEIGHT), 32);
  EXPECT_EQ(TexParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(TexParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(TexParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(TexParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  // Capturing starts after the first create, so that call's own log line cannot be mistaken for
  // one from the repeated size.
  LogCapture log;
  target.create(64, 32);
  EXPECT_EQ(target.m_fbo, fbo);
  EXPECT_EQ(target.m_texture, texture);
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_fbo.empty());
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_texture_obj.empty());
  EXPECT_FALSE(log.Has("RenderTarget::create")) << log.text();

  // Just the width differs (64 to 32, height still 32), so one changed dimension is enough for a
  // rebuild.
  target.create(32, 32);
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_fbo, fbo));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_texture_obj, texture));
  // The old names are still GL objects until the end of the frame.
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_NE(target.m_fbo, 0u);
  EXPECT_EQ(target.m_width, 32);
  EXPECT_EQ(TexLevelParameter(target.m_texture, GL_TEXTURE_WIDTH), 32);
  EXPECT_TRUE(log.Has("RenderTarget::create: w = 32, h = 32")) << log.text();
  target.release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Covers release on a target that was never created, a doubled release, and a create after it.
TYPED_TEST(RenderTargets, ReleaseQueuesTheNamesOnceAndKeepsTheSize) {
  RenderTarget never;
  LogCapture log;
  never.release();
  EXPECT_FALSE(log.Has("release: called")) << log.text();
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_fbo.empty());

  RenderTarget target;
  target.create(16, 8);
  const uint32_t fbo = target.m_fbo, texture = target.m_texture;
  target.release();
  // The second call must find the names already zeroed. Queuing them again would leave two entries
  // in each list, and the comparisons with one-element vectors would fail.
  target.release();
  EXPECT_EQ(KeloContext::g_gl_pending_discard_fbo, std::vector<uint32_t>{fbo});
  EXPECT_EQ(KeloContext::g_gl_pending_discard_texture_obj, std::vector<uint32_t>{texture});
  EXPECT_TRUE(log.Has("release: called")) << log.text();
  EXPECT_EQ(target.m_fbo, 0u);
  EXPECT_EQ(target.m_texture, 0u);
  EXPECT_FALSE(target.m_created);
  // Since the size survives, a matching size alone cannot mean that the target is usable; the
  // framebuffer name has to be looked at too.
  EXPECT_EQ(target.m_width, 16);
  EXPECT_EQ(target.m_height, 8);

  // Same size, but no framebuffer: built again.
  target.create(16, 8);
  EXPECT_NE(target.m_fbo, 0u);
  EXPECT_TRUE(target.m_created);
  target.release();
}

// A zero size is the way to get an incomplete framebuffer here. With no error stored, 0 becomes
// 0x506; with 0x502 stored, the earlier error stays.
TYPED_TEST(RenderTargets, IncompleteFramebufferIsLoggedAndStoredUnlessAnErrorIsThere) {
  struct Case {
    int stored_before;
    int stored_after;
  };
  for (const Case c : {Case{0, 0x506}, Case{0x502, 0x502}}) {
    SCOPED_TRACE(c.stored_before);
    g_context.m_gl_error = c.stored_before;
    RenderTarget target;
    LogCapture log;
    target.create(0, 0);
    EXPECT_TRUE(log.Has("RenderTarget::create Framebuffer is not complete!")) << log.text();
    EXPECT_EQ(vkCheckGLError(), c.stored_after);
    // Refused before GL saw the size: nothing else is left in GL's error queue.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The target counts as created even when incomplete, and it holds a framebuffer name, so it
    // still has to be released.
    EXPECT_TRUE(target.m_created);
    EXPECT_NE(target.m_fbo, 0u);
    target.release();
  }
}

// Create must leave the caller's bindings as they were, while bind replaces them and remembers the
// old ones in the target.
TYPED_TEST(RenderTargets, CreateAndBindGiveBackWhatTheyFound) {
  TestFramebuffer host(4, 4);
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  host.Bind();
  // Four different numbers, so that a swapped or dropped component shows in the saved viewport.
  glViewport(1, 2, 3, 4);

  RenderTarget target;
  target.create(8, 8);
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(host.fbo()));
  EXPECT_EQ(Int(GL_RENDERBUFFER_BINDING), static_cast<GLint>(renderbuffer));
  // Create stores the framebuffer it found as well, before bind has been called at all.
  EXPECT_EQ(target.m_prev_framebuffer, static_cast<int32_t>(host.fbo()));

  target.bind();
  EXPECT_EQ(BoundFramebuffer(), static_cast<int>(target.m_fbo));
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{0, 0, 8, 8}));
  EXPECT_EQ(target.m_prev_viewport, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(target.m_prev_framebuffer, static_cast<int32_t>(host.fbo()));

  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &renderbuffer);
  target.release();
}

}  // namespace
}  // namespace kelo::test
