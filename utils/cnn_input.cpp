/*
 * Prepares image data for a neural network and supplies the multiply-add loops that accumulate
 * scaled values. The extractor walks the output grid, maps each cell through an affine transform
 * to one source pixel, and converts that pixel to floats whatever the image's format. The three
 * multiply-add functions stand apart from it and share one shape: round the count up to a full
 * group, run SSE2 where the build has it, and let a scalar loop do what remains.
 */
#include "utils/cnn_input.h"
#include "utils/fast_mad.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utils/log.h"

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

struct Rgb {
  float r, g, b;
  float luma;  // the single-channel value
};

// Sample treats any format it does not list as three-plane YUV, so this check must run first: it
// turns unknown formats away as well as missing planes.
bool PlanesPresent(const cnn_input_image& im) {
  switch (im.format) {
    case 0:
    case 1:
    case 2: return im.packed.data != nullptr;
    case 3:
    case 4: return im.semi.y != nullptr && im.semi.chroma != nullptr;
    case 5: return im.planar.y != nullptr && im.planar.u != nullptr && im.planar.v != nullptr;
    default: return false;
  }
}

// Chroma is centred by taking 0.5 after scaling to 0..1. The results are not clamped: y = 255 with
// v = 255 gives a red of 1 + 1.402 * 0.5 = 1.701. The single-channel value is the luma byte alone.
Rgb FromYuv(uint8_t y, uint8_t u, uint8_t v) {
  const float Y = y * kInv255, U = u * kInv255 - 0.5f, V = v * kInv255 - 0.5f;
  return {Y + 1.402f * V, Y - 0.344f * U - 0.714f * V, Y + 1.772f * U, Y};
}

Rgb Sample(const cnn_input_image& im, int x, int y) {
  switch (im.format) {
    case 0:
    case 2: {
      // Formats 0 and 2 differ only in which end of the pixel holds red; the fourth byte is
      // ignored.
      const uint8_t* p = im.packed.data + static_cast<ptrdiff_t>(y) * im.packed.stride + 4 * x;
      const int r = im.format == 0 ? p[0] : p[2];
      const int b = im.format == 0 ? p[2] : p[0];
      // Green counts twice, and the division is done in integers before scaling: r = 10, g = 20, b
      // = 31 gives 81 / 4 = 20.
      return {r * kInv255, p[1] * kInv255, b * kInv255, ((r + 2 * p[1] + b) / 4) * kInv255};
    }
    case 1: {
      const float g = im.packed.data[static_cast<ptrdiff_t>(y) * im.packed.stride + x] * kInv255;
      return {g, g, g, g};
    }
    case 3:
    case 4: {
      const uint8_t Y = im.semi.y[static_cast<ptrdiff_t>(y) * im.semi.y_stride + x];
      // One chroma pair serves a 2 x 2 group of pixels, so x = 6 and x = 7 both read from byte 6
      // of the row. Format 3 stores V first and format 4 stores U first.
      const uint8_t* c = im.semi.chroma + static_cast<ptrdiff_t>(y / 2) * im.semi.chroma_stride + 2 * (x / 2);
      return im.format == 3 ? FromYuv(Y, c[1], c[0]) : FromYuv(Y, c[0], c[1]);
    }
    default: {
      const uint8_t Y = im.planar.y[static_cast<ptrdiff_t>(y) * im.planar.y_stride + x];
      const uint8_t U = im.planar.u[static_cast<ptrdiff_t>(y / 2) * im.planar.u_stride + x / 2];
      const uint8_t V = im.planar.v[static_cast<ptrdiff_t>(y / 2) * im.planar.v_stride + x / 2];
      return FromYuv(Y, U, V);
    }
  }
}

// Truncation toward zero, then clamped into 0..size-1; done in float so no cast overflows.
int ClampCoord(float v, int size) {
  // Written as a negation so that NaN, which fails every comparison, also lands on 0.
  if (!(v > 0.0f)) return 0;
  if (v >= static_cast<float>(size)) return size - 1;
  return std::min(static_cast<int>(v), size - 1);
}

}  // namespace

