/*
 * Checks playback of animated WebP files through a C-style handle. WebpAnimSetFPS turns the frame
 * durations into a table with one entry per tick, holding a frame number counted from 1;
 * WebpAnimGetFrameData looks a tick up there and decodes forward to that frame. A rate must
 * therefore be set before frames can be fetched, and the handle keeps the last decoded frame and a
 * count of decoded frames between calls.
 */
#include "utils/webp_anim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_fixtures.h"

namespace {

using kelo::test::ReadImageFixture;

class WebpAnimTest : public ::testing::Test {
 protected:
  void Open(const char* name) {
    bytes_ = ReadImageFixture(name);
    handle_ = WebpAnimNew(bytes_.data(), static_cast<int>(bytes_.size()));
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override { WebpAnimDelete(handle_); }
  WebpAnim* anim() const { return static_cast<WebpAnim*>(handle_); }
  std::vector<int32_t> table() const { return anim()->frameTable; }
  // Frames are solid red, green and blue, so the canvas colour names the frame.
  int FrameShown(int tick) {
    const uint8_t* p = WebpAnimGetFrameData(handle_, tick);
    if (!p) return 0;
    if (p[0] == 255 && p[1] == 0 && p[2] == 0) return 1;
    if (p[0] == 0 && p[1] == 255 && p[2] == 0) return 2;
    if (p[0] == 0 && p[1] == 0 && p[2] == 255) return 3;
    return -1;
  }

  // Stays alive longer than the handle, because TearDown runs before the fixture's members are
  // destroyed.
  std::vector<uint8_t> bytes_;
  void* handle_ = nullptr;
};

// At 25 fps a tick lasts 40 ms, so durations of 80, 40 and 120 ms fill 2, 1 and 3 entries. Ticks
// past the end wrap around: tick 7 reads entry 1.
TEST_F(WebpAnimTest, FrameTableAt25Fps) {
  Open("anim_80_40_120.webp");
  EXPECT_EQ(WebpAnimGetWidth(handle_), 32);
  EXPECT_EQ(WebpAnimGetHeight(handle_), 24);
  WebpAnimSetFPS(handle_, 25);
  EXPECT_EQ(table(), (std::vector<int32_t>{1, 1, 2, 3, 3, 3}));
  EXPECT_EQ(WebpAnimGetFrameCount(handle_), 6);
  const int expected[] = {1, 1, 2, 3, 3, 3, 1, 1};
  for (int tick = 0; tick < 8; ++tick) EXPECT_EQ(FrameShown(tick), expected[tick]) << tick;
  // A negative tick is reduced as an unsigned 64-bit value: 2^64 - 1 leaves remainder 3 when
  // divided by 6, so entry 3 and frame 3 are shown.
  EXPECT_EQ(FrameShown(-1), table()[static_cast<uint64_t>(int64_t{-1}) % 6]);
  EXPECT_EQ(FrameShown(7), 1);
}

TEST_F(WebpAnimTest, SameTickDecodesOnceAndEarlierFramesRewind) {
  Open("anim_80_40_120.webp");
  WebpAnimSetFPS(handle_, 25);
  // Tick 3 maps to frame 3, and frames 1 and 2 are decoded on the way, hence a count of 3.
  const uint8_t* third = WebpAnimGetFrameData(handle_, 3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(anim()->decodedFrames, 3);
  EXPECT_EQ(WebpAnimGetFrameData(handle_, 4), third);  // frame 3 again: cached
  EXPECT_EQ(anim()->decodedFrames, 3);
  EXPECT_EQ(FrameShown(2), 2);  // going back decodes again from frame 1
  EXPECT_EQ(anim()->decodedFrames, 2);
  WebpAnimReset(handle_);
  EXPECT_EQ(anim()->decodedFrames, 0);
  EXPECT_EQ(anim()->lastFrame, nullptr);
  EXPECT_EQ(table().size(), 6u);  // the table survives a reset
}

TEST_F(WebpAnimTest, SettingTheSameRateTwiceRebuildsTheSameTable) {
  Open("anim_80_40_120.webp");
  WebpAnimSetFPS(handle_, 25);
  const std::vector<int32_t> once = table();
  EXPECT_EQ(FrameShown(5), 3);
  WebpAnimSetFPS(handle_, 25);
  EXPECT_EQ(table(), once);
  // Setting a rate also rewinds decoding, even when the rate is unchanged, and the table is
  // replaced rather than extended.
  EXPECT_EQ(anim()->decodedFrames, 0);
  EXPECT_EQ(FrameShown(5), 3);
  EXPECT_EQ(anim()->decodedFrames, 3);
}

// The period is 1000 / fps in whole milliseconds. At 30 fps that is 33, and 100 is no multiple of
// it, so no table is left; at 10 fps each frame fills exactly one tick.
TEST_F(WebpAnimTest, DurationsNotMultipleOfThePeriodAreRefused) {
  Open("anim_100.webp");
  kelo::test::StdoutCapture capture;
  WebpAnimSetFPS(handle_, 30);  // period 33 ms
  EXPECT_EQ(WebpAnimGetFrameCount(handle_), 0);
  const std::string log = capture.Take();
  EXPECT_NE(log.find("WebpAnimSetFPS: invalid fps = 30 !!!, frame_index = 1, duration = 100"),
            std::string::npos) << log;
  EXPECT_NE(log.find("WebpAnimGetFrameCount: please call WebpAnimSetFPS first !!!"), std::string::npos);
  EXPECT_EQ(WebpAnimGetFrameData(handle_, 0), nullptr);
  WebpAnimSetFPS(handle_, 10);
  EXPECT_EQ(table(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(WebpAnimTest, RatesOutsideOneToThousandChangeNothing) {
  Open("anim_100.webp");
  WebpAnimSetFPS(handle_, 20);
  const std::vector<int32_t> before = table();
  kelo::test::StdoutCapture capture;
  WebpAnimSetFPS(handle_, 0);
  WebpAnimSetFPS(handle_, -3);
  WebpAnimSetFPS(handle_, 1001);  // would be a 0 ms period
  EXPECT_NE(capture.Take().find("WebpAnimSetFPS: fps < 1"), std::string::npos);
  EXPECT_EQ(table(), before);
  EXPECT_EQ(anim()->fps, 20);
  WebpAnimSetFPS(handle_, 1000);
  // A 1 ms period is the shortest allowed: three frames of 100 ms give 300 entries.
  EXPECT_EQ(table().size(), 300u);
}

TEST(WebpAnim, NullHandleAndStillFiles) {
  EXPECT_EQ(WebpAnimGetWidth(nullptr), 0);
  EXPECT_EQ(WebpAnimGetFrameCount(nullptr), 0);
  EXPECT_EQ(WebpAnimGetFrameData(nullptr, 0), nullptr);
  WebpAnimSetFPS(nullptr, 25);
  WebpAnimReset(nullptr);
  WebpAnimDelete(nullptr);
  const std::vector<uint8_t> still = ReadImageFixture("still_40x30.webp");
  // A still image is refused just like empty or null input, so callers must check for a null
  // handle.
  EXPECT_EQ(WebpAnimNew(still.data(), static_cast<int>(still.size())), nullptr);
  EXPECT_EQ(WebpAnimNew(still.data(), 0), nullptr);
  EXPECT_EQ(WebpAnimNew(nullptr, 10), nullptr);
}

}  // namespace
