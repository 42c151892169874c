/*
 * Pins down how TextureLinearStorage packs a texture into one buffer: mip levels run inside a
 * face, faces inside a layer, layers last. Tests on a storage object call initialize first, since
 * the sizes, the offset table and the data buffer come from it. The expected numbers follow from
 * the bytes per block and the block footprint of each format, so a change to that table also
 * shifts the offsets checked here. The last test sets the stored size against what a driver holds
 * after decoding.
 */
#include "utils/texture_storage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using imgTool::TextureLinearStorage;

// Sides halve from 256 down to 1, and a level smaller than the 4x4 block still takes a whole
// 8-byte block. Level 0 is 64 * 64 * 8 = 32768 bytes; levels 6 to 8 take 8 each.
TEST(TextureStorage, Etc2MipChainKeepsOneBlockPerSmallLevel) {
  TextureLinearStorage s;
  ASSERT_TRUE(s.initialize(0x9274, {256, 256, 1}, 1, 1, 9));
  EXPECT_EQ(s.blockCount, glm::ivec3(64, 64, 1));
  EXPECT_EQ(s.levelSizes, (std::vector<int32_t>{32768, 8192, 2048, 512, 128, 32, 8, 8, 8}));
  EXPECT_EQ(s.totalSize, 43704);
  EXPECT_EQ(s.data.size(), 43704u);
  for (int l = 0; l < 9; ++l) EXPECT_EQ(s.getSizeByLevel(l), s.getImageMemorySize(l));
  EXPECT_EQ(s.getExtentByLevel(8), glm::ivec3(1, 1, 1));
}

TEST(TextureStorage, CubeMapFacesFollowEachOther) {
  TextureLinearStorage s;
  ASSERT_TRUE(s.initialize(0x8058, {4, 4, 1}, 1, 6, 3));
  EXPECT_EQ(s.levelSizes, (std::vector<int32_t>{64, 16, 4}));
  // Level bounds are inclusive: levels 0 to 2 give 64 + 16 + 4 = 84 bytes. Level 1 of face 2
  // starts after two whole faces and one level 0, at 2 * 84 + 64 = 232.
  EXPECT_EQ(s.getFaceSize(0, 2), 84);
  EXPECT_EQ(s.baseOffset(0, 2, 1), 232);
  EXPECT_EQ(s.imageOffsets[s.getCacheIndex(0, 2, 1)], 232);
  EXPECT_EQ(s.totalSize, 504);
  EXPECT_EQ(s.getLayerSize(0, 5, 0, 2), 504);
  // A range whose first level lies above its last is empty and gives 0.
  EXPECT_EQ(s.getFaceSize(2, 1), 0);
  EXPECT_EQ(s.getLayerSize(0, 5, 2, 1), 0);
}

TEST(TextureStorage, ArrayLayersFollowEachOther) {
  TextureLinearStorage s;
  ASSERT_TRUE(s.initialize(0x8058, {2, 2, 1}, 2, 1, 2));
  EXPECT_EQ(s.getFaceSize(0, 1), 20);
  EXPECT_EQ(s.baseOffset(1, 0, 0), 20);
  EXPECT_EQ(s.baseOffset(1, 0, 1), 36);
  int size = 0;
  const uint8_t* last = s.getData(1, 0, 1, size);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(last, s.data.data() + 36);
  // Every offset from the table agrees with the one computed from the sizes.
  for (int layer = 0; layer < 2; ++layer)
    for (int level = 0; level < 2; ++level)
      EXPECT_EQ(s.imageOffsets[s.getCacheIndex(layer, 0, level)], s.baseOffset(layer, 0, level));
}

// Partial edge blocks count: a 6-pixel ETC row needs two blocks, and each level's block
// count follows its own pixel size (the sizes a container stores).
TEST(TextureStorage, BlockCountsRoundUp) {
  TextureLinearStorage etc;
  ASSERT_TRUE(etc.initialize(0x8D64, {6, 6, 1}, 1, 1, 2));
  EXPECT_EQ(etc.blockCount, glm::ivec3(2, 2, 1));
  EXPECT_EQ(etc.levelSizes, (std::vector<int32_t>{32, 8}));

  TextureLinearStorage astc;
  ASSERT_TRUE(astc.initialize(0x93B4, {100, 100, 1}, 1, 1, 3));  // 6x6 footprint
  EXPECT_EQ(astc.blockCount, glm::ivec3(17, 17, 1));
  // Sides of 100, 50 and 25 pixels need 17, 9 and 5 blocks. Halving the block count instead would
  // turn 17 into 8, one block short per side.
  EXPECT_EQ(astc.levelSizes, (std::vector<int32_t>{17 * 17 * 16, 9 * 9 * 16, 5 * 5 * 16}));
  EXPECT_EQ(astc.getBlockCountByLevel(1), glm::ivec3(9, 9, 1));
}

