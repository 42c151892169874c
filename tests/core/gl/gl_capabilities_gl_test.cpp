/*
 * Checks which global flags the capability probe sets on a compatibility and on a core context,
 * and how forcing GL 2 changes them. The probe runs only once per reset, so each test first builds
 * a Probe, which resets the flags and loads GL, and then calls initialGLExtentions.
 */
#include "core/gl/gl_capabilities.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_loader.h"
#include "core/api/kelo_c_api.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

class Probe {
 public:
  Probe() {
    ResetGLFlags();
    EXPECT_TRUE(InitOpenGL());
  }
};

TEST_F(GLTest, CompatibilityContextTakesTheGL3Path) {
  Probe probe;
  LogCapture log;
  initialGLExtentions();
  EXPECT_TRUE(log.Has("initialGLExtentions: Use GL 3")) << log.text();
  EXPECT_TRUE(IS_GL_EXTENSION_INIT);
  EXPECT_TRUE(IS_OPENGL_3);
  EXPECT_FALSE(UNUSE_UNIFORM_BUFFER);
  EXPECT_FALSE(IS_CORE_PROFILE);
  EXPECT_TRUE(IS_SUPPORT_PBO);  // llvmpipe lists GL_ARB_pixel_buffer_object
  EXPECT_TRUE(IS_SUPPORT_ARB_SHADER_TEXTURE_LOD);
  EXPECT_FALSE(IS_SUPPORT_EXT_SHADER_TEXTURE_LOD);
  // A second probe returns at once.
  log.Clear();
  initialGLExtentions();
  EXPECT_EQ(log.text(), "");
}

TEST_F(GLTest, ForceUseGL2BeforeTheProbe) {
  Probe probe;
  LogCapture log;
  // Passing 0 also returns 1 but leaves the flag as it was.
  EXPECT_EQ(vkSetForceUseGL2(0), 1);
  EXPECT_FALSE(FORCE_USE_GL2);
  EXPECT_EQ(vkSetForceUseGL2(1), 1);
  EXPECT_TRUE(log.Has("vkSetForceUseGL2: 1"));
  initialGLExtentions();
  EXPECT_TRUE(log.Has("initialGLExtentions: Force Use GL 2")) << log.text();
  EXPECT_FALSE(IS_OPENGL_3);
  EXPECT_TRUE(UNUSE_UNIFORM_BUFFER);
  vkSetForceUseGL2(0);  // cannot be undone
  EXPECT_TRUE(FORCE_USE_GL2);
}

TEST_F(GLTest, ForceUseGL2AfterTheProbeTakesEffectAtOnce) {
  Probe probe;
  initialGLExtentions();
  ASSERT_TRUE(IS_OPENGL_3);
  // No second probe follows: the call itself has to switch the flags that the first one set.
  vkSetForceUseGL2(1);
  EXPECT_FALSE(IS_OPENGL_3);
  EXPECT_TRUE(UNUSE_UNIFORM_BUFFER);
}

TEST_F(GLCoreTest, CoreProfileHasNoExtensionStringAndLeavesNoError) {
  Probe probe;
  initialGLExtentions();
  EXPECT_TRUE(IS_OPENGL_3);
  EXPECT_FALSE(UNUSE_UNIFORM_BUFFER);
  EXPECT_TRUE(IS_CORE_PROFILE);
  EXPECT_FALSE(IS_SUPPORT_EXT_SHADER_TEXTURE_LOD);
  EXPECT_FALSE(IS_SUPPORT_ARB_SHADER_TEXTURE_LOD);
  EXPECT_FALSE(IS_SUPPORT_PBO);
  // Asking a core context for the single extension string raises GL_INVALID_ENUM, so the probe
  // must not leave such an error pending.
  EXPECT_EQ(glGetError(), 0u);
}

}  // namespace
}  // namespace kelo::test
