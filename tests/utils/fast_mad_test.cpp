/*
 * Checks a 16-bit fixed-point multiply-add, dst += src * weight, in an aligned and an unaligned
 * form that must give the same results. The float weight first becomes a 16-bit gain, with 1.0
 * mapped to 32767.
 */
#include "utils/fast_mad.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/mesh/aligned_allocator.h"

namespace {

struct MadCase {
  int16_t dst, src;
  float weight;
  int16_t expected;
};

class FastMadTable : public ::testing::TestWithParam<MadCase> {};

TEST_P(FastMadTable, AlignedAndUnalignedAgree) {
  const MadCase c = GetParam();
  kelo::AlignedVector<int16_t> dst(8, c.dst), src(8, c.src);
  fast_mad_s16_kelo(dst.data(), src.data(), 1, &c.weight);
  EXPECT_EQ(dst[0], c.expected);
  std::vector<int16_t> d2(9, c.dst), s2(9, c.src);
  fast_mad_s16_unaligned_kelo(d2.data() + 1, s2.data() + 1, 1, &c.weight);
  EXPECT_EQ(d2[1], c.expected);
  EXPECT_EQ(d2[2], c.dst);  // exactly n values touched
}

// The expected values fit dst + 2 * ((src * gain) >> 16), with the shift rounding down. For 1000
// at weight 1.0 the shift gives 499 and the result is 998; for -100 at 0.5 it gives -25, so -50. A
// NaN weight leaves dst as it was.
INSTANTIATE_TEST_SUITE_P(
    FixedPoint, FastMadTable,
    ::testing::Values(MadCase{0, 32767, 1.0f, 32766}, MadCase{0, 1000, 1.0f, 998}, MadCase{0, 100, 0.5f, 48},
                      MadCase{0, -100, 0.5f, -50}, MadCase{0, 16384, 1.0f, 16382},
                      MadCase{0, 16384, 2.0f, 16382},        // gain clamps to 32767
                      MadCase{0, 1000, -1.0f, -1000},        // gain -32767
                      MadCase{0, 1000, -5.0f, -1000},        // gain saturates at -32768
                      MadCase{32000, 32767, 1.0f, -770},     // wraps, no saturation
                      MadCase{5, 1000, std::numeric_limits<float>::quiet_NaN(), 5}));

TEST(FastMad, GainTruncatesTowardZero) {
  EXPECT_EQ(fast_mad_s16_gain(0.5f), 16383);
  EXPECT_EQ(fast_mad_s16_gain(-0.5f), -16383);
  EXPECT_EQ(fast_mad_s16_gain(1e30f), 32767);
  EXPECT_EQ(fast_mad_s16_gain(-1e30f), -32768);
}

TEST(FastMad, UpdatesEveryElementOfTheCount) {
  for (int n : {1, 7, 8, 9, 16, 20, 30, 33}) {
    // The aligned buffers are padded to whole groups of eight, so 9 values get room for 16. The
    // unaligned ones start one element in and keep a zero on each side to catch writes outside the
    // count.
    kelo::AlignedVector<int16_t> dst((n + 7) / 8 * 8, 0), src(dst.size(), 1000);
    std::vector<int16_t> udst(n + 3, 0), usrc(n + 3, 1000);
    const float w = 1.0f;
    fast_mad_s16_kelo(dst.data(), src.data(), n, &w);
    fast_mad_s16_unaligned_kelo(udst.data() + 1, usrc.data() + 1, n, &w);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(dst[i], 998) << "n " << n << " i " << i;
      EXPECT_EQ(udst[i + 1], 998) << "n " << n << " i " << i;
    }
    EXPECT_EQ(udst[0], 0);
    EXPECT_EQ(udst[n + 1], 0);
  }
}

}  // namespace
