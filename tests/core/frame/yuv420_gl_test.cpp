// 4:2:0 frames in and out: the packed layout, the fast and row-copy paths, strides and odd sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/frame/yuv420.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Yuv420 = FrameIOFixture<GLTest>;

// Host planes with strides of their own; chroma rows hold (w + 1) rounded down to even bytes.
struct Planes {
  std::vector<uint8_t> y, uv;
  int y_stride, uv_stride;
  Planes(const Yuv& yuv, int y_pad, int uv_pad) : y_stride(yuv.w + y_pad), uv_stride(((yuv.w + 1) & ~1) + uv_pad) {
    const int cr = (yuv.w + 1) & ~1;
    // The fill byte marks whatever the copies below do not write, so padding can later be told
    // from image bytes. With w = 641 and y_pad = 7 a luma row takes 648 bytes, the last 7 of them
    // 0xCC.
    y.assign(static_cast<size_t>(y_stride) * yuv.h, 0xCC);
    uv.assign(static_cast<size_t>(uv_stride) * yuv.ch(), 0xCC);
    for (int r = 0; r < yuv.h; ++r) std::memcpy(&y[static_cast<size_t>(r) * y_stride], &yuv.bytes[static_cast<size_t>(r) * yuv.w], yuv.w);
    for (int r = 0; r < yuv.ch(); ++r)
      std::memcpy(&uv[static_cast<size_t>(r) * uv_stride], &yuv.bytes[yuv.luma() + static_cast<size_t>(r) * cr], cr);
  }
  // Copies only the image part of each row, luma first and then chroma, which gives the tight
  // layout of Yuv::bytes for comparing. w and h must be the size the planes were built with; h =
  // 481 gives 241 chroma rows.
  std::vector<uint8_t> Contiguous(int w, int h) const {
    const int cr = (w + 1) & ~1;
    std::vector<uint8_t> out;
    for (int r = 0; r < h; ++r) out.insert(out.end(), &y[static_cast<size_t>(r) * y_stride], &y[static_cast<size_t>(r) * y_stride] + w);
    for (int r = 0; r < (h + 1) / 2; ++r)
      out.insert(out.end(), &uv[static_cast<size_t>(r) * uv_stride], &uv[static_cast<size_t>(r) * uv_stride] + cr);
    return out;
  }
};

