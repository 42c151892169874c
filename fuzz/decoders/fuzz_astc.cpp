// Input: width, height (one byte each), the footprint, then the blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/astc_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The 14 footprints of the linear ASTC formats, then one the codec refuses.
  static const int kFootprints[][2] = {{4, 4},  {5, 4},   {5, 5},  {6, 5},  {6, 6},
                                       {8, 5},  {8, 6},   {8, 8},  {10, 5}, {10, 6},
                                       {10, 8}, {10, 10}, {12, 10}, {12, 12}, {7, 7}};
  if (size < 3) return 0;
  const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  const auto& f = kFootprints[data[2] % 15];
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  decode_astc(width, height, f[0], f[1], size > 3 ? data + 3 : nullptr, static_cast<int>(size - 3),
              pixels.data());
  return 0;
}
