/*
 * Checks decode_astc against blocks made by astc-encoder, and its refusal of bad arguments. Good
 * input is compressed, decoded into packed 32-bit pixels and compared channel by channel or for
 * equality. A refused call returns 0 and has to leave the zero-filled output as it was, and two of
 * the messages are read back from standard output.
 */
#include "utils/astc_decode.h"

#include <astcenc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "image_fixtures.h"

namespace {

// Compresses RGBA8 pixels with astc-encoder's own compressor.
std::vector<uint8_t> Compress(const std::vector<uint32_t>& pixels, int width, int height, int bw, int bh) {
  astcenc_config config;
  // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
  // returns a vector.
  EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, bw, bh, 1, ASTCENC_PRE_THOROUGH, 0, &config),
            ASTCENC_SUCCESS);
  astcenc_context* context = nullptr;
  // The context is made for one thread, so the single compress call below, with thread index 0,
  // does the whole image.
  EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
  // One pointer per depth layer. The field is a plain void pointer, hence the cast, but
  // compressing only reads the pixels.
  void* slices[1] = {const_cast<uint32_t*>(pixels.data())};
  astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
  const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  // Partial blocks count as whole ones of 16 bytes: 20 x 12 in 8x8 blocks makes 3 x 2 of them, 96
  // bytes.
  std::vector<uint8_t> out(static_cast<size_t>((width + bw - 1) / bw) * ((height + bh - 1) / bh) * 16);
  EXPECT_EQ(astcenc_compress_image(context, &image, &swizzle, out.data(), out.size(), 0), ASTCENC_SUCCESS);
  astcenc_context_free(context);
  return out;
}

uint32_t Rgba(int r, int g, int b, int a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

int MaxChannelError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  // The length of a rules the loop, so b needs at least as many pixels.
  for (size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 4; ++c)
      worst = std::max(worst, std::abs(int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF)));
  return worst;
}

TEST(AstcDecode, FootprintsDecodeWhatTheCompressorEncoded) {
  const int width = 20, height = 12;  // not a multiple of most footprints: edge blocks are partial
  std::vector<uint32_t> smooth(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) smooth[y * width + x] = Rgba(x * 12, y * 20, 128, 255);
  const std::vector<uint32_t> solid(width * height, Rgba(200, 40, 90, 255));
  const int footprints[][2] = {{4, 4}, {5, 5}, {6, 6}, {8, 8}, {10, 10}};
  for (const auto& f : footprints) {
    std::vector<uint32_t> out(width * height, 0);
    const std::vector<uint8_t> data = Compress(smooth, width, height, f[0], f[1]);
    ASSERT_EQ(decode_astc(width, height, f[0], f[1], data.data(), int(data.size()), out.data()), 1);
    // Every block takes 16 bytes, so 4x4 has 8 bits for a pixel and 10x10 only 1.28; the larger
    // footprints get a wider tolerance.
    EXPECT_LE(MaxChannelError(out, smooth), f[0] <= 6 ? 6 : 16) << f[0] << "x" << f[1];

    const std::vector<uint8_t> flat = Compress(solid, width, height, f[0], f[1]);
    ASSERT_EQ(decode_astc(width, height, f[0], f[1], flat.data(), int(flat.size()), out.data()), 1);
    // A single colour must come back exactly. The buffer still held the smooth picture, so
    // equality also shows that each pixel was written.
    EXPECT_EQ(out, solid) << f[0] << "x" << f[1];
  }
}

TEST(AstcDecode, InvalidFootprintPrintsAndLeavesOutputZero) {
  // One 16-byte block would do for 4 x 4 pixels, so the data is long enough and the footprint is
  // what gets refused.
  std::vector<uint8_t> data(64, 0xFF);
  std::vector<uint32_t> out(16, 0);
  kelo::test::StdoutCapture capture;
  EXPECT_EQ(decode_astc(4, 4, 7, 7, data.data(), int(data.size()), out.data()), 0);
  EXPECT_NE(capture.Take().find("ERROR: Block size '7 7' is invalid\n"), std::string::npos);
  EXPECT_EQ(out, std::vector<uint32_t>(16, 0));
}

TEST(AstcDecode, RefusesShortOrMissingInput) {
  const std::vector<uint8_t> data(16 * 4, 0);  // 2 x 2 blocks of 4x4
  std::vector<uint32_t> out(64, 0);
  kelo::test::StdoutCapture capture;
  EXPECT_EQ(decode_astc(8, 8, 4, 4, data.data(), 63, out.data()), 0);
  EXPECT_EQ(decode_astc(9, 8, 4, 4, data.data(), 64, out.data()), 0);  // needs 3 x 2 blocks
  EXPECT_EQ(decode_astc(8, 8, 4, 4, nullptr, 64, out.data()), 0);
  EXPECT_EQ(decode_astc(8, 8, 4, 4, data.data(), 64, nullptr), 0);
  EXPECT_EQ(decode_astc(0, 8, 4, 4, data.data(), 64, out.data()), 0);
  EXPECT_EQ(decode_astc(20000, 8, 4, 4, data.data(), 64, out.data()), 0);
  const std::string printed = capture.Take();
  EXPECT_NE(printed.find("ASTC data of 63 bytes, 64 needed"), std::string::npos) << printed;
  EXPECT_EQ(out, std::vector<uint32_t>(64, 0));
}

}  // namespace
