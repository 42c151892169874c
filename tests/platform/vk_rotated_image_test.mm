// VKRotatedImage over the library's vkRotateImage (which buffer holds the result, the sizes, buffer
// reuse, refusals) and a new VKAvatarInfo's values and record.
#include "tests/platform/objc_test_support.h"

#include <cstring>

namespace kelo::test {
namespace {

class VKRotatedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = [[NSAutoreleasePool alloc] init];
    holder_ = [[VKRotatedImage alloc] init];
  }
  void TearDown() override {
    [holder_ release];
    [pool_ drain];
  }

  // A w x h BGRA image, each pixel holding its own index.
  static std::vector<uint32_t> Indexed(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i);
    return px;
  }
  static uint32_t At(const unsigned char* data, int w, int x, int y) {
    uint32_t v;
    std::memcpy(&v, data + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
    return v;
  }
  int Rotate(const std::vector<uint32_t>& px, int w, int h, int mode, BOOL fx, BOOL fy, int format = 0) {
    return [holder_ rotate:reinterpret_cast<const unsigned char*>(px.data()) inFormat:format width:w height:h
              rotationMode:mode flipX:fx flipY:fy];
  }

  NSAutoreleasePool* pool_ = nil;
  VKRotatedImage* holder_ = nil;
};

TEST_F(VKRotatedImageTest, QuarterTurnIsOnePassIntoTheFirstBuffer) {
  const std::vector<uint32_t> px = Indexed(640, 480);
  NSLogCapture log;
  ASSERT_EQ(Rotate(px, 640, 480, 1, NO, NO), 1);
  EXPECT_EQ(holder_.mWidth, 480);
  EXPECT_EQ(holder_.mHeight, 640);
  EXPECT_EQ(holder_.mBuffSize, 640 * 480 * 4);
  EXPECT_TRUE(log.Has("VKRotatedImage resize buffer: 1228800"));
  ASSERT_EQ(holder_.mData, holder_.mData1);
  // Clockwise: the input's top-left corner is the output's top-right one, its bottom-left the top-left.
  EXPECT_EQ(At(holder_.mData, 480, 479, 0), 0u);
  EXPECT_EQ(At(holder_.mData, 480, 0, 0), 479u * 640u);
}

TEST_F(VKRotatedImageTest, HalfTurnWithMirrorIsTwoPassesIntoTheSecondBuffer) {
  const std::vector<uint32_t> px = Indexed(8, 6);
  ASSERT_EQ(Rotate(px, 8, 6, 2, YES, NO), 1);
  EXPECT_EQ(holder_.mWidth, 8);
  EXPECT_EQ(holder_.mHeight, 6);
  ASSERT_EQ(holder_.mData, holder_.mData2);
  // A half turn mirrored left-right is a top-bottom flip.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(At(holder_.mData, 8, x, y), uint32_t((5 - y) * 8 + x)) << x << "," << y;
  // All three steps: the first buffer again.
  ASSERT_EQ(Rotate(px, 8, 6, 3, YES, YES), 1);
  EXPECT_EQ(holder_.mData, holder_.mData1);
  EXPECT_EQ(holder_.mWidth, 6);
}

TEST_F(VKRotatedImageTest, NoOperationKeepsTheLastResult) {
  const std::vector<uint32_t> px = Indexed(8, 6);
  ASSERT_EQ(Rotate(px, 8, 6, 1, NO, NO), 1);
  unsigned char* result = holder_.mData;
  for (int mode : {0, 4, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(Rotate(px, 8, 6, mode, NO, NO), 0);
    EXPECT_EQ(holder_.mData, result);
    EXPECT_EQ(holder_.mWidth, 8);  // the size is still reported
    EXPECT_EQ(holder_.mHeight, 6);
  }
}

TEST_F(VKRotatedImageTest, BuffersGrowOnlyAndAreReused) {
  const std::vector<uint32_t> large = Indexed(64, 32), small = Indexed(8, 4);
  ASSERT_EQ(Rotate(large, 64, 32, 1, NO, NO), 1);
  unsigned char* first = holder_.mData1;
  unsigned char* second = holder_.mData2;
  NSLogCapture log;
  ASSERT_EQ(Rotate(small, 8, 4, 0, YES, NO), 1);
  EXPECT_EQ(holder_.mBuffSize, 64 * 32 * 4);
  EXPECT_EQ(holder_.mData1, first);
  EXPECT_EQ(holder_.mData2, second);
  EXPECT_FALSE(log.Has("resize buffer"));
  EXPECT_EQ(At(holder_.mData, 8, 0, 0), 7u);
  // A 4:2:0 image of the same pixel count needs less than the packed one had.
  std::vector<uint32_t> nv(64 * 32 * 3 / 8);
  ASSERT_EQ(Rotate(nv, 64, 32, 2, NO, NO, FRAME_FORMAT_NV12_PLANES), 1);
  EXPECT_EQ(holder_.mData1, first);
}

TEST_F(VKRotatedImageTest, RefusedSizesAndFormatsProduceNothing) {
  const std::vector<uint32_t> px = Indexed(4, 4);
  struct Case {
    int w, h, format;
    const char* line;
  };
  for (const Case& c : {Case{0, 5, 0, "image size error. widht: 0, heiht: 5"},
                        Case{4, -3, 0, "image size error. widht: 4, heiht: -3"},
                        Case{40000, 40000, 0, "image size error. widht: 40000, heiht: 40000"},
                        Case{4, 4, 2, "invalid image format"}, Case{4, 4, 13, "invalid image format"}}) {
    SCOPED_TRACE(c.line);
    NSLogCapture log;
    EXPECT_EQ(Rotate(px, c.w, c.h, 1, NO, NO, c.format), 0);
    EXPECT_TRUE(log.Has(c.line));
    EXPECT_EQ(holder_.mBuffSize, 0);
    EXPECT_TRUE(holder_.mData1 == nullptr);
  }
  // Odd 4:2:0 sizes are the rotation's to refuse.
  EXPECT_EQ(Rotate(px, 3, 3, 1, NO, NO, FRAME_FORMAT_NV12_PLANES), 0);
}

TEST_F(VKRotatedImageTest, ReleaseLogsAndFreesTheBuffers) {
  const std::vector<uint32_t> px = Indexed(4, 4);
  ASSERT_EQ(Rotate(px, 4, 4, 1, NO, NO), 1);
  NSLogCapture log;
  [holder_ release];
  holder_ = nil;
  EXPECT_TRUE(log.Has("dealloc"));
}

TEST(VKAvatarInfoTest, StartsAtIdentityWithItsRecordPointingIntoItself) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VKAvatarInfo* a = [[VKAvatarInfo alloc] init];
  EXPECT_EQ(a->rotation[0], 0.f);
  EXPECT_EQ(a->rotation[2], 0.f);
  EXPECT_EQ(a->rotation[3], 1.f);
  for (float v : a->landmarks) ASSERT_EQ(v, 0.f);
  for (float v : a->expression) ASSERT_EQ(v, 0.f);
  EXPECT_EQ(a->rotationMode, 0.f);
  EXPECT_EQ(a->isValid, 0);
  EXPECT_EQ(a->info.p_translation, a->translation);
  EXPECT_EQ(a->info.p_rotation, a->rotation);
  EXPECT_EQ(a->info.p_expression, a->expression);
  EXPECT_EQ(a->info.rotation_mode, &a->rotationMode);
  EXPECT_EQ(a->info.pupil_pos, a->pupilPos);
  EXPECT_EQ(a->info.is_valid, 0);
  [a release];
  [pool drain];
}

}  // namespace
}  // namespace kelo::test
