/*
 * Tests how pictures are recognised and loaded: getPicFormat sniffs the leading bytes, LoadImage
 * decodes PNG and JPEG, and LoadWebP handles still and animated WebP. The loaders return a
 * CPNGImage, in which a decoded picture sits in data as four bytes per pixel, while an animated
 * WebP leaves data empty and sets animation instead. Failures are seen both in the emptied result
 * and in the warning printed to standard output, so the capture has to start before the load.
 */
#include "utils/image_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_fixtures.h"
#include "utils/webp_anim.h"

namespace {

using kelo::test::ReadImageFixture;
using namespace std::string_literals;

// Copies by the string's length, so zero bytes inside it survive.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The stride is four bytes per pixel whatever channels says, because channels reports the source:
// a grey PNG has channels 1 and still four bytes per pixel. In a 300-wide image, (10, 150) starts
// at byte (150 * 300 + 10) * 4 = 180040.
const uint8_t* Pixel(const imgTool::CPNGImage& img, int x, int y) {
  return img.data.get() + (static_cast<size_t>(y) * img.width + x) * 4;
}

TEST(PicFormat, SniffsByContentInTableOrder) {
  struct Case {
    std::string bytes;
    PicFormat expected;
  };
  // The s suffix keeps the embedded zero bytes, which a plain literal converted to std::string
  // would cut off. The Exif literal is split because the E would otherwise be read as another hex
  // digit of \x16. Twelve bytes is the shortest input that gets recognised.
  const Case cases[] = {
      {"\xAB\x4B\x54\x58\x20\x31\x31\xBB\x0D\x0A\x1A\x0A"s, PIC_FORMAT_KTX},
      {"\xAB\x4B\x54\x58\x21\x31\x31\xBB\x0D\x0A\x1A\x0A"s, PIC_FORMAT_OTHER},
      {"DDS \x7c\0\0\0\0\0\0\0"s, PIC_FORMAT_DDS},
      {"RIFF\x10\0\0\0WEBPVP8 "s, PIC_FORMAT_WEBP},
      {"XXXXYYYYWEBP"s, PIC_FORMAT_WEBP},             // only bytes 8..11 decide
      {"DDS xxxxWEBP"s, PIC_FORMAT_DDS},              // the DDS test comes first
      {"\x89PNG\r\n\x1a\n\0\0\0\0"s, PIC_FORMAT_PNG},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01"s, PIC_FORMAT_JPEG},
      {"\xFF\xD8\xFF\xE1\0\x16" "Exif\0\0"s, PIC_FORMAT_OTHER},
      {"\x89PNG\r\n\x1a\n\0\0\0"s, PIC_FORMAT_OTHER},  // 11 bytes: too short to look at
      {""s, PIC_FORMAT_OTHER},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = Bytes(c.bytes);
    EXPECT_EQ(getPicFormat(b), c.expected) << c.bytes;
  }
  // A null pointer is answered with PIC_FORMAT_OTHER even when the length claims data.
  EXPECT_EQ(getPicFormat(nullptr, 100), PIC_FORMAT_OTHER);
  EXPECT_EQ(getPicFormat(ReadImageFixture("jfif_64x64.jpg")), PIC_FORMAT_JPEG);
  EXPECT_EQ(getPicFormat(ReadImageFixture("exif_64x64.jpg")), PIC_FORMAT_OTHER);
  EXPECT_EQ(getPicFormat(ReadImageFixture("rgba_300x200.png")), PIC_FORMAT_PNG);
  EXPECT_EQ(getPicFormat(ReadImageFixture("anim_100.webp")), PIC_FORMAT_WEBP);
  EXPECT_EQ(getPicFormat(ReadImageFixture("ktx_rgba8_1level.ktx")), PIC_FORMAT_KTX);
  EXPECT_EQ(getPicFormat(ReadImageFixture("dds_rgba8.dds")), PIC_FORMAT_DDS);
}

TEST(LoadImage, RgbaPng) {
  const imgTool::CPNGImage img = imgTool::LoadImage(ReadImageFixture("rgba_300x200.png"));
  ASSERT_TRUE(img.data);
  EXPECT_EQ(img.width, 300);
  EXPECT_EQ(img.height, 200);
  EXPECT_EQ(img.channels, 4);
  EXPECT_EQ(img.animation, nullptr);
  // Red stays 255 at alpha 128, so the colour is not premultiplied; otherwise it would be about
  // 128.
  const uint8_t* left = Pixel(img, 10, 150);
  const uint8_t* right = Pixel(img, 290, 10);
  EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{255, 0, 0, 128}));
  EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{0, 255, 0, 255}));
}

