// The row-pair packing of 4:2:0 output checked against the two-draw packing (luma rows, then
// chroma rows) over orientations, host strides and the sizes it falls back on; shared by the
// tests of each GL context.
#pragma once

#include <gtest/gtest.h>

#include "core/frame/yuv420.h"
#include "core/gl/gl_pass_counter.h"
#include "tests/core/frame/frame_io_support.h"

namespace kelo::test {

inline GLuint PatternTexture(int w, int h) {
  const Image img = PatternImage(w, h, uint32_t(w * 7 + h));
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

// The two-draw packing of texture, read back as one block of luma then chroma rows.
inline std::vector<uint8_t> TwoDrawPacking(GLuint tex, int w, int h, int mode) {
  g_context.RenderTo420(tex, w, h, mode);
  const Packed420 p(w, h);
  std::vector<uint8_t> packed = ReadPixels(0, 0, p.w4, p.rows);
  std::vector<uint8_t> out;
  for (int r = 0; r < h; ++r) out.insert(out.end(), &packed[size_t(r) * p.aligned], &packed[size_t(r) * p.aligned] + w);
  for (int r = 0; r < p.h2; ++r) {
    const uint8_t* row = &packed[size_t(h + r) * p.aligned];
    out.insert(out.end(), row, row + p.chroma_row);
  }
  return out;
}

// The packing of every case against the two-draw packing; reset clears the frame settings.
inline void ExpectRowPairsMatchTwoDrawPacking(void (*reset)()) {
  struct Case {
    int w, h, turn, y_pad, uv_pad;
    bool row_pairs;       // NV21 and NV12
    bool planar_pairs;    // I420, either plane first
  };
  // turn -1: no output matrix; 1 a quarter turn (the texture is h x w); 4 a flip.
  const Case cases[] = {
      {8, 6, -1, 0, 0, true, true},      {64, 48, -1, 0, 0, true, true},  {64, 48, 1, 0, 0, true, true},
      {64, 48, 4, 0, 0, true, true},     {640, 480, 3, 0, 0, true, true}, {64, 48, -1, 6, 4, true, false},
      {64, 48, 1, 2, 12, true, false},   {12, 6, -1, 0, 0, true, false},
      // odd luma stride, chroma stride not whole texels, width not divisible by 4, odd height
      {64, 48, -1, 1, 0, false, false},  {64, 48, -1, 0, 2, false, false}, {66, 48, -1, 0, 0, false, false},
      {64, 47, -1, 0, 0, false, false},
  };
  for (int mode : {0, 1, 2, 3})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " mode " << mode << " turn " << c.turn << " pads "
                                        << c.y_pad << "," << c.uv_pad);
      reset();
      if (c.turn >= 0) vkSetOutputMatrix(static_cast<TRANSFORM_MATRIX>(c.turn));
      const bool turned = c.turn == 1 || c.turn == 3;
      const GLuint tex = PatternTexture(turned ? c.h : c.w, turned ? c.w : c.h);
      const std::vector<uint8_t> expected = TwoDrawPacking(tex, c.w, c.h, mode);

      const int cr = (c.w + 1) & ~1, ch = (c.h + 1) / 2;
      const int y_stride = c.w + c.y_pad, uv_stride = cr + c.uv_pad;
      std::vector<uint8_t> y(size_t(y_stride) * c.h, 0xCC), uv(size_t(uv_stride) * ch, 0xCC);
      FramePassCounts() = PassCounts{};
      ASSERT_TRUE(RenderTo420AndReadBack(tex, c.w, c.h, mode, y.data(), y_stride, uv.data(), uv_stride));
      // Which packing ran shows in the pixels it shaded.
      const Packed420 p(c.w, c.h);
      const uint64_t pairs = uint64_t(p.w4) * (c.h / 2);
      const bool fits = mode < 2 ? c.row_pairs : c.planar_pairs;
      EXPECT_EQ(FramePassCounts().quad_pixels,
                !fits ? uint64_t(p.w4) * p.rows : mode < 2 ? pairs : pairs + pairs / 2);
      std::vector<uint8_t> got;
      for (int r = 0; r < c.h; ++r) got.insert(got.end(), &y[size_t(r) * y_stride], &y[size_t(r) * y_stride] + c.w);
      for (int r = 0; r < ch; ++r) got.insert(got.end(), &uv[size_t(r) * uv_stride], &uv[size_t(r) * uv_stride] + cr);
      EXPECT_EQ(got, expected);
      for (int r = 0; r < c.h; ++r)
        for (int x = c.w; x < y_stride; ++x) ASSERT_EQ(y[size_t(r) * y_stride + x], 0xCC) << "luma row " << r;
      for (int r = 0; r < ch; ++r)
        for (int x = cr; x < uv_stride; ++x) ASSERT_EQ(uv[size_t(r) * uv_stride + x], 0xCC) << "chroma row " << r;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      glDeleteTextures(1, &tex);
    }
}


}  // namespace kelo::test
