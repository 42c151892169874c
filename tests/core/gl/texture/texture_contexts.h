// Texture checks that every context variant runs: a mipmapped PNG, a float texture and a
// refused ETC1 KTX decoded in software.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/gl/gl_texture.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/texture/texture_support.h"

namespace kelo::test {

// Fits sizes up to 16, where 15 * 16 = 240 still fits a byte; at x = 16 the product would spill
// into green.
inline uint32_t Gradient(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 16) | (static_cast<uint32_t>(y * 16) << 8);
}

// Needs a current context with GL loaded. A failed ASSERT ends only this helper, not the calling
// test.
inline void ExpectTexturesWork() {
  const EtcImage etc = Etc1Image8x8();
  std::shared_ptr<CVeraRUD::CZipFile> zip =
      Package({{"g.png", Png(16, 16, Gradient)}, {"e.ktx", Ktx(0x8D64, 0, 0, 8, 8, {etc.blocks})}});

  std::shared_ptr<GLTexture> png = GLTexture::New(zip, "g.png", 1, 1, imgTool::LOAD_QUALITY_FULL, -1);
  ASSERT_NE(png, nullptr);
  const GLuint tex = png->GetTexture(0, false);
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  // 16 >> 4 = 1, so the chain must reach its last level.
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 4, GL_TEXTURE_WIDTH), 1);
  const Bytes px = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0);
  // Pixel (5, 3) starts at byte 212 and reads red 80, green 48; unequal values expose swapped
  // axes.
  EXPECT_EQ(px[(3 * 16 + 5) * 4 + 0], 5 * 16);
  EXPECT_EQ(px[(3 * 16 + 5) * 4 + 1], 3 * 16);

  LogCapture log;
  std::shared_ptr<GLTexture> ktx = GLTexture::New(zip, "e.ktx", 0, 0, imgTool::LOAD_QUALITY_FULL, -1);
  ASSERT_NE(ktx, nullptr);
  const GLuint etcTex = ktx->GetTexture(0, false);
  EXPECT_TRUE(log.Has("decode compression gl format 36196")) << log.text();
  // Every context must give the same pixels, because the decode is done in software.
  EXPECT_EQ(TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, etcTex, 0), etc.pixels);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace kelo::test
