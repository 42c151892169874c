// Input: width, height (one byte each), the format (ETC or ETC2 RGBA8), then the blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/decode_etc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int width = data[0] % 72, height = data[1] % 72;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height + 1);
  const uint8_t* blocks = data + 3;
  const size_t bytes = size - 3;
  if (data[2] & 1)
    decode_etc_eac(width, height, bytes ? blocks : nullptr, bytes, pixels.data());
  else
    decode_etc(width, height, bytes ? blocks : nullptr, bytes, pixels.data());
  return 0;
}
