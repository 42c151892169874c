// Split-view records as one call reads them: the two rectangles, the clamps and the refusals,
// and the texture window of fit and fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/frame/split_view.h"
#include "tests/core/frame/split_view_record.h"

namespace kelo::test {
namespace {

// Checks by number, with no GL context, how a record becomes two rectangles and which part of a
// texture a rectangle shows. MakeSplitViewLayout is run over records it must accept, with clamped
// values, and over records it must refuse; SubRectRatio is then called on its own with plain
// sizes. The ratio is the share of whichever rectangle comes first, taken from the length left
// after the margin and truncated: (37 - 4) x 0.5 = 16.5 gives 16, and the other gets the remaining
// 17, from 16 + 4 = 20.
TEST(SplitViewLayout, RectanglesFollowTheRatioTheMarginAndTheOrder) {
  struct Case {
    const char* name;
    VKSplitViewInfo info;
    SubRect avatar, image;
    int rotation;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"side by side", SplitRecord(36, 16, 0.5f, 4, 0, 0, 0), {0, 0, 16, 16}, {20, 0, 16, 16}, 0},
      {"truncated share", SplitRecord(37, 16, 0.5f, 4, 0, 0, 0), {0, 0, 16, 16}, {20, 0, 17, 16}, 0},
      {"image first", SplitRecord(36, 16, 0.25f, 4, 0, 1, 2), {12, 0, 24, 16}, {0, 0, 8, 16}, 2},
      {"stacked", SplitRecord(16, 34, 0.5f, 2, 1, 0, 1), {0, 0, 16, 16}, {0, 18, 16, 16}, 1},
      {"ratio 0", SplitRecord(36, 16, 0.f, 4, 0, 0, 3), {0, 0, 0, 16}, {4, 0, 32, 16}, 3},
      {"ratio 1", SplitRecord(36, 16, 1.f, 4, 0, 0, 4), {0, 0, 32, 16}, {36, 0, 0, 16}, 0},
      {"ratio above 1, turn -1", SplitRecord(36, 16, 7.f, 4, 0, 0, -1), {0, 0, 32, 16}, {36, 0, 0, 16}, 0},
      {"ratio NaN", SplitRecord(36, 16, nan, 0, 0, 0, 0), {0, 0, 0, 16}, {0, 0, 36, 16}, 0},
      {"margin the whole output", SplitRecord(36, 16, 0.5f, 36, 0, 0, 0), {0, 0, 0, 16}, {36, 0, 0, 16}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SplitViewLayout layout;
    ASSERT_TRUE(MakeSplitViewLayout(k.info, layout));
    EXPECT_EQ(layout.avatar, k.avatar);
    EXPECT_EQ(layout.image, k.image);
    EXPECT_EQ(layout.rotation, k.rotation);
    // These bounds also show that NaN was replaced in the stored record, since a comparison with
    // NaN is false.
    EXPECT_GE(layout.info.viewRatio, 0.f);
    EXPECT_LE(layout.info.viewRatio, 1.f);
  }
}

// A margin may equal the length along the split, which leaves two empty rectangles, but not exceed
// it: 36 of 36 is accepted above, 37 is refused here. A stacked record measures it against the
// height, so 17 is refused for 16 although the width is 36. Negative margins and sides below 1 are
// refused too.
TEST(SplitViewLayout, RecordsTheOutputCannotHoldAreRefused) {
  SplitViewLayout layout;
  EXPECT_FALSE(MakeSplitViewLayout(SplitRecord(36, 16, 0.5f, 37, 0, 0, 0), layout));
  EXPECT_FALSE(MakeSplitViewLayout(SplitRecord(36, 16, 0.5f, 17, 1, 0, 0), layout));
  EXPECT_FALSE(MakeSplitViewLayout(SplitRecord(36, 16, 0.5f, -1, 0, 0, 0), layout));
  EXPECT_FALSE(MakeSplitViewLayout(SplitRecord(0, 16, 0.5f, 0, 0, 0, 0), layout));
  EXPECT_FALSE(MakeSplitViewLayout(SplitRecord(36, -16, 0.5f, 0, 0, 0, 0), layout));
}

TEST(SplitViewLayout, FitShowsThePictureWholeAndFillCutsAWindowAtTheCropPosition) {
  struct Case {
    const char* name;
    int rw, rh, tw, th, rotation;
    float crop;
    int fit;
    glm::vec4 ratio;
  };
  // The expected vector holds the window's offset in x and y, then its size, as fractions of the
  // texture. Fitting a square into 32 x 16 needs a window twice as wide as the picture, from -0.5
  // to 1.5. Filling the same rectangle takes 8 of 16 rows; crop 0.5 puts half of the 8 spare rows
  // before them, 4 / 16 = 0.25. Turns 1 and 3 swap the rectangle's sides first.
  const Case cases[] = {
      {"fit, square in 2:1", 32, 16, 16, 16, 0, 0.f, 1, {-0.5f, 0.f, 2.f, 1.f}},
      {"fit, square in 1:2", 16, 32, 16, 16, 0, 0.f, 1, {0.f, -0.5f, 1.f, 2.f}},
      {"fit, 2:1 turned once sees 1:2", 32, 16, 16, 16, 1, 0.f, 1, {0.f, -0.5f, 1.f, 2.f}},
      {"fit, 2:1 turned three times", 32, 16, 16, 16, 3, 0.f, 1, {0.f, -0.5f, 1.f, 2.f}},
      {"fit, mode 4 is not turned", 32, 16, 16, 16, 4, 0.f, 1, {-0.5f, 0.f, 2.f, 1.f}},
      {"fit, mode -1 is not turned", 32, 16, 16, 16, -1, 0.f, 1, {-0.5f, 0.f, 2.f, 1.f}},
      {"fill, crop 0", 32, 16, 16, 16, 0, 0.f, 0, {0.f, 0.f, 1.f, 0.5f}},
      {"fill, crop 0.5 is centred", 32, 16, 16, 16, 0, 0.5f, 0, {0.f, 0.25f, 1.f, 0.5f}},
      {"fill, crop 1", 32, 16, 16, 16, 0, 1.f, 0, {0.f, 0.5f, 1.f, 0.5f}},
      {"fill, tall, crop 0.5", 16, 32, 16, 16, 0, 0.5f, 0, {0.25f, 0.f, 0.5f, 1.f}},
      // Integer window: 3 x 16 / 5 = 9 texel rows of 16.
      {"fill, integer window", 5, 3, 16, 16, 0, 1.f, 0, {0.f, 7.f / 16.f, 1.f, 9.f / 16.f}},
      {"same shape", 16, 16, 16, 16, 0, 0.5f, 0, {0.f, 0.f, 1.f, 1.f}},
      {"no texture", 16, 16, 0, 16, 0, 0.5f, 0, {0.f, 0.f, 0.f, 0.f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const glm::vec4 r = SubRectRatio(k.rw, k.rh, k.tw, k.th, k.rotation, k.crop, k.fit);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], k.ratio[i], 1e-6) << i;
  }
}

}  // namespace
}  // namespace kelo::test
