/*
 * Mirrors and turns images of 1, 2 or 4 bytes a pixel, and NV21, with one set of templates. The
 * functions made by KELO_IMAGE_OP go through Checked, which validates sizes and buffers and then
 * calls Run. Run picks the pixel size, and RunPlane picks row reversal, row copies or the
 * blockwise QuarterTurn. vkRotateImage does its own checks and chains up to three Run calls
 * through two buffers. Nothing from Run downwards checks its arguments, so a new caller has to do
 * so first.
 */
#include "utils/image_flip_rotate.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utils/log.h"

namespace {

// A pixel of N bytes; byte-aligned so any buffer offset is valid.
template <size_t N>
struct Px {
  // With only a byte array inside, the size is N, so pointer arithmetic on Px counts pixels rather
  // than bytes.
  unsigned char b[N];
};

enum class Op { FlipX, FlipY, Rot90, Rot180, Rot270 };

// ---------------------------------------------------------------- row reversal (flip_x, rotate_180)

#if defined(__SSE2__)
template <size_t N>
inline __m128i Reverse16(__m128i v);

template <>
inline __m128i Reverse16<4>(__m128i v) {
  // _MM_SHUFFLE lists the highest lane first, so this puts source lane 3 into lane 0: 0 1 2 3
  // becomes 3 2 1 0.
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
}

template <>
inline __m128i Reverse16<2>(__m128i v) {
  // Reverses each half, then swaps the halves: 0 1 2 3 4 5 6 7 becomes 3 2 1 0 7 6 5 4, then 7 6 5
  // 4 3 2 1 0.
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

template <>
inline __m128i Reverse16<1>(__m128i v) {
  v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // swap bytes in each 16-bit lane
  // With the bytes of each pair already swapped, reversing the eight pairs reverses all sixteen
  // bytes.
  return Reverse16<2>(v);
}
#endif

// d[w - 1 - x] = s[x]; the destination is written forwards (its stream is the one that misses).
template <size_t N>
void ReverseRow(const Px<N>* s, Px<N>* d, size_t w) {
  // Counts the pixels written so far and carries on through all three loops. For w = 21 and 4-byte
  // pixels, the first loop writes 16, the second 4, and the last copies s[0] to d[20].
  size_t x = 0;
#if defined(__SSE2__)
  constexpr size_t K = 16 / N;  // pixels per register
  for (; x + 4 * K <= w; x += 4 * K) {
    // One past the source pixels still to be read; the loads step back from here while the stores
    // go forward. The loop condition keeps the lowest load from starting before s.
    const Px<N>* src = s + w - x;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src - K));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src - 2 * K));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src - 3 * K));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src - 4 * K));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Reverse16<N>(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + K), Reverse16<N>(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 2 * K), Reverse16<N>(c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 3 * K), Reverse16<N>(e));
  }
  for (; x + K <= w; x += K) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + w - x - K));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Reverse16<N>(a));
  }
#endif
  // Handles what is left after the registers, or the whole row when SSE2 is not available.
  for (; x < w; ++x) d[x] = s[w - 1 - x];
}

// ---------------------------------------------------------------- block transposes (quarter turns)

// For a B x B block: row k of the source starts at s + k * ss, output column j at d + j * ds,
// and d[j * ds + k] = s[k * ss + j]. Negative strides walk rows or columns backwards.
template <size_t N>
struct Block;

#if defined(__SSE2__)
// Unaligned loads and stores, because a block may start at any pixel. The 8 variants move just
// eight bytes, so a block of 1-byte pixels does not write past its own columns.
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i Load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline void Store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

template <>
struct Block<4> {
  static constexpr size_t B = 4;
  static void Transpose(const Px<4>* s, ptrdiff_t ss, Px<4>* d, ptrdiff_t ds) {
    const __m128i r0 = Load(s), r1 = Load(s + ss), r2 = Load(s + 2 * ss), r3 = Load(s + 3 * ss);
    // With rows a, b, c and d, t0 is a0 b0 a1 b1 and t1 is c0 d0 c1 d1. Joining their low halves
    // gives a0 b0 c0 d0, the first output line, and their high halves give the second.
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    Store(d, _mm_unpacklo_epi64(t0, t1));
    Store(d + ds, _mm_unpackhi_epi64(t0, t1));
    Store(d + 2 * ds, _mm_unpacklo_epi64(t2, t3));
    Store(d + 3 * ds, _mm_unpackhi_epi64(t2, t3));
  }
};

