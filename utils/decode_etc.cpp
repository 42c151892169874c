/*
 * Turns compressed 4 x 4 blocks into 32-bit pixels on the CPU. DecodeImage checks the call, walks
 * the blocks row by row, decodes each into a 16-pixel scratch array and copies the part that lies
 * inside the image. For a colour block, get_etc_mode picks one of five decoders, which read their
 * fields from the block as one 64-bit number and leave alpha at zero. Alpha is then ORed in, from
 * decode_eac_block or as 255, so the colour has to be written first.
 */
#include "utils/decode_etc.h"

#include <cstring>

#include "utils/log.h"

namespace {

// Columns in the order of the pixel index values after etc_selector_unscramble: -b, -a, a, b.
constexpr int etc_intensity_modifiers[8][4] = {
    {-8, -2, 2, 8},       {-17, -5, 5, 17},     {-29, -9, 9, 29},     {-42, -13, 13, 42},
    {-60, -18, 18, 60},   {-80, -24, 24, 80},   {-106, -33, 33, 106}, {-183, -47, 47, 183},
};
// Pixel index values (msb, lsb) 00, 01, 10, 11 mean a, b, -a, -b.
constexpr int etc_selector_unscramble[4] = {2, 3, 1, 0};
constexpr int etc_th_distances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
constexpr int eac_intensity_modifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12},
    {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},
    {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},
    {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Plain ints, so that sums may leave 0..255 until Pack clamps them.
struct Rgb {
  int r, g, b;
};

// Byte 0 lands in bits 56-63 and byte 7 in bits 0-7; the bit positions in the decoders below rely
// on this numbering.
uint64_t Bits(const EtcData* block) {
  uint64_t v = 0;
  for (uint8_t byte : block->bytes) v = (v << 8) | byte;
  return v;
}

int Field(uint64_t bits, int lowBit, int width) {
  return static_cast<int>((bits >> lowBit) & ((uint64_t{1} << width) - 1));
}

// Three-bit two's complement: 3 stays 3, 4 becomes -4 and 7 becomes -1.
int Signed3(int v) { return v >= 4 ? v - 8 : v; }
// The widening helpers fill the low bits with the value's own top bits, so 0 stays 0 and the
// largest value reaches 255: Extend5(31) is 248 | 7.
int Extend4(int v) { return (v << 4) | v; }
int Extend5(int v) { return (v << 3) | (v >> 2); }
int Extend6(int v) { return (v << 2) | (v >> 4); }
int Extend7(int v) { return (v << 1) | (v >> 6); }

uint32_t Pack(int r, int g, int b) {
  return static_cast<uint32_t>(clamp_uint8(r)) | static_cast<uint32_t>(clamp_uint8(g)) << 8 |
         static_cast<uint32_t>(clamp_uint8(b)) << 16;
}

// Pixel (x, y) has index x * 4 + y: its msb in bit index + 16, its lsb in bit index.
int PixelIndex(uint64_t bits, int x, int y) {
  const int i = x * 4 + y;
  return static_cast<int>(((bits >> (i + 16)) & 1) << 1 | ((bits >> i) & 1));
}

void DecodeSubBlocks(uint64_t bits, Rgb c1, Rgb c2, uint32_t* out) {
  // The four colours of each sub-block, by pixel index value.
  uint32_t paint[2][4];
  const int tables[2] = {Field(bits, 37, 3), Field(bits, 34, 3)};
  const Rgb base[2] = {c1, c2};
  for (int sub = 0; sub < 2; ++sub) {
    for (int idx = 0; idx < 4; ++idx) {
      // With table 0, pixel index 0 maps to column 2 and adds 2, while index 3 maps to column 0
      // and subtracts 8.
      const int m = etc_intensity_modifiers[tables[sub]][etc_selector_unscramble[idx]];
      paint[sub][idx] = Pack(base[sub].r + m, base[sub].g + m, base[sub].b + m);
    }
  }
  // Without flip the halves stand side by side and x picks one; with flip they lie one above the
  // other and y picks.
  const bool flip = Field(bits, 32, 1) != 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      out[y * 4 + x] = paint[flip ? y >> 1 : x >> 1][PixelIndex(bits, x, y)];
}

void DecodePaint(uint64_t bits, const uint32_t paint[4], uint32_t* out) {
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) out[y * 4 + x] = paint[PixelIndex(bits, x, y)];
}

// baseBit is the lowest bit of a 5-bit base whose signed 3-bit delta sits just below it. 30 + 1
// fits; 30 + 3 = 33 overflows.
bool Overflows(uint64_t bits, int baseBit) {
  const int sum = Field(bits, baseBit, 5) + Signed3(Field(bits, baseBit - 3, 3));
  return sum < 0 || sum > 31;
}

