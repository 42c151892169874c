/*
 * Checks the sampling of several pixel formats into a float tensor, and the multiply-add loops for
 * 16-bit, 8-bit and float data. Sampling sends the centre of each output cell through a six-number
 * map into image pixels, and the pixel found there is written as fractions of 255. The tests use
 * maps whose result can be worked out by hand, and compare with source bytes or with formulas
 * written out here. The multiply-add tests also check how far past the count a call writes, since
 * the loops work in whole blocks.
 */
#include "utils/cnn_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr float k = 1.0f / 255.0f;

// Describes an image of one plane: format 0 is RGBA, 1 grey and 2 BGRA. Only the pointer is kept,
// so the pixels have to outlive the result.
cnn_input_image Packed(int format, int w, int h, const uint8_t* data, int stride) {
  cnn_input_image im{};
  im.format = format;
  im.width = w;
  im.height = h;
  im.packed.data = data;
  im.packed.stride = stride;
  return im;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform and
// a failure can be repeated.
std::vector<uint8_t> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(CnnInput, IdentityMapSamplesEveryPixelOnce) {
  // A row takes 23 bytes, of which 20 are pixels, so a reader stepping by 4 * w goes wrong from
  // row 1 on.
  const int w = 5, h = 3, stride = 4 * w + 3;  // padded rows
  const auto px = Noise(stride * h, 1);
  // Elements 0 and 3 scale, 4 and 5 shift. Output column i has u = (i + 0.5) / 5, so x = i + 0.5,
  // and dropping the fraction leaves column i.
  const float m[6] = {w, 0, 0, h, 0, 0};
  std::vector<float> out(w * h * 3);
  const cnn_input_image rgba = Packed(0, w, h, px.data(), stride);
  extract_cnn_input_kelo(out.data(), w, h, 3, &rgba, m);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_FLOAT_EQ(out[3 * (y * w + x) + c], px[y * stride + 4 * x + c] * k) << x << "," << y;
  // BGRA reads the same bytes with R and B exchanged.
  const cnn_input_image bgra = Packed(2, w, h, px.data(), stride);
  extract_cnn_input_kelo(out.data(), w, h, 3, &bgra, m);
  EXPECT_FLOAT_EQ(out[0], px[2] * k);
  EXPECT_FLOAT_EQ(out[2], px[0] * k);
}

TEST(CnnInput, EdgesRepeatAndOneChannelForms) {
  // 2 x 2 grey image; a map twice the image size, shifted left and up by half a pixel.
  const uint8_t grey[4] = {10, 20, 30, 40};
  const cnn_input_image g = Packed(1, 2, 2, grey, 2);
  const float m[6] = {4, 0, 0, 4, -1.5f, -1.5f};
  std::vector<float> out(4 * 4 * 3);
  extract_cnn_input_kelo(out.data(), 4, 4, 3, &g, m);
  // x = 4u - 1.5: u = 1/8 gives -1 (clamped to 0), 3/8 gives -0.0 (0), 5/8 gives 1, 7/8 gives 2 (clamped).
  const int cols[4] = {0, 0, 1, 1};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_FLOAT_EQ(out[3 * (j * 4 + i) + c], grey[cols[j] * 2 + cols[i]] * k) << i << "," << j;

  // One channel: luminance of RGBA, written at out[C * index]; the other lanes stay.
  const uint8_t red[4] = {255, 0, 0, 255};
  const cnn_input_image r = Packed(0, 1, 1, red, 4);
  const float one[6] = {1, 0, 0, 1, 0, 0};
  // Four channels still means one value per pixel, not RGBA. Luminance cannot be -7, so a stray
  // write into another lane shows.
  float lanes[4] = {-7, -7, -7, -7};
  extract_cnn_input_kelo(lanes, 1, 1, 4, &r, one);
  EXPECT_FLOAT_EQ(lanes[0], 63 * k);
  EXPECT_EQ(lanes[1], -7);
  EXPECT_EQ(lanes[3], -7);
  float single = 0;
  const cnn_input_image gg = Packed(1, 2, 2, grey, 2);
  // The single cell has its centre at u = v = 0.5, which this map sends to (0.5, 0.5), inside the
  // top left pixel of value 10.
  extract_cnn_input_kelo(&single, 1, 1, 1, &gg, one);
  EXPECT_FLOAT_EQ(single, 10 * k);
}

TEST(CnnInput, YuvFormats) {
  // A 2 x 2 frame: one chroma pair for all four pixels.
  const uint8_t Y[4] = {255, 128, 0, 64};
  const uint8_t pair[2] = {255, 32};  // NV21: V then U; NV12: U then V
  const float m[6] = {2, 0, 0, 2, 0, 0};
  auto yuv = [](float y, float u, float v, float* rgb) {
    // The centre is taken off after scaling, so a chroma byte of 128 leaves 128 / 255 - 0.5 =
    // 0.002 and not zero.
    const float Yf = y * k, U = u * k - 0.5f, V = v * k - 0.5f;
    rgb[0] = Yf + 1.402f * V;
    rgb[1] = Yf - 0.344f * U - 0.714f * V;
    rgb[2] = Yf + 1.772f * U;
  };
  struct Case {
    int format;
    float u, v;
  };
  // Both formats read the same two chroma bytes in opposite order, so u and v change places
  // between the rows.
  const Case cases[] = {{3, 32, 255}, {4, 255, 32}};
  for (const Case& c : cases) {
    cnn_input_image im{};
    im.format = c.format;
    im.width = 2;
    im.height = 2;
    im.semi.y = Y;
    im.semi.chroma = pair;
    im.semi.y_stride = 2;
    im.semi.chroma_stride = 2;
    float out[12];
    extract_cnn_input_kelo(out, 2, 2, 3, &im, m);
    for (int i = 0; i < 4; ++i) {
      float want[3];
      yuv(Y[i], c.u, c.v, want);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[3 * i + ch], want[ch], 1e-6f) << c.format << " " << i;
    }
    if (c.format == 3) {
      // Red is 1 + 1.402 * 0.5 = 1.701 here, and goes out as it is.
      EXPECT_GT(out[0], 1.0f) << "Y = 255, V = 255 is not clamped";
    }
    float luma[4];
    extract_cnn_input_kelo(luma, 2, 2, 1, &im, m);
    // A single channel from YUV is the Y byte alone; chroma takes no part in it.
    EXPECT_FLOAT_EQ(luma[1], 128 * k);
  }
  // I420 with the same values as the NV12 case.
  const uint8_t U = 255, V = 32;
  cnn_input_image i420{};
  i420.format = 5;
  i420.width = 2;
  i420.height = 2;
  i420.planar.y = Y;
  i420.planar.u = &U;
  i420.planar.v = &V;
  i420.planar.y_stride = 2;
  i420.planar.u_stride = 1;
  i420.planar.v_stride = 1;
  float a[12];
  extract_cnn_input_kelo(a, 2, 2, 3, &i420, m);
  float want[3];
  yuv(Y[3], U, V, want);
  // The fourth pixel, with Y = 64, starts at element 3 * 3 = 9, so 9 and 11 are its red and blue.
  EXPECT_NEAR(a[9], want[0], 1e-6f);
  EXPECT_NEAR(a[11], want[2], 1e-6f);
}