template <>
struct Block<2> {
  // Eight 2-byte pixels fill one register, so each load takes a whole block row.
  static constexpr size_t B = 8;
  static void Transpose(const Px<2>* s, ptrdiff_t ss, Px<2>* d, ptrdiff_t ds) {
    __m128i a[8];
    for (int k = 0; k < 8; ++k) a[k] = Load(s + k * ss);
    const __m128i b0 = _mm_unpacklo_epi16(a[0], a[1]), b1 = _mm_unpackhi_epi16(a[0], a[1]);
    const __m128i b2 = _mm_unpacklo_epi16(a[2], a[3]), b3 = _mm_unpackhi_epi16(a[2], a[3]);
    const __m128i b4 = _mm_unpacklo_epi16(a[4], a[5]), b5 = _mm_unpackhi_epi16(a[4], a[5]);
    const __m128i b6 = _mm_unpacklo_epi16(a[6], a[7]), b7 = _mm_unpackhi_epi16(a[6], a[7]);
    const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
    const __m128i c2 = _mm_unpacklo_epi32(b4, b6), c3 = _mm_unpackhi_epi32(b4, b6);
    const __m128i c4 = _mm_unpacklo_epi32(b1, b3), c5 = _mm_unpackhi_epi32(b1, b3);
    const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
    Store(d, _mm_unpacklo_epi64(c0, c2));
    Store(d + ds, _mm_unpackhi_epi64(c0, c2));
    Store(d + 2 * ds, _mm_unpacklo_epi64(c1, c3));
    Store(d + 3 * ds, _mm_unpackhi_epi64(c1, c3));
    Store(d + 4 * ds, _mm_unpacklo_epi64(c4, c6));
    Store(d + 5 * ds, _mm_unpackhi_epi64(c4, c6));
    Store(d + 6 * ds, _mm_unpacklo_epi64(c5, c7));
    Store(d + 7 * ds, _mm_unpackhi_epi64(c5, c7));
  }
};

template <>
struct Block<1> {
  static constexpr size_t B = 8;
  static void Transpose(const Px<1>* s, ptrdiff_t ss, Px<1>* d, ptrdiff_t ds) {
    __m128i a[8];
    // A row of eight 1-byte pixels is only half a register, so the first round needs no high-half
    // unpack.
    for (int k = 0; k < 8; ++k) a[k] = Load8(s + k * ss);
    const __m128i b0 = _mm_unpacklo_epi8(a[0], a[1]), b1 = _mm_unpacklo_epi8(a[2], a[3]);
    const __m128i b2 = _mm_unpacklo_epi8(a[4], a[5]), b3 = _mm_unpacklo_epi8(a[6], a[7]);
    const __m128i c0 = _mm_unpacklo_epi16(b0, b1), c1 = _mm_unpackhi_epi16(b0, b1);
    const __m128i c2 = _mm_unpacklo_epi16(b2, b3), c3 = _mm_unpackhi_epi16(b2, b3);
    // e[j] holds two finished output lines, 2j in its low half and 2j + 1 in its high half.
    const __m128i e[4] = {_mm_unpacklo_epi32(c0, c2), _mm_unpackhi_epi32(c0, c2), _mm_unpacklo_epi32(c1, c3),
                          _mm_unpackhi_epi32(c1, c3)};
    for (int j = 0; j < 4; ++j) {
      Store8(d + 2 * j * ds, e[j]);
      // Store8 writes the low half, so the high half is moved down first.
      Store8(d + (2 * j + 1) * ds, _mm_unpackhi_epi64(e[j], e[j]));
    }
  }
};
#else
template <size_t N>
struct Block {
  // Without SSE2 one plain loop serves every pixel size. It keeps the same contract, and
  // QuarterTurn adapts through B alone.
  static constexpr size_t B = 4;
  static void Transpose(const Px<N>* s, ptrdiff_t ss, Px<N>* d, ptrdiff_t ds) {
    for (size_t j = 0; j < B; ++j)
      for (size_t k = 0; k < B; ++k) d[j * ds + k] = s[k * ss + j];
  }
};
#endif

