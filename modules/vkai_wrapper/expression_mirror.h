// The face tracker's 46 expression coefficients seen in a mirror: coefficient i of the mirrored
// face is coefficient kExpressionMirror[i] - 1 of the original (left and right pairs swap).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelo::ai {

inline constexpr std::array<uint8_t, 46> kExpressionMirror = {
    2,  1,  4,  3,  6,  5,  8,  7,  10, 9,  12, 11, 14, 13, 16, 15, 17, 19, 18, 20, 23, 22, 21,
    25, 24, 27, 26, 29, 28, 31, 30, 33, 32, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 45};

// Mirrors the first 46 coefficients in place; later ones stay. Needs at least 46 values.
template <typename Values>
void MirrorExpression(Values& values) {
  std::array<float, kExpressionMirror.size()> old{};
  for (size_t i = 0; i < old.size(); ++i) old[i] = values[i];
  for (size_t i = 0; i < old.size(); ++i) values[i] = old[kExpressionMirror[i] - 1];
}

}  // namespace kelo::ai