TEST(CnnInput, BadInputWritesNothing) {
  const uint8_t px[16] = {};
  const float m[6] = {2, 0, 0, 2, 0, 0};
  float out[12];
  auto untouched = [&] {
    for (float v : out)
      if (v != 5.0f) return false;
    return true;
  };
  struct Case {
    const char* what;
    cnn_input_image im;
    int w, h, c;
  };
  const Case cases[] = {
      {"format 6", Packed(6, 2, 2, px, 8), 2, 2, 3},   {"format -1", Packed(-1, 2, 2, px, 8), 2, 2, 3},
      {"zero out width", Packed(0, 2, 2, px, 8), 0, 2, 3}, {"zero channels", Packed(0, 2, 2, px, 8), 2, 2, 0},
      {"empty image", Packed(0, 0, 2, px, 8), 2, 2, 3},   {"null plane", Packed(0, 2, 2, nullptr, 8), 2, 2, 3},
  };
  for (const Case& c : cases) {
    // The source bytes are all zero, so sampling them cannot give 5. Filling again for each case
    // keeps one failure from spilling into the next.
    std::fill(std::begin(out), std::end(out), 5.0f);
    extract_cnn_input_kelo(out, c.w, c.h, c.c, &c.im, m);
    EXPECT_TRUE(untouched()) << c.what;
  }
  std::fill(std::begin(out), std::end(out), 5.0f);
  // A null image needs its own call, because Case holds the descriptor by value.
  extract_cnn_input_kelo(out, 2, 2, 3, nullptr, m);
  EXPECT_TRUE(untouched());
}