// Tile of source columns x rows: its source and destination lines stay cached together, and
// whole cache lines of both are used before moving on.
template <size_t N>
constexpr size_t kTileX = 128 / N;
// This and kTileX must stay multiples of every block size B. Otherwise a tile would end inside a
// block, and the bottom-up loop in QuarterTurn would step past y0.
constexpr size_t kTileY = 64;

// rotate_90: (x, y) -> x * h + (h - 1 - y); rotate_270: (x, y) -> (w - 1 - x) * h + y.
template <size_t N>
void QuarterTurn(const Px<N>* s, Px<N>* d, size_t w, size_t h, bool clockwise) {
  constexpr size_t B = Block<N>::B;
  // The part that whole blocks cover: w = 10 with B = 4 gives wb = 8 and leaves columns 8 and 9 to
  // the loops at the end.
  const size_t wb = w - w % B, hb = h - h % B;
  // Signed copies of the line lengths, because one of the two strides is negated for each
  // direction.
  const ptrdiff_t sw = static_cast<ptrdiff_t>(w), dh = static_cast<ptrdiff_t>(h);
  for (size_t y0 = 0; y0 < hb; y0 += kTileY) {
    const size_t y1 = y0 + kTileY < hb ? y0 + kTileY : hb;
    for (size_t x0 = 0; x0 < wb; x0 += kTileX<N>) {
      const size_t x1 = x0 + kTileX<N> < wb ? x0 + kTileX<N> : wb;
      for (size_t x = x0; x < x1; x += B) {
        if (clockwise) {
          // Bottom-up, reading each block's rows bottom-up: the destination is written forwards.
          for (size_t y = y1; y > y0;) {
            // Decremented before use, so y is the block's top row. In a 4 x 4 image y becomes 0,
            // reading starts at row 3 and writing at d[0]: pixel (0, 3) lands at 0 and (0, 0) at
            // 3, as the formula above says.
            y -= B;
            Block<N>::Transpose(s + (y + B - 1) * w + x, -sw, d + x * h + (h - B - y), dh);
          }
        } else {
          // Source column x belongs on output line w - 1 - x and the next column one line higher,
          // hence the negative destination stride. In a 4 x 4 image pixel (0, 0) goes to 12, the
          // start of the last line.
          for (size_t y = y0; y < y1; y += B) Block<N>::Transpose(s + y * w + x, sw, d + (w - 1 - x) * h + y, -dh);
        }
      }
    }
  }
  // Right-hand columns and bottom rows that do not fill a block.
  auto dstIndex = [&](size_t x, size_t y) { return clockwise ? x * h + (h - 1 - y) : (w - 1 - x) * h + y; };
  // Takes the right-hand strip over the full height, corner included; the next loop stops at wb so
  // that the corner is not copied again. For 10 x 6 with B = 4 that makes 32 + 12 + 16 = 60
  // pixels.
  for (size_t y = 0; y < h; ++y)
    for (size_t x = wb; x < w; ++x) d[dstIndex(x, y)] = s[y * w + x];
  for (size_t y = hb; y < h; ++y)
    for (size_t x = 0; x < wb; ++x) d[dstIndex(x, y)] = s[y * w + x];
}

// ---------------------------------------------------------------- planes, checks, entry points