// In through RenderFrom420, out through RenderTo420AndReadBack with the same kind and strides.
TEST_F(Yuv420, RoundTripsWithinTwoForEverySizeKindAndStride) {
  struct Case {
    int w, h, kind, y_pad, uv_pad;
  };
  // Width 641 needs chroma rows of 642 bytes, and height 481 ends in a chroma row that covers a
  // single luma row. The last three cases add padding; 642 + 3 gives an odd chroma stride of 645.
  const Case cases[] = {{640, 480, 0, 0, 0}, {641, 480, 0, 0, 0}, {642, 481, 0, 0, 0}, {640, 480, 1, 0, 0},
                        {641, 480, 1, 0, 0}, {642, 481, 1, 0, 0}, {640, 480, 2, 0, 0}, {641, 480, 2, 0, 0},
                        {642, 481, 2, 0, 0}, {640, 480, 0, 64, 32}, {641, 480, 1, 7, 3}, {642, 481, 0, 2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " kind " << c.kind << " pads " << c.y_pad << "," << c.uv_pad);
    vkSetOutputImageSize(c.w, c.h);
    const Yuv yuv = PatternYuv(c.w, c.h, c.kind, uint32_t(c.w + c.kind));
    Planes in(yuv, c.y_pad, c.uv_pad);
    const uint32_t rgba = RenderFrom420(in.y.data(), in.y_stride, c.w, c.h, in.uv.data(), in.uv_stride, c.kind);
    ASSERT_NE(rgba, 0u);
    // Checking the decoded image before it is packed again tells an error on the way in from one
    // on the way out.
    EXPECT_TRUE(BytesNear(ReadTexture(rgba, c.w, c.h), DecodeYuv(yuv).px, 2));
    Planes out(MakeYuv(c.w, c.h, c.kind), c.y_pad, c.uv_pad);
    ASSERT_TRUE(RenderTo420AndReadBack(rgba, c.w, c.h, c.kind, out.y.data(), out.y_stride, out.uv.data(), out.uv_stride));
    EXPECT_TRUE(BytesNear(out.Contiguous(c.w, c.h), yuv.bytes, 2));
    // Row padding of the host's buffers is left as the host filled it.
    if (c.y_pad > 0) {
      // Index w is the first padding byte of row 0. Without padding it would be the first pixel of
      // row 1, hence the condition.
      EXPECT_EQ(out.y[static_cast<size_t>(c.w)], 0xCC);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(Yuv420, PackedTextureSizeAndFastPath) {
  struct Case {
    int w, h;
    bool split;  // chroma not directly behind the luma plane
    // Expected size in RGBA texels: w4 is the luma row rounded up to 4 bytes, divided by 4, and
    // rows is h plus the chroma rows. For 642x481 that is 644 / 4 = 161 and 481 + 241 = 722.
    int w4, rows;
    // Whether the planes are expected to be gathered in g_context.m_yuv_upload first.
    bool staged;
  };
  // Only the first case has both whole-texel rows and chroma right behind luma, so it leaves the
  // staging buffer empty. The second ends each row 2 bytes short of a texel, the third keeps its
  // chroma in another allocation.
  const Case cases[] = {{640, 480, false, 160, 720, false}, {642, 481, false, 161, 722, true}, {640, 480, true, 160, 720, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << (c.split ? " split" : ""));
    // The size of this buffer is what shows the path taken, so bytes staged by an earlier case
    // must be gone before the render.
    g_context.m_yuv_upload.clear();
    g_context.m_yuv_upload.shrink_to_fit();
    vkSetOutputImageSize(c.w, c.h);
    Yuv yuv = PatternYuv(c.w, c.h, 0);
    std::vector<uint8_t> chroma(yuv.bytes.begin() + static_cast<long>(yuv.luma()), yuv.bytes.end());
    uint8_t* uv = c.split ? chroma.data() : yuv.bytes.data() + yuv.luma();
    const int cr = (c.w + 1) & ~1;
    ASSERT_NE(RenderFrom420(yuv.bytes.data(), c.w, c.w, c.h, uv, cr, 0), 0u);
    std::shared_ptr<GLRenderTarget> packed = g_context.QueryRtt("g_rtt_nv21");
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->width, c.w4);
    EXPECT_EQ(packed->height, c.rows);
    // A staged 642x481 frame takes 644 * 722 = 464968 bytes, row fill included.
    EXPECT_EQ(g_context.m_yuv_upload.size(), c.staged ? size_t(((c.w + 3) & ~3) * c.rows) : 0u);
    // The packed rows hold the host's bytes unchanged.
    const std::vector<uint8_t> texels = ReadTexture(packed->getTex(), c.w4, c.rows);
    // The last luma row and the first chroma row lie on either side of the plane boundary, so a
    // wrong offset shows here. A texture row is 4 * w4 bytes, but only the host's w bytes are
    // compared, not the fill.
    EXPECT_EQ(0, std::memcmp(&texels[static_cast<size_t>(c.h - 1) * 4 * c.w4], &yuv.bytes[static_cast<size_t>(c.h - 1) * c.w], c.w));
    EXPECT_EQ(0, std::memcmp(&texels[static_cast<size_t>(c.h) * 4 * c.w4], uv, cr));
  }
}

TEST_F(Yuv420, I420ChromaBlockIsUThenVAsOneStream) {
  vkSetOutputImageSize(4, 4);
  Yuv yuv = PatternYuv(4, 4, 2);
  ASSERT_NE(RenderFrom420(yuv.bytes.data(), 4, 4, 4, yuv.bytes.data() + 16, 4, 2), 0u);
  std::shared_ptr<GLRenderTarget> packed = g_context.QueryRtt("g_rtt_nv21");
  // A 4x4 frame packs into one texel by 4 + 2 rows, 24 bytes. Bytes 16 to 19 are the whole U plane
  // and 20 to 23 the whole V plane, so one texture row holds two chroma rows of 2 bytes.
  const std::vector<uint8_t> texels = ReadTexture(packed->getTex(), 1, 6);
  // Rows 4 and 5: U (2 x 2) then V (2 x 2).
  EXPECT_EQ(std::vector<uint8_t>(texels.begin() + 16, texels.end()), std::vector<uint8_t>(yuv.bytes.begin() + 16, yuv.bytes.end()));
  EXPECT_EQ(texels[16], yuv.U(0, 0));
  EXPECT_EQ(texels[20], yuv.V(0, 0));
}

TEST_F(Yuv420, BadPlanesAreRefused) {
  LogCapture log;
  vkSetOutputImageSize(8, 6);
  std::vector<uint8_t> y(8 * 6 + 8 * 3, 100);
  struct Case {
    uint8_t* y;
    int y_stride, w, h;
    uint8_t* uv;
    int uv_stride;
    const char* line;
  };
  // Each case spoils one argument of an otherwise valid 8x6 call, where both strides must be at
  // least 8.
  const Case cases[] = {{nullptr, 8, 8, 6, y.data() + 48, 8, "null plane"},
                        {y.data(), 8, 8, 6, nullptr, 8, "null plane"},
                        {y.data(), 7, 8, 6, y.data() + 48, 8, "stride too small"},
                        {y.data(), 8, 8, 6, y.data() + 48, 6, "stride too small"},
                        {y.data(), 8, 0, 6, y.data() + 48, 8, "illegal size"},
                        {y.data(), 8, 8, -2, y.data() + 48, 8, "illegal size"}};
  for (const Case& c : cases) {
    // Several cases expect the same line, so one logged by the case before must not count.
    log.Clear();
    EXPECT_EQ(RenderFrom420(c.y, c.y_stride, c.w, c.h, c.uv, c.uv_stride, 0), 0u);
    EXPECT_TRUE(log.Has(c.line)) << c.line;
    EXPECT_FALSE(RenderTo420AndReadBack(1, c.w, c.h, 0, c.y, c.y_stride, c.uv, c.uv_stride));
  }
}

TEST_F(Yuv420, UploadTextureKeptWhileTheSizeStays) {
  Image a = PatternImage(8, 4, 1), b = PatternImage(8, 4, 2), c = PatternImage(4, 4, 3);
  const unsigned first = UpdateTextureRGBA(a.px.data(), 8, 4);
  const unsigned second = UpdateTextureRGBA(b.px.data(), 8, 4);
  // Same size, same texture name: the second upload replaces the pixels in place, and a caller
  // still holding the first name sees the new image.
  EXPECT_EQ(first, second);
  EXPECT_EQ(ReadTexture(second, 8, 4), b.px);
  const unsigned third = UpdateTextureRGBA(c.px.data(), 4, 4);
  EXPECT_NE(third, 0u);
  // The new name is not compared with the old one; the recorded width and the pixels show that the
  // size change took effect.
  EXPECT_EQ(g_context.m_rgba_input_w, 4);
  EXPECT_EQ(ReadTexture(third, 4, 4), c.px);
  EXPECT_EQ(UpdateTextureRGBA(nullptr, 4, 4), 0u);
  EXPECT_EQ(UpdateTextureRGBA(c.px.data(), 0, 4), 0u);
}

}  // namespace
}  // namespace kelo::test
