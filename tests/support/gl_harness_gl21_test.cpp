/*
 * Checks that the GL 2.1 test context reports its version and can compile, draw and read back with
 * GLSL 1.20.
 */
#include <GL/gl.h>

#include <string>

#include "support/gl_test.h"
#include "support/triangle.h"

namespace kelo::test {
namespace {

TEST_F(GL21Test, ContextReports21) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  // rfind from position 0 can match only at the start, so any vendor text after "2.1" is accepted.
  EXPECT_EQ(std::string(version).rfind("2.1", 0), 0u) << version;
}

TEST_F(GL21Test, ClearsAndDrawsWithGlsl120) {
  TestFramebuffer fb(16, 16);
  ASSERT_TRUE(fb.complete());
  fb.Bind();
  ClearColor(0.f, 0.f, 1.f, 1.f);
  ASSERT_EQ(DrawRedTriangle(TriangleShadersFor(120, false), false), "");
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(14, 14), {0, 0, 255, 255}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
