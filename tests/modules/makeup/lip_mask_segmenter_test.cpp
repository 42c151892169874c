// The CPU lip segmenter and its C interface: the lip statistics and their marks, the alpha
// boundaries of candidates and highlights, the fall-off toward the mouth corners, marks that do
// not outlive their crop, the exported helpers and the context's life.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "modules/makeup/lip_mask.h"
#include "modules/makeup/lip_mask_api.h"

namespace {

constexpr int kSide = 128;

// A crop of 128 x 128 RGBA pixels, all transparent black.
struct Crop {
  std::vector<uint8_t> px = std::vector<uint8_t>(kSide * kSide * 4, 0);
  void Set(int x, int y, uint8_t grey, uint8_t alpha) {
    uint8_t* p = &px[size_t(4 * (kSide * y + x))];
    p[0] = p[1] = p[2] = grey;
    p[3] = alpha;
  }
  // A run of lip pixels in row y, columns x0 to x1.
  void Row(int y, int x0, int x1, uint8_t grey, uint8_t alpha = 255) {
    for (int x = x0; x <= x1; ++x) Set(x, y, grey, alpha);
  }
};

const uint8_t* At(const uint8_t* result, int x, int y) { return result + 4 * (kSide * y + x); }

class LipSegmenter : public ::testing::Test {
 protected:
  void TearDown() override { LipMaskRelease(); }
};

TEST_F(LipSegmenter, BrightLipsAreMarkedAboveMeanPlusDeviation) {
  // 90 lip pixels of grey 100 and 10 of grey 200: mean 110, deviation 30, first threshold 140.
  // Ten bright pixels are a tenth of the lips, so the highlight threshold climbs past 200 and no
  // pixel is a highlight.
  Crop c;
  for (int i = 0; i < 100; ++i) c.Set(20 + i % 50, 40 + i / 50, i < 90 ? 100 : 200, 255);
  const uint8_t* r = LipMaskRun(c.px.data(), 2, c.px.data(), 1);
  ASSERT_NE(r, nullptr);
  int marked = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* p = At(r, x, y);
      EXPECT_EQ(p[1], 0) << x << "," << y;
      if (p[2] == 255) ++marked;
    }
  EXPECT_EQ(marked, 10);
  for (int i = 90; i < 100; ++i) EXPECT_EQ(At(r, 20 + i % 50, 40 + i / 50)[2], 255);
  // Byte 0 copies the reference, here the alpha; byte 1 of the input is the highlight map.
  EXPECT_EQ(At(r, 20, 40)[0], 255);
  EXPECT_EQ(At(r, 20, 40)[3], 255);
  EXPECT_EQ(c.px[size_t(4 * (kSide * 40 + 20)) + 1], 0);
}

