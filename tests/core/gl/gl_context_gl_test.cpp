/*
 * Checks the inner GL context that the library creates beside the host's: the two share objects,
 * the inner one becomes current on request, and the host's comes back afterwards. The inner
 * context lives in the global g_context, which the tests reach both through the C calls and
 * directly. The fixture destroys it after each test, while the host's context still exists.
 */
#include "core/glcontext/gl_context.h"

#include <EGL/egl.h>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_glcontext_api.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

class InnerContext : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
  }
  void TearDown() override {
    g_context.destroyInnerGLContext();
    GLTest::TearDown();
  }
};

TEST_F(InnerContext, SharesObjectsAndGivesTheHostItsContextBack) {
  EGLContext host = egl().context();
  void* inner = vkInitGLContext(host);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, host);
  EXPECT_EQ(vkGetCurrentGLContext(), host);
  EXPECT_EQ(g_context.getInnerGLContext(), inner);

  GLuint hostBuffer = 0;
  glGenBuffers(1, &hostBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, hostBuffer);
  glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
  // Changes to a shared object are sure to be seen from another context only once they have
  // completed, so each side finishes before the switch.
  glFinish();

  ASSERT_TRUE(vkMakeGLContextCurrent());
  EXPECT_EQ(vkGetCurrentGLContext(), inner);
  // The inner context is current without a surface of its own.
  EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), EGL_NO_SURFACE);
  EXPECT_TRUE(glIsBuffer(hostBuffer));
  GLuint tex = SolidTexture(1, 2, 3, 4);
  glFinish();

  g_context.makeLast();
  EXPECT_EQ(vkGetCurrentGLContext(), host);
  EXPECT_EQ(eglGetCurrentDisplay(), egl().display());
  EXPECT_TRUE(glIsTexture(tex));
  glDeleteTextures(1, &tex);
  glDeleteBuffers(1, &hostBuffer);
}

TEST_F(InnerContext, DestroyingTheCurrentInnerContextRestoresTheHost) {
  ASSERT_NE(vkInitGLContext(egl().context()), nullptr);
  ASSERT_TRUE(vkMakeGLContextCurrent());
  EXPECT_TRUE(vkDestroyGLContext());
  EXPECT_EQ(vkGetCurrentGLContext(), egl().context());
  EXPECT_EQ(g_context.getInnerGLContext(), nullptr);
}

TEST_F(InnerContext, WithoutOneNothingHappens) {
  LogCapture log;
  EXPECT_FALSE(vkMakeGLContextCurrent());
  EXPECT_TRUE(log.Has("inner gl context not init yet."));
  EXPECT_FALSE(vkDestroyGLContext());
  EXPECT_FALSE(destroyContext(nullptr));
  ASSERT_NE(vkInitGLContext(egl().context()), nullptr);
  // The inner context was never made current here, so destroying it must leave the host's in
  // place, as the last check confirms.
  EXPECT_TRUE(vkDestroyGLContext());
  EXPECT_FALSE(vkDestroyGLContext());
  EXPECT_EQ(vkGetCurrentGLContext(), egl().context());
}

TEST_F(InnerContext, WithNoContextCurrentTheNewOneStaysCurrent) {
  // With nothing current and no host passed in, there is no context to go back to, neither after
  // the creation nor after the destruction.
  ASSERT_TRUE(eglMakeCurrent(egl().display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  EXPECT_EQ(vkGetCurrentGLContext(), nullptr);
  void* inner = vkInitGLContext(nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(vkGetCurrentGLContext(), inner);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  // A generated name counts as a buffer only once it has been bound, so glIsBuffer needs this
  // first.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  EXPECT_TRUE(glIsBuffer(buffer));
  glDeleteBuffers(1, &buffer);
  EXPECT_TRUE(vkDestroyGLContext());
  EXPECT_EQ(vkGetCurrentGLContext(), nullptr);
  // The destruction left no context current, so the test's own is put back before the teardown.
  ASSERT_TRUE(egl().MakeCurrent());
}

// A second init replaces the first context.
TEST_F(InnerContext, InitAgainReplacesTheContext) {
  void* first = vkInitGLContext(egl().context());
  void* second = vkInitGLContext(egl().context());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(g_context.getInnerGLContext(), second);
  EXPECT_EQ(vkGetCurrentGLContext(), egl().context());
}

}  // namespace
}  // namespace kelo::test
