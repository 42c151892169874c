// 16-bit fixed-point multiply-add used by the blendshape evaluators.
#pragma once

#include <cstdint>

#include "utils/cnn_input.h"  // fast_mad_s16_kelo: n rounded up to a multiple of 8 updated

// The fixed-point gain of a weight: weight x 32767 truncated toward zero, clamped to
// -32768..32767; NaN gives 0.
int16_t fast_mad_s16_gain(float scale);

// One value: d + 2 x ((s x gain) >> 16), wrapping at 16 bits.
inline int16_t fast_mad_s16_one(int16_t d, int16_t s, int16_t gain) {
  const int32_t hi = (static_cast<int32_t>(s) * gain) >> 16;
  return static_cast<int16_t>(static_cast<uint16_t>(d) + static_cast<uint16_t>(2 * hi));
}

// The same arithmetic for ranges whose alignment or padding is not proven: unaligned loads,
// exactly n values touched.
void fast_mad_s16_unaligned_kelo(int16_t* dst, const int16_t* src, int n, const float* scale);