template <int BlockBytes>
int DecodeImage(int width, int height, const uint8_t* blocks, size_t blocksSize,
                uint32_t* pixels, const char* name) {
  // Checked first, so that the rounding up below cannot overflow an int.
  if (width < 0 || height < 0 || width > kMaxEtcDimension || height > kMaxEtcDimension) {
    KLOGE(LOG_MODULE_PIPE, "{}: size {} x {} refused", name, width, height);
    return 0;
  }
  const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
  // An empty image succeeds before the pointers are looked at, so they may be null for it.
  if (blocksX == 0 || blocksY == 0) return 1;
  // Partial blocks count whole: 5 x 5 pixels take 2 x 2 blocks, 32 bytes at 8 a block or 64 at 16.
  const uint64_t needed = uint64_t(blocksX) * uint64_t(blocksY) * BlockBytes;
  if (!blocks || !pixels || blocksSize < needed) {
    KLOGE(LOG_MODULE_PIPE, "{}: {} x {} needs {} bytes of blocks, {} given", name, width, height,
          needed, blocks ? blocksSize : 0);
    return 0;
  }
  uint32_t block[16];
  const uint8_t* in = blocks;
  for (int by = 0; by < blocksY; ++by) {
    for (int bx = 0; bx < blocksX; ++bx, in += BlockBytes) {
      // Alpha sits in the first 8 bytes and colour in the last 8. The colour decoders overwrite
      // whole pixels, so running them second would erase the alpha.
      if constexpr (BlockBytes == 16) {
        decode_etc_block(reinterpret_cast<const char*>(in + 8), block);
        decode_eac_block(reinterpret_cast<const char*>(in), block);
      } else {
        decode_etc_block(reinterpret_cast<const char*>(in), block);
        for (uint32_t& p : block) p |= 0xFF000000u;
      }
      // Blocks on the right and bottom edges are cropped: at width 5 the second block gives one
      // column.
      const int rows = height - by * 4 < 4 ? height - by * 4 : 4;
      const int cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
      for (int y = 0; y < rows; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(by * 4 + y) * width + bx * 4;
        std::memcpy(row, block + y * 4, sizeof(uint32_t) * cols);
      }
    }
  }
  return 1;
}

}  // namespace

