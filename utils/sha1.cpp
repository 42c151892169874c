/*
 * Hashes a message in 64-byte blocks, however the input is cut into update calls. Bytes wait in
 * buffer_ until a block is full, transform then mixes it into digest_, and final pads what is
 * left, writes the digest as text and resets the object. The two static helpers each run one
 * message through an object of their own.
 */
#include "utils/sha1.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
constexpr size_t kBlock = 64;
inline uint32_t Rol(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }
}  // namespace

SHA1::SHA1() { reset(); }

void SHA1::reset() {
  digest_[0] = 0x67452301;
  digest_[1] = 0xefcdab89;
  digest_[2] = 0x98badcfe;
  digest_[3] = 0x10325476;
  digest_[4] = 0xc3d2e1f0;
  buffer_.clear();
  transforms_ = 0;
}

void SHA1::transform(const unsigned char* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
           uint32_t(block[4 * i + 3]);
  // The 16 words of the block are stretched to 80, one for each round below.
  for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = digest_[0], b = digest_[1], c = digest_[2], d = digest_[3], e = digest_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  digest_[0] += a;
  digest_[1] += b;
  digest_[2] += c;
  digest_[3] += d;
  digest_[4] += e;
  ++transforms_;
}

void SHA1::update(const std::string& s) {
  std::istringstream is(s);
  update(is);
}

void SHA1::update(std::istream& is) {
  char chunk[kBlock];
  while (true) {
    // Asks only for what completes the block: with 10 bytes waiting, at most 54. The buffer is
    // below 64 bytes here, so the request is at least one byte.
    is.read(chunk, static_cast<std::streamsize>(kBlock - buffer_.size()));
    std::streamsize got = is.gcount();
    if (got <= 0) break;
    buffer_.append(chunk, static_cast<size_t>(got));
    if (buffer_.size() == kBlock) {
      transform(reinterpret_cast<const unsigned char*>(buffer_.data()));
      buffer_.clear();
    }
    if (!is) break;
  }
}

std::string SHA1::final() {
  // Must be taken before the padding goes into buffer_ and before the transforms below raise
  // transforms_.
  uint64_t total_bits = (transforms_ * kBlock + buffer_.size()) * 8;
  buffer_ += static_cast<char>(0x80);
  while (buffer_.size() % kBlock != 56) buffer_ += static_cast<char>(0);
  // The length goes last, high byte first, and fills the block: 3 bytes are padded to 56 and end
  // at 64, while 60 bytes no longer fit and are padded to 120, giving two blocks.
  for (int i = 7; i >= 0; --i) buffer_ += static_cast<char>((total_bits >> (8 * i)) & 0xff);
  for (size_t off = 0; off < buffer_.size(); off += kBlock)
    transform(reinterpret_cast<const unsigned char*>(buffer_.data()) + off);
  char hex[41];
  // Each write ends in a null that the next one overwrites; the last lands in hex[40].
  for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", digest_[i]);
  reset();
  return std::string(hex, 40);
}

std::string SHA1::from_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  SHA1 sha;
  if (in) sha.update(in);
  return sha.final();
}

std::string Algorithm::SHA1Digest(const std::string& text) {
  SHA1 sha;
  sha.update(text);
  return sha.final();
}
