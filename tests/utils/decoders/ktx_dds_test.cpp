/*
 * Tests the KTX and DDS readers, the format tables behind the DDS one, and the global load
 * quality. The Ktx and Dds helpers load a fixture at a given quality, and the tests then compare
 * the target, formats, ranges and storage sizes of the result. Many fixtures carry their level,
 * face or layer number as the byte value of that part, so FirstByte can tell whether getData
 * reached the right place. The two readers treat quality differently: KTX drops levels while
 * reading, DDS keeps them and sets skipLevels.
 */
#include "utils/ktx_dds_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image_fixtures.h"

namespace {

using imgTool::KTXDDSImage;
using imgTool::LoadQuality;
using kelo::test::ReadImageFixture;

constexpr int kTex2D = 0x0DE1, kTex1D = 0x0DE0, kTex3D = 0x806F, kCube = 0x8513,
              kArray2D = 0x8C1A, kArray1D = 0x8C18;

// The unique_ptr owns the image, so a test that stops at a failed ASSERT still frees it. A refused
// file gives a null pointer, which the tests check as false.
std::unique_ptr<KTXDDSImage> Ktx(const char* name, LoadQuality q = imgTool::LOAD_QUALITY_FULL) {
  return std::unique_ptr<KTXDDSImage>(imgTool::loadKTXImage(ReadImageFixture(name), q));
}
std::unique_ptr<KTXDDSImage> Dds(const char* name, LoadQuality q = imgTool::LOAD_QUALITY_FULL) {
  return std::unique_ptr<KTXDDSImage>(imgTool::loadDDSImage(ReadImageFixture(name), q));
}

// Returns 0xEE when there is no data for the place asked for. None of the values expected in these
// tests equals it, so a missing level shows up as a mismatch.
uint8_t FirstByte(const KTXDDSImage& img, int layer, int face, int level) {
  int size = 0;
  const uint8_t* p = img.storage.getData(layer, face, level, size);
  return p && size > 0 ? p[0] : 0xEE;
}

// Lower qualities drop the largest levels at read time; every level's fixture bytes are
// level + 1, so the first byte kept names the file level it came from.
TEST(KtxRead, LoadQualityDropsTheLargestLevels) {
  // firstFileLevel is the number of levels dropped from the front of the file, and levels is what
  // remains.
  struct Case {
    const char* file;
    LoadQuality quality;
    glm::ivec3 extent;
    int levels, firstFileLevel, target;
  };
  // Quarter quality drops two levels: 256 becomes 64, 9 levels become 7, and the first byte kept
  // is 3. At least one level stays, so a two-level file loses only one and a one-level file none.
  // A file that states 0 levels is read as having one.
  const Case cases[] = {
      {"ktx_etc2_256_9levels.ktx", imgTool::LOAD_QUALITY_FULL, {256, 256, 1}, 9, 0, kTex2D},
      {"ktx_etc2_256_9levels.ktx", imgTool::LOAD_QUALITY_HALF, {128, 128, 1}, 8, 1, kTex2D},
      {"ktx_etc2_256_9levels.ktx", imgTool::LOAD_QUALITY_QUARTER, {64, 64, 1}, 7, 2, kTex2D},
      {"ktx_rgba8_1level.ktx", imgTool::LOAD_QUALITY_QUARTER, {4, 4, 1}, 1, 0, kTex2D},
      {"ktx_rgba8_2levels.ktx", imgTool::LOAD_QUALITY_QUARTER, {2, 2, 1}, 1, 1, kTex2D},
      {"ktx_rgba8_0levels.ktx", imgTool::LOAD_QUALITY_FULL, {4, 4, 1}, 1, 0, kTex2D},
      // The height halves to 0, but the texture stays a 2D one with a height of 1.
      {"ktx_rgba8_8x2_4levels.ktx", imgTool::LOAD_QUALITY_QUARTER, {2, 1, 1}, 2, 2, kTex2D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " quality " + std::to_string(c.quality));
    const auto img = Ktx(c.file, c.quality);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->target, c.target);
    EXPECT_EQ(img->storage.extent, c.extent);
    EXPECT_EQ(img->storage.levels, c.levels);
    EXPECT_EQ(img->maxLevel, c.levels - 1);
    // The dropped levels are already gone from the storage, so nothing is left for a later step to
    // skip.
    EXPECT_EQ(img->skipLevels, 0);
    for (int l = 0; l < c.levels; ++l) EXPECT_EQ(FirstByte(*img, 0, 0, l), c.firstFileLevel + l + 1);
  }
  const auto full = Ktx("ktx_etc2_256_9levels.ktx");
  const auto quarter = Ktx("ktx_etc2_256_9levels.ktx", imgTool::LOAD_QUALITY_QUARTER);
  EXPECT_EQ(full->internalFormat, 0x9274);
  EXPECT_EQ(full->format, 0);
  // ETC2 RGB takes 8 bytes per 4 x 4 block, so level 0 is 64 * 64 * 8 = 32768 bytes. The levels
  // below 4 x 4 still take a whole block, which is why the quarter sum ends in three eights.
  EXPECT_EQ(full->storage.totalSize, 43704);
  EXPECT_EQ(quarter->storage.totalSize, 2048 + 512 + 128 + 32 + 8 + 8 + 8);
}