int clamp_uint8(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// Bit 33 clear means individual mode whatever the other bits hold. Otherwise the first channel to
// overflow, in the order red, green, blue, names the mode, so these tests cannot be reordered.
int get_etc_mode(const EtcData* block) {
  const uint64_t bits = Bits(block);
  if (Field(bits, 33, 1) == 0) return 0;
  if (Overflows(bits, 59)) return 2;
  if (Overflows(bits, 51)) return 3;
  if (Overflows(bits, 43)) return 4;
  return 1;
}

void decode_individual(const EtcData* block, uint32_t* out16) {
  const uint64_t b = Bits(block);
  DecodeSubBlocks(b, {Extend4(Field(b, 60, 4)), Extend4(Field(b, 52, 4)), Extend4(Field(b, 44, 4))},
                  {Extend4(Field(b, 56, 4)), Extend4(Field(b, 48, 4)), Extend4(Field(b, 40, 4))},
                  out16);
}

// Expects a block of mode 1, whose second colours stay within 0..31. The deltas are added at 5
// bits, before widening.
void decode_differential(const EtcData* block, uint32_t* out16) {
  const uint64_t b = Bits(block);
  const int r = Field(b, 59, 5), g = Field(b, 51, 5), bl = Field(b, 43, 5);
  const int r2 = r + Signed3(Field(b, 56, 3)), g2 = g + Signed3(Field(b, 48, 3)),
            b2 = bl + Signed3(Field(b, 40, 3));
  DecodeSubBlocks(b, {Extend5(r), Extend5(g), Extend5(bl)}, {Extend5(r2), Extend5(g2), Extend5(b2)},
                  out16);
}

// The first red is split around bit 58, and the distance index skips bit 33, which get_etc_mode
// reads. Bits 34-35 = 2 with bit 32 = 1 give entry 5, a distance of 32.
void decode_t(const EtcData* block, uint32_t* out16) {
  const uint64_t b = Bits(block);
  const Rgb c1{Extend4(Field(b, 59, 2) << 2 | Field(b, 56, 2)), Extend4(Field(b, 52, 4)),
               Extend4(Field(b, 48, 4))};
  const Rgb c2{Extend4(Field(b, 44, 4)), Extend4(Field(b, 40, 4)), Extend4(Field(b, 36, 4))};
  const int d = etc_th_distances[Field(b, 34, 2) << 1 | Field(b, 32, 1)];
  const uint32_t paint[4] = {Pack(c1.r, c1.g, c1.b), Pack(c2.r + d, c2.g + d, c2.b + d),
                             Pack(c2.r, c2.g, c2.b), Pack(c2.r - d, c2.g - d, c2.b - d)};
  DecodePaint(b, paint, out16);
}

void decode_h(const EtcData* block, uint32_t* out16) {
  const uint64_t b = Bits(block);
  const int r1 = Field(b, 59, 4), g1 = Field(b, 56, 3) << 1 | Field(b, 52, 1),
            b1 = Field(b, 51, 1) << 3 | Field(b, 47, 3);
  const int r2 = Field(b, 43, 4), g2 = Field(b, 39, 4), b2 = Field(b, 35, 4);
  // The order of the two colours carries the lowest bit of the distance index, so they are
  // compared as stored, before widening: 0x123 against 0x124 gives 0.
  const int low = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
  const int d = etc_th_distances[Field(b, 34, 1) << 2 | Field(b, 32, 1) << 1 | low];
  const Rgb c1{Extend4(r1), Extend4(g1), Extend4(b1)}, c2{Extend4(r2), Extend4(g2), Extend4(b2)};
  const uint32_t paint[4] = {Pack(c1.r + d, c1.g + d, c1.b + d), Pack(c1.r - d, c1.g - d, c1.b - d),
                             Pack(c2.r + d, c2.g + d, c2.b + d), Pack(c2.r - d, c2.g - d, c2.b - d)};
  DecodePaint(b, paint, out16);
}

// There are no pixel indices here: o is the colour at (0, 0), h the one at x = 4 and v the one at
// y = 4, both just outside the block.
void decode_planar(const EtcData* block, uint32_t* out16) {
  const uint64_t b = Bits(block);
  const Rgb o{Extend6(Field(b, 57, 6)), Extend7(Field(b, 56, 1) << 6 | Field(b, 49, 6)),
              Extend6(Field(b, 48, 1) << 5 | Field(b, 43, 2) << 3 | Field(b, 39, 3))};
  const Rgb h{Extend6(Field(b, 34, 5) << 1 | Field(b, 32, 1)), Extend7(Field(b, 25, 7)),
              Extend6(Field(b, 19, 6))};
  const Rgb v{Extend6(Field(b, 13, 6)), Extend7(Field(b, 6, 7)), Extend6(Field(b, 0, 6))};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Adding 2 rounds the division by 4. The far corner can overshoot: o = 0 with h = v = 255
      // gives 383 at (3, 3), which Pack clamps to 255.
      out16[y * 4 + x] = Pack((x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2,
                              (x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2,
                              (x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2);
    }
  }
}

void decode_etc_block(const char* block, uint32_t* out16) {
  EtcData data;
  std::memcpy(data.bytes, block, sizeof(data.bytes));
  using Decoder = void (*)(const EtcData*, uint32_t*);
  // The order must match the numbers get_etc_mode returns.
  static constexpr Decoder kModes[] = {decode_individual, decode_differential, decode_t, decode_h,
                                       decode_planar};
  kModes[get_etc_mode(&data)](&data, out16);
}

void decode_eac_block(const char* block, uint32_t* out16) {
  EtcData data;
  std::memcpy(data.bytes, block, sizeof(data.bytes));
  const uint64_t b = Bits(&data);
  const int base = Field(b, 56, 8), multiplier = Field(b, 52, 4);
  const int* modifiers = eac_intensity_modifiers[Field(b, 48, 4)];
  for (int i = 0; i < 16; ++i) {
    const int x = i / 4, y = i % 4;  // indices run down the columns
    // Codes run from bits 45-47 for i = 0 down to bits 0-2 for i = 15. Base 100, multiplier 2,
    // table 0 and code 3 give 100 - 30 = 70.
    const int alpha = clamp_uint8(base + multiplier * modifiers[Field(b, 45 - 3 * i, 3)]);
    out16[y * 4 + x] |= static_cast<uint32_t>(alpha) << 24;
  }
}

// The template argument sets both the bytes required per block and whether alpha is decoded or
// filled in.
int decode_etc(int width, int height, const uint8_t* blocks, size_t blocksSize, uint32_t* pixels) {
  return DecodeImage<8>(width, height, blocks, blocksSize, pixels, "decode_etc");
}

int decode_etc_eac(int width, int height, const uint8_t* blocks, size_t blocksSize,
                   uint32_t* pixels) {
  return DecodeImage<16>(width, height, blocks, blocksSize, pixels, "decode_etc_eac");
}
