/*
 * Checks the test harness itself on the 3.3 compatibility and core contexts: version, profile,
 * clearing, drawing and pixel reading. Both drawing tests share ClearDrawAndCheck and differ only
 * in the profile they pass.
 */
#include <GL/gl.h>

#include <cstring>
#include <string>

#include "support/gl_test.h"
#include "support/triangle.h"

namespace kelo::test {
namespace {

// Clears to blue, draws a red triangle over the lower-left half, and reads both halves back.
void ClearDrawAndCheck(int glsl_version, bool core) {
  TestFramebuffer fb(16, 16);
  ASSERT_TRUE(fb.complete());
  fb.Bind();
  ClearColor(0.f, 0.f, 1.f, 1.f);
  EXPECT_TRUE(ColorNear(ReadPixel(15, 15), {0, 0, 255, 255}));
  std::string log = DrawRedTriangle(TriangleShadersFor(glsl_version, core), core);
  // DrawRedTriangle hands back an empty text on success; otherwise the text shows up in the
  // failure message.
  ASSERT_EQ(log, "");
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(14, 14), {0, 0, 255, 255}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(GLTest, CompatibilityContextIsAtLeast33) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  // Compared as text: "4.5" wins on its first character, and "3.3 (Compatibility Profile)" passes
  // as the longer string.
  EXPECT_GE(std::string(version), "3.3") << version;
}

TEST_F(GLTest, ClearsAndDrawsWithGlsl330) { ClearDrawAndCheck(330, false); }

TEST_F(GLTest, ReadPixelsReturnsBottomRowFirst) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  ClearColor(0.f, 1.f, 0.f, 1.f);
  auto pixels = ReadPixels(0, 0, 4, 4);
  ASSERT_EQ(pixels.size(), 64u);
  // Byte 60 starts the pixel at (3, 3), the last of the sixteen: (3 * 4 + 3) * 4.
  EXPECT_TRUE(ColorNear({pixels[60], pixels[61], pixels[62], pixels[63]}, {0, 255, 0, 255}));
}

TEST_F(GLCoreTest, CoreContextHasCoreProfile) {
  GLint mask = 0;
  glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &mask);
  EXPECT_TRUE(mask & 0x1 /* core */);
}

TEST_F(GLCoreTest, ClearsAndDrawsWithGlsl330Core) { ClearDrawAndCheck(330, true); }

}  // namespace
}  // namespace kelo::test