TEST(TextureStorage, BlockTable) {
  struct Row {
    int format, size;
    glm::ivec3 extent;
  };
  const Row rows[] = {
      {0x8058, 4, {1, 1, 1}},   {0x8814, 16, {1, 1, 1}}, {0x881A, 8, {1, 1, 1}},
      {0x881B, 6, {1, 1, 1}},   {0x8C3A, 4, {1, 1, 1}},  {0x93A1, 4, {1, 1, 1}},
      {0x8D64, 8, {4, 4, 1}},   {0x9274, 8, {4, 4, 1}},  {0x9278, 16, {4, 4, 1}},
      {0x93B0, 16, {4, 4, 1}},  {0x93B1, 16, {5, 4, 1}}, {0x93B7, 16, {8, 8, 1}},
      {0x93BD, 16, {12, 12, 1}},
      // Outside the table everything is 4 bytes per pixel, compressed or not.
      {0x83F1, 4, {1, 1, 1}},   {0x93D0, 4, {1, 1, 1}},  {0x8051, 4, {1, 1, 1}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(imgTool::getBlockSize(r.format), r.size) << std::hex << r.format;
    EXPECT_EQ(imgTool::getBlockExtent(r.format), r.extent) << std::hex << r.format;
  }
}

TEST(TextureStorage, CopyDataChecksTheSource) {
  TextureLinearStorage s;
  ASSERT_TRUE(s.initialize(0x8058, {2, 2, 1}, 1, 1, 2));
  std::vector<unsigned char> src(20);
  std::iota(src.begin(), src.end(), 1);
  EXPECT_TRUE(s.CopyData(0, 0, 0, src, 0));
  // The last argument is an offset into src: level 1 needs 4 bytes, so 16 just fits the 20-byte
  // source.
  EXPECT_TRUE(s.CopyData(0, 0, 1, src, 16));
  EXPECT_EQ(std::vector<uint8_t>(s.data.begin(), s.data.end()), std::vector<uint8_t>(src.begin(), src.end()));
  EXPECT_FALSE(s.CopyData(0, 0, 1, src, 17));  // one byte short
  EXPECT_FALSE(s.CopyData(0, 0, 0, src, 1000));
  EXPECT_FALSE(s.CopyData(0, 0, 2, src, 0));  // no such level
  int size = -1;
  EXPECT_EQ(s.getData(1, 0, 0, size), nullptr);
  EXPECT_EQ(size, 0);
}

TEST(TextureStorage, RefusesLayoutsOutOfRange) {
  struct Case {
    glm::ivec3 extent;
    int layers, faces, levels;
    int64_t maxBytes;
  };
  // A 4x4 level needs 64 bytes, one more than the limit of 63. In the last row 2^42 pixels make
  // 2^44 bytes, so the size must not be computed in 32 bits, where it would wrap before the
  // comparison.
  const Case cases[] = {
      {{0, 4, 1}, 1, 1, 1, INT32_MAX},       {{16385, 1, 1}, 1, 1, 1, INT32_MAX},
      {{4, 4, 1}, 0, 1, 1, INT32_MAX},       {{4, 4, 1}, 1, 7, 1, INT32_MAX},
      {{4, 4, 1}, 1, 1, 16, INT32_MAX},      {{4, 4, 1}, 1, 1, 1, 63},
      {{16384, 16384, 16384}, 1, 1, 1, INT64_MAX},  // beyond 2^31 - 1 bytes
  };
  for (const Case& c : cases) {
    TextureLinearStorage s;
    EXPECT_FALSE(s.initialize(0x8058, c.extent, c.layers, c.faces, c.levels, c.maxBytes));
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(s.totalSize, 0);
  }
}

TEST(TextureStorage, ReinitializeKeepsBytesAndRecomputes) {
  TextureLinearStorage s;
  ASSERT_TRUE(s.initialize(0x8058, {1, 1, 1}, 1, 1, 1));
  s.data[0] = 9;
  // The second call grows the buffer from 4 to 16 bytes without clearing it: the 9 stays and the
  // new tail reads 0.
  ASSERT_TRUE(s.initialize(0x8058, {2, 2, 1}, 1, 1, 1));
  EXPECT_EQ(s.totalSize, 16);
  EXPECT_EQ(s.data[0], 9);
  EXPECT_EQ(s.data[15], 0);
}

}  // namespace

// What a driver keeps: the stored bytes of a format it takes as it is, four bytes a texel of every
// level, face and layer of one it decodes (ETC and ASTC, which Mesa decodes to RGBA8).
TEST(TextureStorage, KeptBytesAreWhatTheDriverHolds) {
  // The two sizes can lie far apart: the 8192 level stores 683 * 683 * 16 = 7463824 bytes but is
  // kept as 268435456. Kept bytes count real texels, so 6 pixels a side give 144 bytes, not the
  // 8x8 area the blocks cover.
  const struct Row {
    const char* name;
    int format;
    glm::ivec3 extent;
    int layers, faces, levels;
    uint64_t kept;
  } rows[] = {
      {"ASTC 12x12, one 8192 level", 0x93BD, {8192, 8192, 1}, 1, 1, 1, uint64_t{8192} * 8192 * 4},
      {"ASTC 4x4 with its chain", 0x93B0, {8, 8, 1}, 1, 1, 4, (64 + 16 + 4 + 1) * 4},
      {"ETC1 cube", 0x8D64, {16, 16, 1}, 1, 6, 1, 16 * 16 * 4 * 6},
      {"ETC2 RGBA of 6 pixels a side", 0x9278, {6, 6, 1}, 1, 1, 1, 6 * 6 * 4},
      {"RGBA8 as stored, two layers", 0x8058, {4, 4, 1}, 2, 1, 3, (64 + 16 + 4) * 2},
      {"RGBA32F as stored", 0x8814, {8, 8, 1}, 1, 1, 1, 8 * 8 * 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextureLinearStorage s;
    ASSERT_TRUE(s.initialize(row.format, row.extent, row.layers, row.faces, row.levels, INT64_MAX));
    EXPECT_EQ(s.KeptBytes(), row.kept);
    // This needs rows whose kept and stored sizes differ whenever the format is decoded, such as
    // 340 against 112 bytes for the ASTC chain.
    EXPECT_EQ(imgTool::DriverDecodes(row.format), row.kept != uint64_t(s.totalSize));
  }
}
