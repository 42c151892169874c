/*
 * Checks the GL debugging helpers: reading a texture back into memory, probing vertex texture
 * fetch and naming error codes. The first two need a current context and LoadGL before the first
 * GL call, while the name table runs without either. The read-back check is shared by two fixtures
 * so that it also covers a core profile.
 */
#include "core/gl/gl_diagnostics.h"

#include "core/gl/gl_api.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// A texture whose bottom half is red and top half green, rows bottom first.
GLuint HalfAndHalf(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = y < h / 2 ? 255 : 0;
      p[1] = y < h / 2 ? 0 : 255;
      p[2] = 0;
      p[3] = 255;
    }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would be
  // incomplete and would not sample as red and green.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // The caller owns the texture and has to delete it.
  return tex;
}

void CheckReadTex() {
  LoadGL();
  const int w = 4, h = 4;
  GLuint tex = HalfAndHalf(w, h);
  std::vector<uint8_t> out(w * h * 4, 0);
  readTex(out.data(), w, h, static_cast<int32_t>(tex));
  EXPECT_TRUE(ColorNear({out[0], out[1], out[2], out[3]}, {255, 0, 0, 255}));
  // The last row in memory is the top one: it starts at byte 3 * 4 * 4 = 48 and must be green.
  const size_t top = (static_cast<size_t>(h - 1) * w) * 4;
  EXPECT_TRUE(ColorNear({out[top], out[top + 1], out[top + 2], out[top + 3]}, {0, 255, 0, 255}));
  readTex(nullptr, w, h, static_cast<int32_t>(tex));  // refused, no crash
  glDeleteTextures(1, &tex);
}

TEST_F(GLTest, ReadTexKeepsGLRowOrder) { CheckReadTex(); }
TEST_F(GLCoreTest, ReadTexOnACoreProfile) { CheckReadTex(); }

TEST_F(GLTest, VertexTextureFetchIsProbedOnce) {
  LoadGL();
  EXPECT_EQ(TestVTFHelper(), 1);
  LogCapture log;
  // The capture begins after the first probe, so the logged line has to come from this second
  // call.
  EXPECT_EQ(TestVTFHelper(), 1);
  EXPECT_TRUE(log.Has("VTF tested:1"));
}

TEST(GLErrorNames, Table) {
  struct Case {
    int32_t code;
    const char* name;
  };
  // 1287 is 0x0507, one past the last named code; unknown codes are printed as signed decimals.
  const Case cases[] = {{0, "GL_NO_ERROR"},
                        {0x0500, "GL_INVALID_ENUM"},
                        {0x0501, "GL_INVALID_VALUE"},
                        {0x0502, "GL_INVALID_OPERATION"},
                        {0x0503, "GL_STACK_OVERFLOW"},
                        {0x0504, "GL_STACK_UNDERFLOW"},
                        {0x0505, "GL_OUT_OF_MEMORY"},
                        {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
                        {1287, "error code :1287"},
                        {-1, "error code :-1"}};
  for (const Case& c : cases) EXPECT_EQ(gluGetErrorString(c.code), c.name);
}

}  // namespace
}  // namespace kelo::test
