/*
 * Loads a whole file into memory and then hands out integers, floats, arrays and strings from a
 * moving position. Every typed read goes through Take, which copies raw bytes in the machine's own
 * byte order and zero-fills whatever the data cannot supply. Reading past the end therefore yields
 * zeros, not an error.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "utils/util.h"

void Util::BinaryFileReader::Open(const std::string& path) {
  data.clear();
  position = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("open file error\n");
    return;
  }
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The extra zero makes data one byte longer than the file, so its size is not the file's length.
  data.push_back(0);
}

// The position moves by n even when fewer bytes were copied. A two-byte file 01 02 is held as 01
// 02 00, so a four-byte read gives 01 02 00 00 and leaves the position at 4.
void Util::BinaryFileReader::Take(void* out, size_t n) {
  std::memset(out, 0, n);
  if (position >= 0 && static_cast<size_t>(position) < data.size()) {
    size_t avail = data.size() - static_cast<size_t>(position);
    std::memcpy(out, data.data() + position, n < avail ? n : avail);
  }
  position += static_cast<int32_t>(n);
}

// The sign flag matters only for the narrow sizes: byte FF gives -1 with it and 255 without. An
// unsupported size returns 0 and leaves the position where it was.
int32_t Util::BinaryFileReader::ReadInt(int size, int sign) {
  switch (size) {
    case 4: {
      int32_t v;
      Take(&v, 4);
      return v;
    }
    case 2: {
      uint16_t v;
      Take(&v, 2);
      return sign ? static_cast<int32_t>(static_cast<int16_t>(v)) : static_cast<int32_t>(v);
    }
    case 1: {
      uint8_t v;
      Take(&v, 1);
      return sign ? static_cast<int32_t>(static_cast<int8_t>(v)) : static_cast<int32_t>(v);
    }
    default:
      return 0;
  }
}

float Util::BinaryFileReader::ReadFloat() {
  float v;
  Take(&v, 4);
  return v;
}

std::vector<int32_t> Util::BinaryFileReader::ReadIntArray(int32_t n) {
  std::vector<int32_t> out(static_cast<size_t>(n));  // a negative count throws before reading
  Take(out.data(), out.size() * 4);
  return out;
}

std::vector<float> Util::BinaryFileReader::ReadFloatArray(int32_t n) {
  std::vector<float> out(static_cast<size_t>(n));
  Take(out.data(), out.size() * 4);
  return out;
}

std::vector<std::vector<float>> Util::BinaryFileReader::ReadFloat2Array(int32_t n) {
  std::vector<std::vector<float>> out(static_cast<size_t>(n), std::vector<float>(2));
  // Each pair owns separate storage, so the rows cannot be filled by one copy.
  for (auto& pair : out) Take(pair.data(), 8);
  return out;
}

std::vector<std::vector<float>> Util::BinaryFileReader::ReadFloat3Array(int32_t n) {
  std::vector<std::vector<float>> out(static_cast<size_t>(n), std::vector<float>(3));
  for (auto& triple : out) Take(triple.data(), 12);
  return out;
}

std::string Util::BinaryFileReader::ReadString(int32_t n) {
  std::string out(static_cast<size_t>(n), '\0');
  Take(out.data(), out.size());
  return out;
}
