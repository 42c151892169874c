/*
 * Drives glCreateTexture on a live GL context and judges it by the name it returns and the state
 * it leaves behind. Textures that were made are checked by reading their size, wrap modes, filters
 * or texels back from GL. Refused requests are checked through a zero result and the captured log,
 * from which LoggedName recovers the name that was tried. Several tests also require that the 2D
 * binding is back at 0 and that no GL error is pending.
 */
#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_texture_size.h"

#include <regex>
#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {
namespace {

using CreateTexture = RenderTargetFixture<GLTest>;

// Gives 0 when the line was not logged, which cannot be mistaken for a texture because GL never
// hands out 0 as a name.
GLuint LoggedName(const std::string& text) {
  std::smatch m;
  static const std::regex name("glCreateTexture : ([0-9]+)");
  return std::regex_search(text, m, name) ? static_cast<GLuint>(std::stoul(m[1])) : 0;
}

TEST_F(CreateTexture, EveryListedInternalFormatMakesATexture) {
  const GLenum formats[] = {GL_RED, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_ALPHA8, GL_RGB8, GL_RGBA8,
                            GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_R32F, GL_RG16F, GL_RG32F,
                            GL_RGBA32F, GL_RGB32F, GL_RGBA16F, GL_RGB16F, GL_DEPTH24_STENCIL8,
                            GL_R11F_G11F_B10F, GL_SRGB8, GL_SRGB8_ALPHA8};
  for (GLenum f : formats) {
    // Width differs from height and the S wrap from the T wrap, so a swapped pair of arguments
    // fails the checks below.
    const uint32_t tex = glCreateTexture(static_cast<int>(f), 5, 3, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE, nullptr);
    ASSERT_NE(tex, 0u) << f;
    EXPECT_EQ(TexLevelParameter(tex, GL_TEXTURE_WIDTH), 5) << f;
    EXPECT_EQ(TexLevelParameter(tex, GL_TEXTURE_HEIGHT), 3) << f;
    EXPECT_EQ(TexParameter(tex, GL_TEXTURE_WRAP_S), GL_REPEAT) << f;
    EXPECT_EQ(TexParameter(tex, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE) << f;
    EXPECT_EQ(Int(GL_TEXTURE_BINDING_2D), 0) << f;
    glDeleteTextures(1, &tex);
  }
  // Read once after the loop, so an error raised by one of the formats shows here without telling
  // which.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CreateTexture, MipmapFiltersMagnifyLinearly) {
  const uint32_t tex = glCreateTexture(GL_RGBA, 4, 4, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, GL_REPEAT, nullptr);
  EXPECT_EQ(TexParameter(tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  // GL accepts only GL_NEAREST or GL_LINEAR for magnification, so the mipmap filter cannot simply
  // be passed on.
  EXPECT_EQ(TexParameter(tex, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Starts at -1 so that the 0 expected below must have come from the query.
  GLint level1 = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(level1, 0);  // no chain is generated here
  glDeleteTextures(1, &tex);
}

TEST_F(CreateTexture, TightlyPackedRowsOfAnyWidthUpload) {
  // With an unpack alignment of 4, GL would start the second row at index 4 (value 5) instead of
  // index 3 (value 4) and read past the six bytes.
  const std::vector<uint8_t> red = {1, 2, 3, 4, 5, 6};  // 3 x 2, no row padding
  const uint32_t tex = glCreateTexture(GL_RED, 3, 2, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                                       const_cast<uint8_t*>(red.data()));
  ASSERT_NE(tex, 0u);
  std::vector<uint8_t> back(6, 0);
  // The default pack alignment of 4 would place the second row at byte 4 and write seven bytes
  // into a vector of six.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, tex);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, back.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(back, red);
  EXPECT_EQ(Int(GL_UNPACK_ALIGNMENT), 4);  // the caller's alignment stays
  glDeleteTextures(1, &tex);
}

TEST_F(CreateTexture, FailuresLeaveNoNameAllocated) {
  struct Case {
    int format, width;
    const char* line;
  };
  const Case cases[] = {
      {0x1904 /* GL_GREEN */, 4, "error!!!!!!!!!!"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(glCreateTexture(c.format, c.width, 4, GL_LINEAR, GL_REPEAT, GL_REPEAT, nullptr), 0u) << c.format;
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    const GLuint name = LoggedName(log.text());
    // Must hold first: glIsTexture(0) is false anyway, so the next check would prove nothing for a
    // name of 0.
    ASSERT_NE(name, 0u);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(Int(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(CreateTexture, SizesGLCannotHoldAreRefusedBeforeAnyName) {
  for (int width : {-1, 0, MaxTextureSize() + 1}) {
    LogCapture log;
    EXPECT_EQ(glCreateTexture(GL_RGBA8, width, 4, GL_LINEAR, GL_REPEAT, GL_REPEAT, nullptr), 0u) << width;
    EXPECT_TRUE(log.Has("glCreateTexture: size " + std::to_string(width) + "x4 refused")) << log.text();
    EXPECT_EQ(LoggedName(log.text()), 0u);  // no name was made
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace
}  // namespace kelo::test
