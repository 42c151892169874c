// 16-bit fixed-point multiply-add used by the blendshape evaluators.
#pragma once

#include <cstdint>

// The fixed-point gain of a weight: weight x 32767 truncated toward zero, clamped to
// -32768..32767; NaN gives 0.
int16_t fast_mad_s16_gain(float scale);

// dst[i] += 2 x ((src[i] x gain) >> 16), wrapping at 16 bits. Both arrays 16-byte aligned and
// holding n rounded up to a multiple of 8 values: every one of the n values is updated, the
// padding up to the next group of 8 too.
void fast_mad_s16_kelo(int16_t* dst, const int16_t* src, int n, const float* scale);

// The same arithmetic for ranges whose alignment or padding is not proven: unaligned loads,
// exactly n values touched.
void fast_mad_s16_unaligned_kelo(int16_t* dst, const int16_t* src, int n, const float* scale);