TEST_F(LipSegmenter, AlphaBoundariesOfCandidatesAndHighlights) {
  // One bright pixel in the middle of a row of lips 20 to 100: it is marked once it is a
  // candidate (alpha 201) and carries a full highlight once its alpha reaches 226.
  struct Case {
    uint8_t alpha;
    uint8_t mark, highlight;
  } cases[] = {{200, 0, 0}, {201, 255, 0}, {225, 255, 0}, {226, 255, 255}};
  for (const Case& k : cases) {
    Crop c;
    c.Row(64, 20, 100, 100);
    c.Set(60, 64, 250, k.alpha);
    const uint8_t* r = LipMaskRun(c.px.data(), 3, c.px.data(), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(At(r, 60, 64)[2], k.mark) << int(k.alpha);
    EXPECT_EQ(At(r, 60, 64)[1], k.highlight) << int(k.alpha);
    EXPECT_EQ(At(r, 60, 64)[3], k.alpha);
  }
}

TEST_F(LipSegmenter, HighlightsFallOffTowardTheCorners) {
  // Lips spanning columns 10 to 50 (centre 30, half-width 20) with three separate highlights.
  Crop c;
  for (int y = 10; y <= 30; ++y) c.Row(y, 10, 50, 100);
  c.Set(41, 10, 250, 255);  // r = 0.55: kept
  c.Set(42, 20, 250, 255);  // r = 0.6: 40 % kept
  c.Set(50, 30, 250, 255);  // r = 1: gone
  const uint8_t* r = LipMaskRun(c.px.data(), 4, c.px.data(), 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(At(r, 41, 10)[1], 255);
  EXPECT_NEAR(At(r, 42, 20)[1], 102, 1);
  EXPECT_EQ(At(r, 50, 30)[1], 0);
  // Lips one column wide have no half-width: no highlight is left.
  Crop narrow;
  for (int y = 0; y < 100; ++y) narrow.Set(70, y, 100, 255);
  narrow.Set(70, 50, 250, 255);
  r = LipMaskRun(narrow.px.data(), 2, narrow.px.data(), 1);
  EXPECT_EQ(At(r, 70, 50)[1], 0);
  EXPECT_EQ(At(r, 70, 50)[2], 255);
}

TEST_F(LipSegmenter, MarksDoNotOutliveTheirCrop) {
  Crop first;
  first.Row(10, 0, 99, 100);
  first.Set(50, 10, 250, 255);
  const uint8_t* r = LipMaskRun(first.px.data(), 2, first.px.data(), 1);
  ASSERT_EQ(At(r, 50, 10)[2], 255);
  // The next crop has its lips elsewhere; the bright pixel of the first is outside them now.
  Crop second;
  second.Row(90, 0, 99, 100);
  r = LipMaskRun(second.px.data(), 2, second.px.data(), 1);
  for (int x = 0; x < kSide; ++x) EXPECT_EQ(At(r, x, 10)[2], 0) << x;
}

TEST_F(LipSegmenter, OtherLipTypesCopyTheMask) {
  Crop c;
  c.Row(5, 0, 127, 220, 230);
  c.Set(3, 6, 90, 17);
  const uint8_t* r = LipMaskRun(c.px.data(), 0, c.px.data(), 0);
  EXPECT_EQ(std::vector<uint8_t>(At(r, 3, 6), At(r, 3, 6) + 4), (std::vector<uint8_t>{17, 0, 0, 17}));
  EXPECT_EQ(std::vector<uint8_t>(At(r, 9, 5), At(r, 9, 5) + 4), (std::vector<uint8_t>{230, 0, 0, 230}));
  // Without a reference byte 0 is 0.
  r = LipMaskRun(c.px.data(), 6, nullptr, 0);
  EXPECT_EQ(At(r, 9, 5)[0], 0);
  EXPECT_EQ(At(r, 9, 5)[3], 230);
}

TEST_F(LipSegmenter, TheContextLivesFromTheFirstRunToTheRelease) {
  EXPECT_EQ(LipMaskGetSize(), 128);
  EXPECT_EQ(g_lip_context, nullptr);
  EXPECT_EQ(LipMaskRun(nullptr, 2, nullptr, 0), nullptr);
  EXPECT_EQ(g_lip_context, nullptr);
  Crop c;
  ::testing::internal::CaptureStdout();
  const uint8_t* first = LipMaskRun(c.px.data(), 2, nullptr, 0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("feature_u8 addr : "), std::string::npos) << printed;
  ASSERT_NE(g_lip_context, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_lip_context->feature_u8) % 64, 0u);
  EXPECT_EQ(LipMaskRun(c.px.data(), 2, nullptr, 0), first);
  LipMaskRelease();
  EXPECT_EQ(g_lip_context, nullptr);
  LipMaskRelease();
  EXPECT_EQ(g_lip_context, nullptr);
  EXPECT_EQ(LipMaskGetSize(), 128);
  EXPECT_NE(LipMaskRun(c.px.data(), 2, nullptr, 0), nullptr);
  EXPECT_NE(g_lip_context, nullptr);
}

TEST(LipSegmenterHelpers, ColourDistancesAndAlignedBlocks) {
  double y = 0, i = 0, q = 0;
  SRGB2YIQ(0, 0, 255, y, i, q);
  EXPECT_NEAR(y, 19.06125, 1e-9);
  EXPECT_NEAR(i, 279.90758, 1e-9);
  EXPECT_NEAR(q, 181.92128, 1e-9);

  double a[] = {1, 2}, b[] = {3, 5};
  EXPECT_EQ(distance2(a, b, 2), 13.0);
  EXPECT_EQ(distance2(a, b, 0), 0.0);
  unsigned char u[] = {10, 0, 255}, v[] = {7, 4, 0};
  EXPECT_EQ(distancev(u, v, 3), 9 + 16 + 65025);
  EXPECT_EQ(distancev(u, v, -1), 0);

  for (unsigned long alignment : {1ul, 16ul, 64ul, 4096ul}) {
    void* p = my_aligned_malloc(100, alignment);
    ASSERT_NE(p, nullptr) << alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    std::memset(p, 0xab, 100);
    my_aligned_free(p);
  }
  EXPECT_EQ(my_aligned_malloc(100, 48), nullptr);
  EXPECT_EQ(my_aligned_malloc(100, 0), nullptr);
  EXPECT_EQ(my_aligned_malloc(std::numeric_limits<unsigned long>::max() - 8, 64), nullptr);
  my_aligned_free(nullptr);
}

}  // namespace