template <size_t N>
void RunPlane(Op op, const unsigned char* src, unsigned char* dst, size_t w, size_t h) {
  const Px<N>* s = reinterpret_cast<const Px<N>*>(src);
  Px<N>* d = reinterpret_cast<Px<N>*>(dst);
  switch (op) {
    case Op::FlipX:
      for (size_t y = 0; y < h; ++y) ReverseRow<N>(s + y * w, d + y * w, w);
      break;
    case Op::FlipY:
      // memcpy counts bytes while the pointers count pixels, so only the length is scaled by N.
      for (size_t y = 0; y < h; ++y) std::memcpy(d + (h - 1 - y) * w, s + y * w, w * N);
      break;
    case Op::Rot180:
      // A half turn is both mirrors at once: each row is reversed and stored at the opposite
      // height.
      for (size_t y = 0; y < h; ++y) ReverseRow<N>(s + y * w, d + (h - 1 - y) * w, w);
      break;
    case Op::Rot90: QuarterTurn<N>(s, d, w, h, true); break;
    case Op::Rot270: QuarterTurn<N>(s, d, w, h, false); break;
  }
}

// Pixel size 0 stands for NV21.
void Run(Op op, size_t pixelBytes, const unsigned char* src, unsigned char* dst, size_t w, size_t h) {
  switch (pixelBytes) {
    case 1: RunPlane<1>(op, src, dst, w, h); break;
    case 2: RunPlane<2>(op, src, dst, w, h); break;
    case 4: RunPlane<4>(op, src, dst, w, h); break;
    // Catches every size other than 1, 2 and 4, so a new pixel size needs its own case or it would
    // be handled as NV21.
    default:
      RunPlane<1>(op, src, dst, w, h);
      // A 4 x 2 image has 8 luma bytes, so its chroma starts at 8 and is 2 pairs by 1 row. Moving
      // each pair as one pixel keeps V ahead of U in every operation.
      RunPlane<2>(op, src + w * h, dst + w * h, w / 2, h / 2);  // V,U pairs as 2-byte pixels
      break;
  }
}

// Byte size of a w x h image, or 0 when the size is refused.
size_t ImageBytes(int width, int height, size_t pixelBytes) {
  // Must come before the casts, which would turn a negative size into a huge one.
  if (width <= 0 || height <= 0) return 0;
  const bool nv21 = pixelBytes == 0;
  // The lowest bit of the OR is set if either side is odd: 6 | 5 is 7, so 6 x 5 is refused.
  if (nv21 && ((width | height) & 1)) return 0;
  size_t pixels, bytes;
  if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &pixels)) return 0;
  if (nv21) {
    if (__builtin_mul_overflow(pixels / 2, size_t{3}, &bytes)) return 0;  // w*h is a multiple of 4
  } else if (__builtin_mul_overflow(pixels, pixelBytes, &bytes)) {
    return 0;
  }
  // Offsets into the image are signed strides, so its size has to fit ptrdiff_t.
  return bytes <= static_cast<size_t>(PTRDIFF_MAX) ? bytes : 0;
}

bool Overlap(const unsigned char* a, const unsigned char* b, size_t bytes) {
  // Compared as integers because ordering pointers into unrelated buffers is not defined in C++.
  // The ranges are half-open, so buffers that just touch do not overlap.
  const uintptr_t pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
  return pa < pb + bytes && pb < pa + bytes;
}

void Checked(const char* name, Op op, size_t pixelBytes, const unsigned char* src, unsigned char* dst, int width,
             int height) {
  const size_t bytes = ImageBytes(width, height, pixelBytes);
  if (bytes == 0) {
    KLOGE(LOG_MODULE_KELO, "{}: refused size {}x{}", name, width, height);
    return;
  }
  // Overlap needs the byte count, so the size is checked first. Shared memory is refused because
  // the operations would overwrite source pixels not yet read.
  if (!src || !dst || Overlap(src, dst, bytes)) {
    KLOGE(LOG_MODULE_KELO, "{}: null or overlapping buffers", name);
    return;
  }
  Run(op, pixelBytes, src, dst, static_cast<size_t>(width), static_cast<size_t>(height));
}

}  // namespace