TEST(LoadImage, GreyPngBecomesOpaqueRgba) {
  const imgTool::CPNGImage img = imgTool::LoadImage(ReadImageFixture("grey_48x64.png"));
  ASSERT_TRUE(img.data);
  EXPECT_EQ(img.width, 48);
  EXPECT_EQ(img.height, 64);
  EXPECT_EQ(img.channels, 1);
  // Equal channels alone would also hold for a blank picture, so at least one pixel must differ
  // from the first.
  bool varies = false;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = Pixel(img, x, y);
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
      ASSERT_EQ(p[3], 255);
      varies |= p[0] != Pixel(img, 0, 0)[0];
    }
  }
  EXPECT_TRUE(varies);
}

// Both JPEGs decode through stb_image, whatever the sniffing says of them.
TEST(LoadImage, JfifAndExifJpeg) {
  for (const char* name : {"jfif_64x64.jpg", "exif_64x64.jpg"}) {
    const imgTool::CPNGImage img = imgTool::LoadImage(ReadImageFixture(name));
    ASSERT_TRUE(img.data) << name;
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.channels, 3);
    const uint8_t* p = Pixel(img, 32, 32);  // #3366CC
    // JPEG is lossy, so the colour may be off by up to 3 per channel; the filled-in alpha must be
    // exact.
    EXPECT_NEAR(p[0], 0x33, 3) << name;
    EXPECT_NEAR(p[1], 0x66, 3) << name;
    EXPECT_NEAR(p[2], 0xCC, 3) << name;
    EXPECT_EQ(p[3], 255);
  }
}

// No partial result is left behind: the pointer is null and the sizes and channels are zero.
TEST(LoadImage, FailureGivesEmptyImageAndWarns) {
  kelo::test::StdoutCapture capture;
  const std::vector<uint8_t> junk = Bytes("definitely not a picture");
  const imgTool::CPNGImage img = imgTool::LoadImage(junk);
  EXPECT_NE(capture.Take().find("load png image failed!!!!"), std::string::npos);
  EXPECT_FALSE(img.data);
  EXPECT_EQ(img.width, 0);
  EXPECT_EQ(img.height, 0);
  EXPECT_EQ(img.channels, 0);
}

TEST(LoadWebP, StillWebpDecodesIntoOneBuffer) {
  const imgTool::CPNGImage img = imgTool::LoadWebP(ReadImageFixture("still_40x30.webp"));
  ASSERT_TRUE(img.data);
  EXPECT_EQ(img.animation, nullptr);
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 30);
  EXPECT_EQ(img.channels, 4);
  // One sample near the top and one near the bottom, in different colours, would catch a picture
  // decoded upside down.
  EXPECT_EQ(std::vector<int>(Pixel(img, 5, 5), Pixel(img, 5, 5) + 4), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<int>(Pixel(img, 5, 25), Pixel(img, 5, 25) + 4),
            (std::vector<int>{255, 255, 255, 255}));
}

// The size is filled in although no frame has been decoded into data. The test releases the
// decoder itself through WebpAnimDelete.
TEST(LoadWebP, AnimatedWebpGivesItsDecoder) {
  imgTool::CPNGImage img = imgTool::LoadWebP(ReadImageFixture("anim_80_40_120.webp"));
  ASSERT_NE(img.animation, nullptr);
  EXPECT_FALSE(img.data);
  EXPECT_EQ(img.width, 32);
  EXPECT_EQ(img.height, 24);
  WebpAnimDelete(img.animation);
}

TEST(LoadWebP, FailureGivesEmptyImageAndWarns) {
  std::vector<uint8_t> truncated = ReadImageFixture("still_40x30.webp");
  // Only the tail is cut, so the header with the picture size is still there; the width must be 0
  // all the same.
  truncated.resize(truncated.size() - 10);
  kelo::test::StdoutCapture capture;
  const imgTool::CPNGImage img = imgTool::LoadWebP(truncated);
  EXPECT_NE(capture.Take().find("load webp image failed!!!!"), std::string::npos);
  EXPECT_FALSE(img.data);
  EXPECT_EQ(img.width, 0);
  EXPECT_EQ(img.animation, nullptr);
}

// AllocImage sets the size fields and the buffer but leaves animation as it was. A refused call
// keeps the earlier size.
TEST(CPNGImage, AllocImage) {
  imgTool::CPNGImage img;
  int marker = 0;
  img.animation = &marker;
  ASSERT_TRUE(img.AllocImage(3, 2, 4));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.channels, 4);
  EXPECT_EQ(img.animation, &marker);
  img.data[23] = 1;  // 24 bytes (ASan checks the bound)
  // 65536 * 65536 * 4 is 2^34, which would wrap to 0 in 32 bits and look like a tiny request.
  EXPECT_FALSE(img.AllocImage(65536, 65536, 4));
  EXPECT_FALSE(img.AllocImage(0, 2, 4));
  EXPECT_EQ(img.width, 3);
}

}  // namespace