extern "C" void extract_cnn_input_kelo(float* out, int out_w, int out_h, int channels,
                                       const cnn_input_image* image, const float* m) {
  if (!out || !image || !m) {
    KLOGE(LOG_MODULE_KELO, "extract_cnn_input_kelo: null argument");
    return;
  }
  const cnn_input_image& im = *image;
  if (out_w < 1 || out_h < 1 || channels < 1 || im.width < 1 || im.height < 1 || !PlanesPresent(im)) {
    KLOGE(LOG_MODULE_KELO, "extract_cnn_input_kelo: bad input (format {}, image {}x{}, out {}x{}x{})", im.format,
          im.width, im.height, out_w, out_h, channels);
    return;
  }
  for (int j = 0; j < out_h; ++j) {
    // Cells are sampled at their centres: with out_w = 4, u runs 0.125, 0.375, 0.625, 0.875.
    const float v = (j + 0.5f) / out_h;
    for (int i = 0; i < out_w; ++i) {
      const float u = (i + 0.5f) / out_w;
      // The matrix is stored by columns, with the offset in m[4] and m[5], and must yield source
      // pixels, not fractions: m[0] = 640 with the other x terms 0 takes u = 0.125 to x = 80.
      // Positions outside the image repeat its edge pixels.
      const int x = ClampCoord(m[0] * u + m[2] * v + m[4], im.width);
      const int y = ClampCoord(m[1] * u + m[3] * v + m[5], im.height);
      const Rgb px = Sample(im, x, y);
      float* o = out + static_cast<size_t>(channels) * (static_cast<size_t>(j) * out_w + i);
      if (channels == 3) {
        o[0] = px.r;
        o[1] = px.g;
        o[2] = px.b;
      } else {
        // Any channel count other than 3 writes just the first float of each pixel, though the
        // step between pixels is still the full count.
        o[0] = px.luma;
      }
    }
  }
}

extern "C" void fast_mad_kelo(float* dst, const float* src, int n, const float* scale) {
  if (!dst || !src || !scale || n <= 0) return;
  // The count is rounded up to a multiple of 4, so both arrays must hold that many floats: n = 9
  // processes 12, eight by vector and four by the scalar loop.
  const size_t total = (static_cast<size_t>(n) + 3) & ~size_t{3};
  const float s = *scale;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 vs = _mm_set1_ps(s);
  for (; i + 8 <= total; i += 8) {
    __m128 d0 = _mm_loadu_ps(dst + i), d1 = _mm_loadu_ps(dst + i + 4);
    d0 = _mm_add_ps(d0, _mm_mul_ps(_mm_loadu_ps(src + i), vs));
    d1 = _mm_add_ps(d1, _mm_mul_ps(_mm_loadu_ps(src + i + 4), vs));
    _mm_storeu_ps(dst + i, d0);
    _mm_storeu_ps(dst + i + 4, d1);
  }
#endif
  for (; i < total; ++i) dst[i] += src[i] * s;
}

extern "C" void fast_mad_s16_kelo(int16_t* dst, const int16_t* src, int n, const float* scale) {
  if (!dst || !src || !scale || n <= 0) return;
  // Both arrays must extend to the next multiple of 8 elements. With SSE2 the vector loop then
  // covers everything, and the scalar loop does the work only in other builds.
  const size_t total = (static_cast<size_t>(n) + 7) & ~size_t{7};
  const int16_t q = fast_mad_s16_gain(*scale);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi16(q);
  for (; i + 8 <= total; i += 8) {
    const __m128i hi = _mm_mulhi_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), vq);
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // The high half of the product is doubled after truncation: 1000 with q = 16384 gives 250,
    // then 500. The sum into dst wraps on overflow, it does not saturate.
    d = _mm_add_epi16(d, _mm_add_epi16(hi, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), d);
  }
#endif
  for (; i < total; ++i) dst[i] = fast_mad_s16_one(dst[i], src[i], q);
}

extern "C" void fast_mad_i16_from_i8_kelo(int16_t* dst, const int8_t* src, int n, const float* scale) {
  if (!dst || !src || !scale || n <= 0) return;
  // Here the group is 16 elements, one register of source bytes feeding two registers of dst.
  const size_t total = (static_cast<size_t>(n) + 15) & ~size_t{15};
  const int16_t q = fast_mad_s16_gain(*scale);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi16(q);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= total; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Interleaving a zero low byte under each source byte gives s * 256 as a 16-bit lane.
    const __m128i lo = _mm_unpacklo_epi8(zero, bytes), hi = _mm_unpackhi_epi8(zero, bytes);
    // With s = 3 and q = 16384, the lane holds 768, the high half is 192 and the doubled value
    // added is 384.
    const __m128i plo = _mm_mulhi_epi16(lo, vq), phi = _mm_mulhi_epi16(hi, vq);
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 8));
    d0 = _mm_add_epi16(d0, _mm_add_epi16(plo, plo));
    d1 = _mm_add_epi16(d1, _mm_add_epi16(phi, phi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), d0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), d1);
  }
#endif
  // Multiplying by 256 matches the vector lanes and stays within 16 bits, from -32768 to 32512.
  for (; i < total; ++i) dst[i] = fast_mad_s16_one(dst[i], static_cast<int16_t>(src[i] * 256), q);
}
