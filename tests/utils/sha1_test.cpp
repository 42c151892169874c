/*
 * Checks the SHA-1 code against known digests, then uses the same table to judge split updates,
 * reuse and a file that cannot be read. Later tests pick vectors by position: index 0 must stay
 * the empty message, 1 "abc" and 2 the 56-byte text. New vectors therefore belong at the end.
 */
#include "utils/sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// FIPS 180 examples plus the padding boundaries at 55, 56 and 64 bytes.
const Vector kVectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(SHA1, KnownDigests) {
  for (const Vector& v : kVectors) EXPECT_EQ(Algorithm::SHA1Digest(v.message), v.digest) << v.message.size();
}

// The text is 56 + 70 = 126 bytes, so cuts at a and b fall on both sides of the 64-byte block
// edge. A piece is empty when a is 0 or b equals a.
TEST(SHA1, SplitUpdatesMatchOneUpdate) {
  const std::string text = kVectors[2].message + std::string(70, 'x');
  const std::string whole = Algorithm::SHA1Digest(text);
  for (size_t a = 0; a <= text.size(); a += 7) {
    for (size_t b = a; b <= text.size(); b += 13) {
      SHA1 sha;
      sha.update(text.substr(0, a));
      sha.update(text.substr(a, b - a));
      sha.update(text.substr(b));
      ASSERT_EQ(sha.final(), whole) << a << " " << b;
    }
  }
}

TEST(SHA1, FinalResetsAndBinaryBytesCount) {
  SHA1 sha;
  sha.update("abc");
  EXPECT_EQ(sha.final(), kVectors[1].digest);
  EXPECT_EQ(sha.final(), kVectors[0].digest);
  // The explicit length keeps the bytes after the NUL; the plain literal would stop at "a".
  std::string with_nul("a\0b", 3);
  EXPECT_NE(Algorithm::SHA1Digest(with_nul), Algorithm::SHA1Digest("ab"));
}

TEST(SHA1, MissingFileHashesAsEmpty) {
  EXPECT_EQ(SHA1::from_file("/nonexistent/kelo/file"), kVectors[0].digest);
}

}  // namespace
