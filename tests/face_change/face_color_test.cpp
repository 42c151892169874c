// Face colour statistics: levels of block means, the trimmed mean, the refusals that leave the
// outputs alone, and the float planes of an image.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "face_change/face_pose_api.h"
#include "face_change/face_pose_cxx_api.h"
#include "tests/support/promised_bounds.h"

namespace {

constexpr float kSentinel = 7.25f;

// RGBA image, rows of width x 4 bytes; columns below `split` one colour, the rest another.
struct Image {
  int width, height;
  std::vector<unsigned char> bytes;
  Image(int w, int h, std::array<unsigned char, 3> left, std::array<unsigned char, 3> right, int split)
      : width(w), height(h), bytes(size_t(w) * size_t(h) * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
        const auto& c = x < split ? left : right;
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 77;
      }
  }
};

float U(int v) { return float(v / 255.0); }

TEST(FaceColor, RangeLevelsComeFromTheSortedBlocks) {
  // 40 x 20 pixels: the left half dark, the right half bright; 32 blocks of 5 x 5.
  const Image image(40, 20, {40, 60, 80}, {200, 180, 160}, 20);
  const float box[] = {0, 0, 40, 20};
  float out[6];
  ASSERT_EQ(CalcFaceColorRange(image.bytes.data(), 40, 20, box, 2, out, 0.1f, 0.1f), 0);
  const float want[] = {U(40), U(60), U(80), U(200), U(180), U(160)};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], want[i], 1e-6f) << i;
  // Fractions beyond 0 to 1 are clamped: -3 reads the darkest block, as 0 does.
  float clamped[6], zero[6];
  ASSERT_EQ(CalcFaceColorRange(image.bytes.data(), 40, 20, box, 2, clamped, -3.0f, 0.5f), 0);
  ASSERT_EQ(CalcFaceColorRange(image.bytes.data(), 40, 20, box, 2, zero, 0.0f, 0.5f), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(clamped[i], zero[i]) << i;
  EXPECT_EQ(CalcFaceColorRange(image.bytes.data(), 40, 20, box, 2, nullptr, 0.1f, 0.1f), 0);  // null out: no writes
}

TEST(FaceColor, FarPointsCostNoMoreThanTheImage) {
  const Image image(40, 20, {90, 90, 90}, {90, 90, 90}, 0);
  const float box[] = {-1e30f, -1e30f, 1e30f, 1e30f};
  float out[6];
  int made = -1;
  EXPECT_TRUE(kelo::test::EndedWithin(
      kelo::test::TimeOf([&] { made = CalcFaceColorRange(image.bytes.data(), 40, 20, box, 2, out, 0.1f, 0.1f); }),
      kelo::test::kOverrun));
  ASSERT_EQ(made, 0);
  for (float v : out) EXPECT_NEAR(v, U(90), 1e-6f);
}

TEST(FaceColor, AverageIsTrimmedAndLeavesThePixels) {
  const Image image(40, 20, {40, 60, 80}, {200, 180, 160}, 20);
  const std::vector<unsigned char> before = image.bytes;
  // Five points in the dark half, five in the bright half.
  std::vector<float> points;
  for (int i = 0; i < 5; ++i) points.insert(points.end(), {5.0f + float(i), 10.0f});
  for (int i = 0; i < 5; ++i) points.insert(points.end(), {30.0f + float(i), 10.0f});
  float out[3];
  // Records 2 to 7 of the ten: three dark, three bright.
  ASSERT_EQ(CalcFaceColorAverage(image.bytes.data(), 40, 20, points.data(), 10, out, 0.2f, 0.2f), 0);
  EXPECT_NEAR(out[0], (U(40) + U(200)) / 2, 1e-6f);
  EXPECT_NEAR(out[1], (U(60) + U(180)) / 2, 1e-6f);
  EXPECT_NEAR(out[2], (U(80) + U(160)) / 2, 1e-6f);
  // Only the dark ones below 1 - 0.5.
  ASSERT_EQ(CalcFaceColorAverage(image.bytes.data(), 40, 20, points.data(), 10, out, 0.0f, 0.5f), 0);
  EXPECT_NEAR(out[0], U(40), 1e-6f);
  EXPECT_EQ(image.bytes, before);
  // A point at (0, 0) samples its four in-image pixels: enough for a record.
  const float corner[] = {0, 0};
  ASSERT_EQ(CalcFaceColorAverage(image.bytes.data(), 40, 20, corner, 1, out, 0.0f, 0.0f), 0);
  EXPECT_NEAR(out[2], U(80), 1e-6f);
}

TEST(FaceColor, ZeroDividedResultsAreRefused) {
  const Image black(40, 20, {0, 0, 0}, {0, 0, 0}, 0);
  const Image lit(40, 20, {40, 60, 80}, {200, 180, 160}, 20);
  const float box[] = {0, 0, 40, 20}, outside[] = {-1, -1}, centre[] = {20, 10};
  struct Case {
    const char* what;
    const Image& image;
    bool range;
    const float* points;
    int count;
    float low, high;
  };
  const Case cases[] = {
      {"range of an all-black face", black, true, box, 2, 0.1f, 0.1f},
      {"range without points", lit, true, box, 0, 0.1f, 0.1f},
      {"range with its high window past the last block", lit, true, box, 2, 0.1f, 0.0f},
      {"average over an empty middle", lit, false, box, 2, 0.5f, 0.5f},
      {"average of a point with one pixel", lit, false, outside, 1, 0.0f, 0.0f},
      {"average with everything trimmed", lit, false, centre, 1, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    float out[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    const int r = c.range ? CalcFaceColorRange(c.image.bytes.data(), 40, 20, c.points, c.count, out, c.low, c.high)
                          : CalcFaceColorAverage(c.image.bytes.data(), 40, 20, c.points, c.count, out, c.low, c.high);
    EXPECT_NE(r, 0) << c.what;
    for (float v : out) EXPECT_EQ(v, kSentinel) << c.what;
  }
}

TEST(FaceColor, SeparateChannelsHonoursTheStride) {
  constexpr int kW = 3, kH = 2, kStride = 20;  // 12 bytes of pixels, 8 of padding a row
  std::vector<unsigned char> bytes(kStride * kH, 99);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 4; ++c) bytes[size_t(y * kStride + 4 * x + c)] = static_cast<unsigned char>(10 * y + 3 * x + c);
  const lvg::Image<unsigned char, 4, 4> view(bytes.data(), kW, kH, kStride);
  std::vector<lvg::Image<float, 1, 4>> planes(6);
  SeparateChannels(planes, view);
  ASSERT_EQ(planes.size(), 4u);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(planes[size_t(c)].stride, 4 * kW);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(planes[size_t(c)].data) % 4, 0u);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) EXPECT_EQ(planes[size_t(c)].row(y)[x], U(10 * y + 3 * x + c)) << c << y << x;
  }
}

TEST(FaceColor, ImagesShareStorageAndKeepItWhenAlone) {
  lvg::Image<float, 1, 4> a;
  a.create(4, 3);
  ASSERT_NE(a.refcount, nullptr);
  float* const storage = a.data;
  a.row(2)[3] = 5;
  a.create(4, 3);  // sole owner, same size: kept
  EXPECT_EQ(a.data, storage);
  {
    lvg::Image<float, 1, 4> b = a;
    EXPECT_EQ(*a.refcount, 2);
    a.create(4, 3);  // shared now: a new storage, b keeps the old one
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(b.row(2)[3], 5);
    EXPECT_EQ(*b.refcount, 1);
  }
  a.create(0, 0);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.refcount, nullptr);
}

}  // namespace