// Defines one exported function per operation and pixel size. #name puts the function's own name
// into the log messages, and a size of 0 selects NV21.
#define KELO_IMAGE_OP(name, op, bytes)                                                  \
  extern "C" void name(const unsigned char* src, unsigned char* dst, int width, int height) { \
    Checked(#name, op, bytes, src, dst, width, height);                                 \
  }

KELO_IMAGE_OP(flip_x_8, Op::FlipX, 1)
KELO_IMAGE_OP(flip_x_16, Op::FlipX, 2)
KELO_IMAGE_OP(flip_x_32, Op::FlipX, 4)
KELO_IMAGE_OP(flip_x_nv21, Op::FlipX, 0)
KELO_IMAGE_OP(flip_y_8, Op::FlipY, 1)
KELO_IMAGE_OP(flip_y_16, Op::FlipY, 2)
KELO_IMAGE_OP(flip_y_32, Op::FlipY, 4)
KELO_IMAGE_OP(flip_y_nv21, Op::FlipY, 0)
KELO_IMAGE_OP(rotate_90_8, Op::Rot90, 1)
KELO_IMAGE_OP(rotate_90_16, Op::Rot90, 2)
KELO_IMAGE_OP(rotate_90_32, Op::Rot90, 4)
KELO_IMAGE_OP(rotate_90_nv21, Op::Rot90, 0)
KELO_IMAGE_OP(rotate_180_8, Op::Rot180, 1)
KELO_IMAGE_OP(rotate_180_16, Op::Rot180, 2)
KELO_IMAGE_OP(rotate_180_32, Op::Rot180, 4)
KELO_IMAGE_OP(rotate_180_nv21, Op::Rot180, 0)
KELO_IMAGE_OP(rotate_270_8, Op::Rot270, 1)
KELO_IMAGE_OP(rotate_270_16, Op::Rot270, 2)
KELO_IMAGE_OP(rotate_270_32, Op::Rot270, 4)
KELO_IMAGE_OP(rotate_270_nv21, Op::Rot270, 0)

#undef KELO_IMAGE_OP

extern "C" int vkRotateImage(const unsigned char* in, int format, int width, int height, int rotationMode,
                             int flipX, int flipY, unsigned char* out1, unsigned char* out2) {
  size_t pixelBytes;
  switch (format) {
    case 0:
    case 1: pixelBytes = 4; break;
    case 2: pixelBytes = 0; break;
    default: KLOGE(LOG_MODULE_KELO, "vkRotateImage: unsupported format {}", format); return -1;
  }
  // One size serves all steps and both buffers, since a quarter turn swaps width and height but
  // keeps their product.
  const size_t bytes = ImageBytes(width, height, pixelBytes);
  if (bytes == 0) {
    KLOGE(LOG_MODULE_KELO, "vkRotateImage: refused size {}x{} for format {}", width, height, format);
    return -1;
  }
  static const Op kTurns[4] = {Op::FlipX, Op::Rot90, Op::Rot180, Op::Rot270};  // [0] unused
  Op steps[3];
  int count = 0;
  // The turn is queued first, so the mirrors act on the turned image. After a clockwise turn,
  // flipX exchanges what were the top and bottom of the input.
  if (rotationMode >= 1 && rotationMode <= 3) steps[count++] = kTurns[rotationMode];
  if (flipX) steps[count++] = Op::FlipX;
  if (flipY) steps[count++] = Op::FlipY;
  // Returns before the buffers are looked at, so out1 and out2 may be null here; nothing is
  // copied.
  if (count == 0) return 0;
  // out2 matters only from two steps on and may be null for a single one. With more steps all
  // three buffers must be separate, as each step reads what the previous one wrote.
  const bool bad = !in || !out1 || Overlap(in, out1, bytes) ||
                   (count >= 2 && (!out2 || Overlap(out1, out2, bytes) || Overlap(in, out2, bytes)));
  if (bad) {
    KLOGE(LOG_MODULE_KELO, "vkRotateImage: null or overlapping buffers");
    return -1;
  }
  size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const unsigned char* cur = in;
  for (int k = 0; k < count; ++k) {
    unsigned char* next = (k % 2 == 0) ? out1 : out2;
    Run(steps[k], pixelBytes, cur, next, w, h);
    // Later steps must see the turned shape: 640 x 480 becomes 480 x 640, and a mirror using the
    // old row length would scramble the picture.
    if (steps[k] == Op::Rot90 || steps[k] == Op::Rot270) std::swap(w, h);
    cur = next;
  }
  return 0;
}
