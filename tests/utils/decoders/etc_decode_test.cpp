/*
 * Checks the ETC block and image decoders against a binary fixture of reference blocks, then on a
 * hand-written block, a cropped image, empty images and bad arguments. LoadCases parses the
 * fixture into BlockCase records afresh for the tests that need it, so they share no state. The
 * image decoders take width, height, data, data size and output, and return 1 on success and 0 on
 * refusal. Pixels are compared as 32-bit words with red in the low byte and alpha in the top one.
 */
#include "utils/decode_etc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "image_fixtures.h"

namespace {

// One fixture record. kind picks both the block size, 8 or 16 bytes, and the decoder to call;
// expected holds the 4 x 4 pixels row by row.
struct BlockCase {
  int kind;  // 0 colour block, 1 RGBA8 block
  int mode;
  std::vector<uint8_t> block;
  std::array<uint32_t, 16> expected;
};

// Records lie back to back with no count or separator: kind, mode, the block, then 16 pixels of 4
// bytes. A colour record thus takes 2 + 8 + 64 = 74 bytes and an RGBA8 one 82. A single stray byte
// at the end stops the loop and fails the position check below.
std::vector<BlockCase> LoadCases() {
  const std::vector<uint8_t> bytes = kelo::test::ReadImageFixture("etc_blocks.bin");
  std::vector<BlockCase> cases;
  size_t at = 0;
  while (at + 2 <= bytes.size()) {
    BlockCase c;
    c.kind = bytes[at];
    c.mode = bytes[at + 1];
    const size_t n = c.kind ? 16 : 8;
    at += 2;
    if (at + n + 64 > bytes.size()) break;
    c.block.assign(bytes.begin() + at, bytes.begin() + at + n);
    at += n;
    for (uint32_t& p : c.expected) {
      // Built byte by byte, so the result doesn't depend on the host's byte order. The last byte
      // is widened first because a value of 0x80 or more shifted by 24 doesn't fit a signed int.
      p = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
      at += 4;
    }
    cases.push_back(c);
  }
  EXPECT_EQ(at, bytes.size()) << "fixture not fully read";
  return cases;
}

// Every block of the reference set: mode and all 16 pixels as the reference decodes them.
TEST(EtcDecode, MatchesReferenceBlocks) {
  const std::vector<BlockCase> cases = LoadCases();
  // Keeps an empty or shortened fixture from passing with hardly a block compared.
  ASSERT_GT(cases.size(), 200u);
  int modes[5] = {};
  for (size_t i = 0; i < cases.size(); ++i) {
    const BlockCase& c = cases[i];
    EtcData data;
    // In a 16-byte block the alpha half comes first, so the mode is read from the second 8 bytes.
    std::memcpy(data.bytes, c.kind ? c.block.data() + 8 : c.block.data(), 8);
    EXPECT_EQ(get_etc_mode(&data), c.mode) << "case " << i;
    // The mode indexes a five-entry array, so the fixture may only hold modes 0 to 4.
    ++modes[c.mode];
    std::array<uint32_t, 16> out{};
    const int ok = c.kind ? decode_etc_eac(4, 4, c.block.data(), c.block.size(), out.data())
                          : decode_etc(4, 4, c.block.data(), c.block.size(), out.data());
    ASSERT_EQ(ok, 1);
    for (int p = 0; p < 16; ++p)
      EXPECT_EQ(out[p], c.expected[p]) << "case " << i << " mode " << c.mode << " pixel " << p;
  }
  for (int m = 0; m < 5; ++m) EXPECT_GT(modes[m], 0) << "no block of mode " << m;
}

// An individual-mode block is the same in ETC1 and ETC2; the image decoder sets alpha 255.
TEST(EtcDecode, IndividualModeIsOpaqueEtc1) {
  // Bit 33 is bit 1 of byte 3; 0x58 is 01011000 in binary, so it is 0 and the block is in
  // individual mode.
  const uint8_t block[8] = {0x8F, 0x3C, 0xA5, 0x58, 0x12, 0x34, 0x56, 0x78};  // bit 33 clear
  EtcData data;
  std::memcpy(data.bytes, block, 8);
  ASSERT_EQ(get_etc_mode(&data), 0);
  uint32_t raw[16] = {};
  decode_etc_block(reinterpret_cast<const char*>(block), raw);
  uint32_t image[16] = {};
  ASSERT_EQ(decode_etc(4, 4, block, 8, image), 1);
  for (int p = 0; p < 16; ++p) {
    EXPECT_EQ(raw[p] >> 24, 0u);
    EXPECT_EQ(image[p], raw[p] | 0xFF000000u);
  }
}

// A 6 x 6 image is 2 x 2 blocks; only the pixels inside the image are written.
TEST(EtcDecode, EdgeBlocksAreCropped) {
  const std::vector<BlockCase> cases = LoadCases();
  std::vector<const BlockCase*> colour, rgba;
  // The lists point into cases, which must stay alive and unchanged while they are used.
  for (const BlockCase& c : cases) (c.kind ? rgba : colour).push_back(&c);
  ASSERT_GE(colour.size(), 4u);
  ASSERT_GE(rgba.size(), 4u);

  for (int kind = 0; kind < 2; ++kind) {
    const auto& set = kind ? rgba : colour;
    std::vector<uint8_t> blocks;
    for (int b = 0; b < 4; ++b) blocks.insert(blocks.end(), set[b]->block.begin(), set[b]->block.end());
    std::vector<uint32_t> out(36 + 4, 0xDEADBEEF);  // guard words after the image
    const int ok = kind ? decode_etc_eac(6, 6, blocks.data(), blocks.size(), out.data())
                        : decode_etc(6, 6, blocks.data(), blocks.size(), out.data());
    ASSERT_EQ(ok, 1);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        // Pixel (5, 4) lies in block 1 * 2 + 1 = 3, at position 0 * 4 + 1 = 1 inside it.
        const BlockCase& c = *set[(y / 4) * 2 + x / 4];
        EXPECT_EQ(out[y * 6 + x], c.expected[(y % 4) * 4 + x % 4]) << kind << " " << x << "," << y;
      }
    }
    for (int g = 36; g < 40; ++g) EXPECT_EQ(out[g], 0xDEADBEEFu);
    // One byte fewer than the four blocks is refused before anything is written.
    std::vector<uint32_t> untouched(36, 0);
    EXPECT_EQ(kind ? decode_etc_eac(6, 6, blocks.data(), blocks.size() - 1, untouched.data())
                   : decode_etc(6, 6, blocks.data(), blocks.size() - 1, untouched.data()),
              0);
    EXPECT_EQ(untouched, std::vector<uint32_t>(36, 0));
  }
}

