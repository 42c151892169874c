// CRC-32 (the ZIP / IEEE 802.3 polynomial), as stored in ZIP archive headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CVeraRUD {

// Continues a running CRC: Crc32(Crc32(0, a, n), b, m) == Crc32 of a followed by b.
uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size);

}  // namespace CVeraRUD
