/*
 * Checks that loading the GL entry points fails without a context, succeeds once there is one and
 * does nothing more on a repeat call, and that looking up an unknown name gives null and a log
 * line. The order inside the first test matters, since a completed load lasts for the rest of the
 * process.
 */
#include "core/gl/gl_loader.h"

#include <gtest/gtest.h>

#include "core/gl/gl_api.h"
#include "support/egl_context.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// One process, so the load state starts fresh: fails without a context, then loads.
TEST(GLLoader, FailsWithoutContextThenLoadsOnce) {
  {
    LogCapture log;
    EXPECT_FALSE(InitOpenGL());
    EXPECT_FALSE(IsGLSupported());
    EXPECT_TRUE(log.Has("GL load fail")) << log.text();
  }
  EglContext egl;
  ASSERT_TRUE(egl.Create(GLVariant::Compat33)) << egl.error();
  {
    LogCapture log;
    EXPECT_TRUE(InitOpenGL());
    EXPECT_TRUE(IsGLSupported());
    EXPECT_TRUE(log.Has("GL Version major:4 minor:5") || log.Has("GL Version major:3")) << log.text();
  }
  EXPECT_GE(GLVersion.major, 3);
  EXPECT_NE(glad_glGetIntegerv, nullptr);
  EXPECT_NE(glad_glGenVertexArrays, nullptr);
  EXPECT_NE(glad_glClearDepth, nullptr);
  {
    LogCapture log;
    EXPECT_TRUE(InitOpenGL());
    // A real load logs the GL version, so an empty log shows that the second call loaded nothing.
    EXPECT_EQ(log.text(), "");
  }
}

TEST(GLLoader, MissingNameIsNullAndLogged) {
  LogCapture log;
  EXPECT_EQ(get_gl_proc_addr("kelo_no_such_entry_point"), nullptr);
  EXPECT_TRUE(log.Has("GLLoader:kelo_no_such_entry_point is missing")) << log.text();
  EXPECT_EQ(get_gl_proc_addr_by_lib("glGetString"), nullptr);
  EXPECT_NE(get_gl_proc_addr_by_api("glGetString"), nullptr);
}

}  // namespace
}  // namespace kelo::test