TEST(KtxRead, TargetsAndRanges) {
  const auto cube = Ktx("ktx_rgba8_cube.ktx");
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->target, kCube);
  EXPECT_EQ(cube->maxFace, 5);
  EXPECT_EQ(cube->maxLevel, 2);
  EXPECT_EQ(cube->internalFormat, 0x8058);
  EXPECT_EQ(cube->format, 0x1908);
  EXPECT_EQ(cube->type, 0x1401);
  // The KTX cube fixture has the level in the high four bits and the face in the low ones; the DDS
  // cube further down has them the other way round.
  for (int face = 0; face < 6; ++face)
    for (int level = 0; level < 3; ++level) EXPECT_EQ(FirstByte(*cube, 0, face, level), (level << 4) | face);

  const auto array = Ktx("ktx_rgba8_array.ktx");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->target, kArray2D);
  EXPECT_EQ(array->maxLayer, 1);
  // Layer 1 is marked by bit 3, so layer 1 of level 1 starts with 0x18.
  EXPECT_EQ(FirstByte(*array, 1, 0, 1), (1 << 4) | (1 << 3));

  const auto volume = Ktx("ktx_rgba8_3d.ktx");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->target, kTex3D);
  EXPECT_EQ(volume->storage.extent, glm::ivec3(4, 4, 2));
  // Depth counts in the extent: 4 * 4 * 2 pixels of 4 bytes make 128.
  EXPECT_EQ(volume->storage.totalSize, 128);

  const auto etc1 = Ktx("ktx_etc1_8x8.ktx");
  ASSERT_TRUE(etc1);
  EXPECT_EQ(etc1->internalFormat, 0x8D64);
  // 8 x 8 pixels are four blocks of 8 bytes.
  EXPECT_EQ(etc1->storage.totalSize, 32);
}

TEST(KtxRead, RefusesMismatchedSizesAndBigEndianFiles) {
  kelo::test::StdoutCapture capture;
  EXPECT_FALSE(Ktx("ktx_bad_imagesize.ktx"));
  // Take ends the capture here, so the two refusals below are checked by their result only.
  EXPECT_NE(capture.Take().find("layer face level error!!!!!! 64, 60"), std::string::npos);
  EXPECT_FALSE(Ktx("ktx_big_endian.ktx"));
  EXPECT_FALSE(Ktx("dds_rgba8.dds"));  // not a KTX identifier
}

// Without the DX10 header the pixel-format masks or the FourCC choose the format.
TEST(DdsRead, FormatsWithoutDx10Header) {
  struct Case {
    const char* file;
    int internalFormat, format, type;
  };
  // The BGRA and RGBA files expect the same three values, since the BGRA bytes are reordered on
  // loading. A compressed format has 0 for both format and type.
  const Case cases[] = {
      {"dds_bgra8.dds", 0x8058, 0x1908, 0x1401},      {"dds_rgba8.dds", 0x8058, 0x1908, 0x1401},
      {"dds_bgrx8.dds", 0x8051, 0x80E1, 0x1401},      {"dds_fourcc113.dds", 0x881A, 0x1908, 0x8D61},
      {"dds_fourcc116.dds", 0x8814, 0x1908, 0x1406},  {"dds_etc.dds", 0x8D64, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto img = Dds(c.file);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->target, kTex2D);
    EXPECT_EQ(img->internalFormat, c.internalFormat);
    EXPECT_EQ(img->format, c.format);
    EXPECT_EQ(img->type, c.type);
    EXPECT_EQ(img->maxLevel, 0);
  }
  EXPECT_EQ(Dds("dds_etc.dds")->storage.blockSize, 8);
}

