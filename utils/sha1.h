// Streaming SHA-1; digests are handled as 40 lower-case hexadecimal characters.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

class SHA1 {
 public:
  SHA1();
  void update(const std::string& s);
  void update(std::istream& is);
  std::string final();  // returns the digest and resets for a new message
  static std::string from_file(const std::string& path);

 private:
  void reset();
  void transform(const unsigned char* block);

  uint32_t digest_[5];
  std::string buffer_;
  uint64_t transforms_ = 0;
};

class Algorithm {
 public:
  static std::string SHA1Digest(const std::string& text);
};
