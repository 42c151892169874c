/*
 * Computes CRC-32 eight bytes per step from tables built at compile time, then finishes the last
 * zero to seven bytes one at a time.
 */
#include "common/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace CVeraRUD {
namespace {

// Slicing-by-8 tables: table[k][b] is the CRC of byte b followed by k zero bytes.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  // Each table extends the previous one by a zero byte, so table k needs table k - 1 complete for
  // that byte value.
  for (uint32_t b = 0; b < 256; ++b)
    for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();
static_assert(std::endian::native == std::endian::little, "the word loads below assume a little-endian host");

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) {
  const auto& t = kTables;
  // Inverting on entry undoes the inversion on return, which lets a finished CRC be passed back
  // in; a new one starts from 0.
  crc = ~crc;
  while (size >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, data, 4);
    std::memcpy(&hi, data + 4, 4);
    lo ^= crc;  // little-endian host
    // The first of the eight bytes has seven after it and so uses t[7]; the last uses t[0].
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    data += 8;
    size -= 8;
  }
  while (size--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace CVeraRUD