TEST(DdsRead, RedAndBlueSwapOnlyForBgraMasks) {
  const auto swapped = Dds("dds_bgra8.dds");
  const auto kept = Dds("dds_rgba8.dds");
  ASSERT_TRUE(swapped && kept);
  // Both files hold these same bytes; only the masks in the header differ. Swapping bytes 0 and 2
  // turns 30 20 10 40 into 10 20 30 40.
  const std::vector<uint8_t> filePixel = {0x30, 0x20, 0x10, 0x40};
  for (int i = 0; i < 64; i += 4) {
    EXPECT_EQ(std::vector<uint8_t>(swapped->storage.data.begin() + i, swapped->storage.data.begin() + i + 4),
              (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(std::vector<uint8_t>(kept->storage.data.begin() + i, kept->storage.data.begin() + i + 4), filePixel);
  }
}

TEST(DdsRead, FormatsAndTargetsWithDx10Header) {
  const auto rgba = Dds("dds_dx10_rgba8.dds");
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->internalFormat, 0x8058);
  EXPECT_EQ(rgba->target, kTex2D);
  EXPECT_EQ(rgba->maxLevel, 2);
  // Levels of 4 x 4, 2 x 2 and 1 x 1 pixels at 4 bytes each.
  EXPECT_EQ(rgba->storage.levelSizes, (std::vector<int32_t>{64, 16, 4}));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(FirstByte(*rgba, 0, 0, l), l);

  const auto astc = Dds("dds_dx10_astc4x4.dds");
  ASSERT_TRUE(astc);
  EXPECT_EQ(astc->internalFormat, 0x93B0);
  EXPECT_EQ(astc->format, 0);

  const auto array = Dds("dds_dx10_array.dds");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->target, kArray2D);
  EXPECT_EQ(array->storage.layers, 1);  // arrays keep one layer

  const auto line = Dds("dds_dx10_1d.dds");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->target, kTex1D);

  // The same channel order loads from a file without the DX10 header, where the masks are used
  // instead of the DXGI number.
  EXPECT_FALSE(Dds("dds_dx10_bgra8.dds"));  // DXGI 87 has no DX10 row
}

TEST(DdsRead, CubeVolumeAndMipCounts) {
  const auto cube = Dds("dds_cube_10levels.dds");
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->target, kCube);
  EXPECT_EQ(cube->maxFace, 5);
  // The base is 8 x 8, which reaches 1 x 1 after four levels. The file's count of ten is kept all
  // the same, and the levels past 1 x 1 can be read too.
  EXPECT_EQ(cube->maxLevel, 9);
  for (int face = 0; face < 6; ++face)
    for (int level = 0; level < 10; ++level) EXPECT_EQ(FirstByte(*cube, 0, face, level), (face << 4) | level);

  const auto volume = Dds("dds_volume.dds");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->target, kTex3D);
  // With a depth of 2, maxLayer is 1, the index of the last slice.
  EXPECT_EQ(volume->maxLayer, 1);
  EXPECT_EQ(volume->storage.extent, glm::ivec3(4, 4, 2));

  const auto single = Dds("dds_mip0.dds");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->maxLevel, 0);
  EXPECT_EQ(single->storage.levels, 1);
}

// DDS keeps every level and only records how many the cube upload leaves out.
TEST(DdsRead, LoadQualityOnlySetsSkipLevels) {
  // At q = 2 the cube still has ten levels and its 8 x 8 extent, with skipLevels at 2. The
  // single-level file stays at 0 because its only level can't be skipped.
  for (int q = 0; q <= 2; ++q) {
    const auto cube = Dds("dds_cube_10levels.dds", static_cast<LoadQuality>(q));
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->skipLevels, q);
    EXPECT_EQ(cube->storage.levels, 10);
    EXPECT_EQ(cube->storage.extent, glm::ivec3(8, 8, 1));
    const auto single = Dds("dds_mip0.dds", static_cast<LoadQuality>(q));
    EXPECT_EQ(single->skipLevels, 0);
  }
  // Of three levels two are skipped, which leaves the smallest.
  EXPECT_EQ(Dds("dds_dx10_rgba8.dds", imgTool::LOAD_QUALITY_QUARTER)->skipLevels, 2);
}

// Formats the storage sizes at 4 bytes per pixel need more than the file holds: refused.
TEST(DdsRead, FilesSmallerThanTheirStorageAreRefused) {
  // RGB24 takes 3 bytes per pixel and DXT1 half a byte, both below the 4 that the storage
  // reserves. The third file is refused for another reason: it is a KTX file.
  EXPECT_FALSE(Dds("dds_rgb24.dds"));
  EXPECT_FALSE(Dds("dds_dxt1.dds"));
  EXPECT_FALSE(Dds("ktx_rgba8_1level.ktx"));
}

