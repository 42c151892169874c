// What the draw-state sweeps write their rows with: a GL name as an item's call gives it, and the
// colour masks an item may set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelo::test {

inline std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The masks that leave a channel unwritten, bit 0 red to bit 3 alpha: 0 to 14.
inline constexpr int kPartialColourMasks = 15;

inline std::string ColourMaskCall(int mask) {
  return "gl.colorMask(" + std::to_string(mask & 1) + ", " + std::to_string((mask >> 1) & 1) + ", " +
         std::to_string((mask >> 2) & 1) + ", " + std::to_string((mask >> 3) & 1) + ");";
}

}  // namespace kelo::test
