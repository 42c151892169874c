/*
 * Checks that the capability probe, run after the flags are reset and GL is loaded, takes the GL 2
 * path on a 2.1 context: uniform buffers go unused, while pixel buffers and shader texture LOD
 * stay available.
 */
#include "core/gl/gl_capabilities.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_loader.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

TEST_F(GL21Test, GL21ContextTakesTheGL2Path) {
  ResetGLFlags();
  ASSERT_TRUE(InitOpenGL());
  EXPECT_EQ(GLVersion.major, 2);
  EXPECT_EQ(GLVersion.minor, 1);
  LogCapture log;
  initialGLExtentions();
  EXPECT_TRUE(log.Has("initialGLExtentions: glversion max = 2, min = 1")) << log.text();
  EXPECT_TRUE(log.Has("initialGLExtentions: Use GL 2"));
  EXPECT_FALSE(IS_OPENGL_3);
  EXPECT_TRUE(UNUSE_UNIFORM_BUFFER);
  EXPECT_FALSE(IS_CORE_PROFILE);
  EXPECT_TRUE(IS_SUPPORT_PBO);
  EXPECT_TRUE(IS_SUPPORT_ARB_SHADER_TEXTURE_LOD);
}

}  // namespace
}  // namespace kelo::test