// The lookups return row numbers that start at 1, with -1 for not found, so the row must be
// reduced by one before it indexes the table. Both tables must keep the same number of rows.
TEST(DdsTables, LookupsReachTheirRows) {
  const auto& gl = imgTool::glFormatDescTable();
  const auto& dds = imgTool::ddsTranslateTable();
  ASSERT_EQ(gl.size(), 209u);
  ASSERT_EQ(dds.size(), 209u);
  // Packs four characters with the first in the lowest byte, as they lie in a DDS file: "ETC "
  // gives 0x20435445. Plain numbers such as 113 go through the same lookup.
  auto fourcc = [](const char* s) { return int(uint8_t(s[0]) | uint8_t(s[1]) << 8 | uint8_t(s[2]) << 16 | uint8_t(s[3]) << 24); };
  kelo::test::StdoutCapture capture;
  struct FourCCCase {
    int fourCC, internal, external, type;
  };
  const FourCCCase fourccs[] = {
      {fourcc("GLI1"), 0xFFFE, 0x8227, 0xFFFD}, {26, 0x8056, 0x1908, 0x8033}, {fourcc("DX10"), 0x8229, 0x1903, 0x1401},
      {21, 0x93A1, 0x80E1, 0x1401},             {113, 0x881A, 0x1908, 0x8D61}, {fourcc("DXT5"), 0x83F3, 0, 0},
      {fourcc("ETC "), 0x8D64, 0, 0},           {81, 0x8042, 0x1909, 0x1403},  {fourcc("ATCI"), 0x87EE, 0, 0},
  };
  for (const FourCCCase& c : fourccs) {
    const int row = imgTool::findGLFormat(c.fourCC);
    ASSERT_GE(row, 1) << c.fourCC;
    EXPECT_EQ(gl[row - 1].internalFormat, c.internal) << c.fourCC;
    EXPECT_EQ(gl[row - 1].externalFormat, c.external) << c.fourCC;
    EXPECT_EQ(gl[row - 1].type, c.type) << c.fourCC;
  }
  EXPECT_EQ(imgTool::findGLFormat(fourcc("GLI1")), 1);
  EXPECT_EQ(imgTool::findGLFormat(12345), -1);
  // An unknown code is also printed, so the capture has to be open before the lookup.
  EXPECT_NE(capture.Take().find("format------------12345"), std::string::npos);

  // Pairs of a DXGI number and the internal format expected for it. Two numbers may share a
  // format, as 29 and 91 do.
  const int dxgi[][2] = {{3, 0x8D70}, {28, 0x8058}, {29, 0x8C43}, {61, 0x8229}, {88, 0x8051},
                         {91, 0x8C43}, {93, 0x8C41}, {134, 0x93B0}, {135, 0x93D0}, {187, 0x93DD}};
  for (const auto& d : dxgi) {
    const int row = imgTool::findGLFormat10(0, d[0]);
    ASSERT_GE(row, 1) << d[0];
    EXPECT_EQ(gl[row - 1].internalFormat, d[1]) << d[0];
  }
  EXPECT_EQ(imgTool::findGLFormat10(0, 87), -1);
  EXPECT_EQ(imgTool::findGLFormat10(0, 71), -1);
  // Pairs of a row number and its internal format, from the first row to the last. A row inserted
  // or removed in the middle would shift those after it and fail here.
  const int fixed[][2] = {{1, 0xFFFE}, {9, 0x8229}, {10, 0x8F94}, {23, 0x8051}, {30, 0x8051}, {37, 0x8058},
                          {58, 0x8059}, {77, 0x822C}, {97, 0x881A}, {100, 0x822E}, {109, 0x8814},
                          {204, 0x8042}, {205, 0x803E}, {207, 0x8051}, {209, 0x2A10}};
  for (const auto& f : fixed) EXPECT_EQ(gl[f[0] - 1].internalFormat, f[1]) << "row " << f[0];

  // The fields are size, flags, FourCC, bit count and the red, green, blue and alpha masks. Red in
  // the lowest byte fits row 37 but not row 30, and row 0 is refused because rows start at 1.
  imgTool::DDSPixelFormat pf{32, 0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  EXPECT_TRUE(imgTool::ISBITMASK(pf, 37));
  EXPECT_FALSE(imgTool::ISBITMASK(pf, 30));
  EXPECT_FALSE(imgTool::ISBITMASK(pf, 0));
}

// The setter returns 1 when it takes the value and 0 when it refuses it, in which case the earlier
// value stays.
TEST(LoadQuality, SetterAcceptsZeroToTwo) {
  EXPECT_EQ(Load_Quality, 0);
  EXPECT_EQ(vkSetLoadQuality(2), 1);
  EXPECT_EQ(imgTool::CurrentLoadQuality(), imgTool::LOAD_QUALITY_QUARTER);
  EXPECT_EQ(vkSetLoadQuality(3), 0);
  EXPECT_EQ(vkSetLoadQuality(-1), 0);
  EXPECT_EQ(Load_Quality, 2);
  // The quality is global, so it is set back to 0 for tests that run later in the same process.
  EXPECT_EQ(vkSetLoadQuality(0), 1);
  EXPECT_EQ(Load_Quality, 0);
}

}  // namespace
