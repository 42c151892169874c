// Large one-colour PNG files made in a moment and a few hundred kilobytes, for the tests of what
// a picture holds once decoded.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelo::test {

namespace solid_png {

inline std::string Deflated(z_stream& z, const std::vector<uint8_t>& in, int flush) {
  std::string out;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  unsigned char buffer[1 << 16];
  do {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    deflate(&z, flush);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
  } while (z.avail_out == 0);
  return out;
}

inline std::string BigEndian(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline void Chunk(std::string& png, const char* type, const std::string& data) {
  png += BigEndian(uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  png += BigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace solid_png

// A w x h RGBA PNG of one colour (0xAABBGGRR): every row after the first says "as the row above",
// and that row's compressed block, which a full flush makes the same each time, is repeated.
inline std::string SolidPng(uint32_t w, uint32_t h, uint32_t rgba) {
  using namespace solid_png;
  std::vector<uint8_t> first(1 + size_t(w) * 4), up(first.size(), 0);
  for (size_t x = 0; x < w; ++x)
    for (int c = 0; c < 4; ++c) first[1 + 4 * x + size_t(c)] = uint8_t(rgba >> (8 * c));
  up[0] = 2;
  z_stream z{};
  deflateInit(&z, 9);
  std::string idat = Deflated(z, first, Z_FULL_FLUSH);
  const std::string same = Deflated(z, up, Z_FULL_FLUSH);
  for (uint32_t y = 1; y < h; ++y) idat += same;
  std::string end = Deflated(z, {}, Z_FINISH);
  deflateEnd(&z);
  // The stream's checksum covers every row, not only the two the compressor saw.
  uLong adler = adler32(adler32(0, nullptr, 0), first.data(), uInt(first.size()));
  const uLong row = adler32(adler32(0, nullptr, 0), up.data(), uInt(up.size()));
  for (uint32_t y = 1; y < h; ++y) adler = adler32_combine(adler, row, z_off_t(up.size()));
  end.resize(end.size() - 4);
  idat += end + BigEndian(uint32_t(adler));
  std::string png("\x89PNG\r\n\x1a\n", 8);
  Chunk(png, "IHDR", BigEndian(w) + BigEndian(h) + std::string("\x08\x06\x00\x00\x00", 5));
  Chunk(png, "IDAT", idat);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace kelo::test