// A zero width or height counts as success even with null data, since there is nothing to read.
TEST(EtcDecode, EmptyImagesWriteNothing) {
  uint32_t out[16] = {};
  EXPECT_EQ(decode_etc(0, 4, nullptr, 0, out), 1);
  EXPECT_EQ(decode_etc(4, 0, nullptr, 0, out), 1);
  EXPECT_EQ(decode_etc_eac(0, 0, nullptr, 0, out), 1);
  for (uint32_t p : out) EXPECT_EQ(p, 0u);
}

// The last two calls differ only in the size, 15 against 16 bytes, which shows that the refusal
// comes from the missing byte.
TEST(EtcDecode, RefusesBadArguments) {
  uint8_t block[16] = {};
  uint32_t out[16] = {};
  EXPECT_EQ(decode_etc(-1, 4, block, 8, out), 0);
  EXPECT_EQ(decode_etc(4, 4, nullptr, 8, out), 0);
  EXPECT_EQ(decode_etc(4, 4, block, 8, nullptr), 0);
  EXPECT_EQ(decode_etc(kMaxEtcDimension + 1, 4, block, 8, out), 0);
  EXPECT_EQ(decode_etc_eac(4, 4, block, 15, out), 0);
  EXPECT_EQ(decode_etc_eac(4, 4, block, 16, out), 1);
}

TEST(EtcDecode, ClampUint8) {
  EXPECT_EQ(clamp_uint8(-5), 0);
  EXPECT_EQ(clamp_uint8(0), 0);
  EXPECT_EQ(clamp_uint8(128), 128);
  EXPECT_EQ(clamp_uint8(255), 255);
  EXPECT_EQ(clamp_uint8(300), 255);
}

}  // namespace
