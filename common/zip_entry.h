// One entry of an opened package archive, shared by the archive, its copies and the byte views.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CVeraRUD {

struct ZipEntry {
  // Stored entries: the entry's bytes. Deflated entries: the raw deflate stream followed by
  // kInflatePadding zero bytes (the inflater needs a little input beyond the stream's end).
  std::vector<unsigned char> data;
  std::string name;               // lower-cased
  uint16_t method = 0;            // 0 stored, 8 deflate
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  const char* refusal = nullptr;  // why the entry cannot be read; null when it can

  static constexpr size_t kInflatePadding = 2;
};

}  // namespace CVeraRUD
