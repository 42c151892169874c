/*
 * Adds a scaled 16-bit array to another with SSE2, eight values a step, then finishes the
 * remainder one by one with the same arithmetic, so results do not depend on where the vector part
 * ends.
 */
#include "utils/fast_mad.h"

#include <emmintrin.h>

#include <cstring>

int16_t fast_mad_s16_gain(float scale) {
  const float g = scale * 32767.0f;
  // Only NaN differs from itself; it must go before the cast, which is undefined for it.
  if (!(g == g)) return 0;
  if (g >= 32767.0f) return 32767;
  if (g <= -32768.0f) return -32768;
  return static_cast<int16_t>(g);  // truncation toward zero
}

namespace {

inline __m128i MadStep(__m128i d, __m128i s, __m128i q) {
  // For s = 1000 and q = 16383 this is 249, so 498 is added.
  const __m128i hi = _mm_mulhi_epi16(s, q);  // (s x q) >> 16, arithmetic
  return _mm_add_epi16(d, _mm_add_epi16(hi, hi));
}

}  // namespace

void fast_mad_s16_unaligned_kelo(int16_t* dst, const int16_t* src, int n, const float* scale) {
  if (n <= 0 || !dst || !src || !scale) return;
  const int16_t g = fast_mad_s16_gain(*scale);
  const __m128i q = _mm_set1_epi16(g);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* d = reinterpret_cast<__m128i*>(dst + i);
    const auto* s = reinterpret_cast<const __m128i*>(src + i);
    _mm_storeu_si128(d, MadStep(_mm_loadu_si128(d), _mm_loadu_si128(s), q));
  }
  for (; i < n; ++i) {  // memcpy keeps byte storage viewed as 16-bit values well defined
    int16_t d, s;
    std::memcpy(&d, dst + i, 2);
    std::memcpy(&s, src + i, 2);
    d = fast_mad_s16_one(d, s, g);
    std::memcpy(dst + i, &d, 2);
  }
}