// The fixed-point step of one element, written out independently.
int16_t Mad(int16_t d, int32_t s, float scale) {
  float qf = scale * 32767.0f;
  // The gain is fixed point with 32767 standing for 1.0, so 1.5 and 2.0 both end at 32767 and -3.0
  // at -32768. The cast drops the fraction: 0.3 gives 9830.1, then 9830.
  int32_t q = qf >= 32767.0f ? 32767 : (qf <= -32768.0f ? -32768 : static_cast<int32_t>(qf));
  // The shift comes before the doubling, so the addend is always even: 16384 * 32767 >> 16 is
  // 8191, which adds 16382.
  const int32_t add = 2 * ((s * q) >> 16);
  // The sum wraps modulo 65536: 32767 + 32766 = 65533 becomes -3.
  return static_cast<int16_t>(static_cast<uint16_t>((d + add) & 0xFFFF));
}

TEST(CnnInput, FixedPointAccumulate) {
  alignas(16) int16_t dst[24] = {}, src[24];
  std::fill(std::begin(src), std::end(src), int16_t{16384});
  const float one = 1.0f, two = 2.0f;
  // Elements are updated in blocks of 8, so a count of 20 reaches 24, 37 reaches 40 and 1 reaches
  // 8. Both arrays must extend to the end of the last block, whatever the count says.
  fast_mad_s16_kelo(dst, src, 20, &one);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(dst[i], 16382) << i << " (the padding up to 24 too)";
  fast_mad_s16_kelo(dst, src, 1, &two);  // the gain clamps to 32767
  EXPECT_EQ(dst[0], 2 * 16382);

  std::mt19937 rng(4);
  // This distribution may give other numbers with another standard library; the test still holds,
  // as Mad works out the expected values from the same data.
  std::uniform_int_distribution<int> v(-32768, 32767);
  const float scales[] = {0.3f, -0.77f, 1.5f, -3.0f, 0.0f, 1e-4f};
  for (float s : scales) {
    alignas(16) int16_t d[40], sv[40], want[40];
    for (int i = 0; i < 40; ++i) d[i] = static_cast<int16_t>(v(rng)), sv[i] = static_cast<int16_t>(v(rng));
    for (int i = 0; i < 40; ++i) want[i] = Mad(d[i], sv[i], s);
    fast_mad_s16_kelo(d, sv, 37, &s);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(d[i], want[i]) << "scale " << s << " [" << i << "]";
  }
  // Wrap-around, no saturation.
  alignas(16) int16_t d[8] = {32767}, sv[8] = {32767};
  fast_mad_s16_kelo(d, sv, 1, &one);
  EXPECT_EQ(d[0], Mad(32767, 32767, 1.0f));
  EXPECT_LT(d[0], 0);
}

TEST(CnnInput, ByteSourceAndFloatAccumulate) {
  std::mt19937 rng(8);
  alignas(16) int16_t d[32], want[32];
  alignas(16) int8_t s[32];
  for (int i = 0; i < 32; ++i) d[i] = static_cast<int16_t>(rng()), s[i] = static_cast<int8_t>(rng());
  const float scale = -0.61f;
  // A source byte counts as the high half of a 16-bit value, so -128 acts as -32768. The count of
  // 5 covers one group of 16, and the second group must stay as it was.
  for (int i = 0; i < 32; ++i) want[i] = i < 16 ? Mad(d[i], s[i] * 256, scale) : d[i];
  fast_mad_i16_from_i8_kelo(d, s, 5, &scale);  // groups of 16
  for (int i = 0; i < 32; ++i) ASSERT_EQ(d[i], want[i]) << i;
  // A count of zero is not rounded up to a group: nothing changes.
  fast_mad_i16_from_i8_kelo(d, s, 0, &scale);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(d[i], want[i]) << i;

  alignas(16) float fd[12], fs[12];
  for (int i = 0; i < 12; ++i) fd[i] = static_cast<float>(i), fs[i] = 1.0f;
  const float half = 0.5f;
  fast_mad_kelo(fd, fs, 5, &half);  // blocks of 4: 8 updated
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(fd[i], i + (i < 8 ? 0.5f : 0.0f)) << i;
}

}  // namespace
