/*
 * Compares the flip and rotate functions for 8, 16 and 32-bit pixels and NV21 with a slow
 * reference that moves one pixel at a time by formula. Dest gives the formula, RefPlane applies it
 * to one plane, and Reference handles the two planes of NV21. The vkRotateImage tests chain the
 * same reference through Compose, which also counts the steps, because that count decides which
 * output buffer holds the result. Guard bytes and prefilled buffers show writes that should not
 * happen.
 */
#include "utils/image_flip_rotate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Fn = void (*)(const unsigned char*, unsigned char*, int, int);

// The order matches kOps, kOpNames and the function list in Family, which are read with one shared
// index.
enum class Op { FlipX, FlipY, Rot90, Rot180, Rot270 };

// Destination element of source pixel (x, y) of a w x h image, straight from the mapping table.
size_t Dest(Op op, size_t x, size_t y, size_t w, size_t h) {
  // The result counts pixels, not bytes. Quarter turns produce rows of length h, so they multiply
  // by h. In a 3 x 2 image, Rot90 sends pixel (0, 0) to 0 * 2 + (2 - 1 - 0) = 1, the end of the
  // first output row.
  switch (op) {
    case Op::FlipX: return y * w + (w - 1 - x);
    case Op::FlipY: return (h - 1 - y) * w + x;
    case Op::Rot90: return x * h + (h - 1 - y);
    case Op::Rot180: return (h - 1 - y) * w + (w - 1 - x);
    case Op::Rot270: return (w - 1 - x) * h + y;
  }
  return 0;
}

// True for the operations that exchange width and height. Compose needs this to give the next step
// the right dimensions.
bool Turns(Op op) { return op == Op::Rot90 || op == Op::Rot270; }

// Scatter every pixel of one plane to where the table says it goes.
void RefPlane(Op op, const unsigned char* s, unsigned char* d, size_t w, size_t h, size_t px) {
  // Moves px bytes at once, so the bytes inside a pixel keep their order. The formula hits each
  // destination once, which fills the plane completely. Source and destination must not overlap.
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) std::memcpy(d + Dest(op, x, y, w, h) * px, s + (y * w + x) * px, px);
}

// px 0 stands for NV21: luma plane plus the V,U pair plane at half size.
Bytes Reference(Op op, const Bytes& src, size_t w, size_t h, size_t px) {
  Bytes dst(src.size());
  if (px != 0) {
    RefPlane(op, src.data(), dst.data(), w, h, px);
  } else {
    RefPlane(op, src.data(), dst.data(), w, h, 1);
    // The chroma plane starts after w * h luma bytes and has w / 2 by h / 2 pairs. Treating a pair
    // as one 2-byte pixel keeps V and U together. Both dimensions must be even.
    RefPlane(op, src.data() + w * h, dst.data() + w * h, w / 2, h / 2, 2);
  }
  return dst;
}

// With px 0 an image takes 1.5 bytes per pixel: 640 x 480 needs 460800 bytes.
size_t ImageSize(size_t w, size_t h, size_t px) { return px ? w * h * px : w * h * 3 / 2; }

Bytes Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<unsigned char>(rng());
  return b;
}

// One pixel format with its five functions. px is the number of bytes per pixel, or 0 for NV21.
struct Family {
  const char* name;
  size_t px;
  Fn fn[5];  // FlipX, FlipY, Rot90, Rot180, Rot270
};

const Family kFamilies[] = {
    {"8", 1, {flip_x_8, flip_y_8, rotate_90_8, rotate_180_8, rotate_270_8}},
    {"16", 2, {flip_x_16, flip_y_16, rotate_90_16, rotate_180_16, rotate_270_16}},
    {"32", 4, {flip_x_32, flip_y_32, rotate_90_32, rotate_180_32, rotate_270_32}},
    {"nv21", 0, {flip_x_nv21, flip_y_nv21, rotate_90_nv21, rotate_180_nv21, rotate_270_nv21}},
};
const Op kOps[5] = {Op::FlipX, Op::FlipY, Op::Rot90, Op::Rot180, Op::Rot270};
const char* const kOpNames[5] = {"flip_x", "flip_y", "rotate_90", "rotate_180", "rotate_270"};

struct Size {
  int w, h;
};
// Odd, non-square, below one SIMD block, across block and tile edges.
const Size kSizes[] = {{1, 1}, {3, 2}, {2, 3}, {7, 5}, {5, 7}, {16, 16}, {17, 9}, {33, 65},
                       {67, 41}, {100, 37}, {130, 70}, {8, 64}, {64, 8}, {257, 3}};
// Both dimensions are even in each entry, because a chroma pair covers a 2 x 2 block of luma.
const Size kNv21Sizes[] = {{2, 2}, {6, 4}, {4, 6}, {18, 10}, {66, 34}, {130, 72}, {34, 130}};

constexpr size_t kGuard = 64;

TEST(ImageFlipRotate, EveryOperationMatchesTheMappingTable) {
  unsigned seed = 1;
  for (const Family& f : kFamilies) {
    const bool nv21 = f.px == 0;
    std::vector<Size> sizes = nv21 ? std::vector<Size>(std::begin(kNv21Sizes), std::end(kNv21Sizes))
                                   : std::vector<Size>(std::begin(kSizes), std::end(kSizes));
    for (const Size& sz : sizes) {
      const size_t bytes = ImageSize(sz.w, sz.h, f.px);
      const Bytes src = Noise(bytes, seed++);
      for (int o = 0; o < 5; ++o) {
        // The extra bytes hold 0xA5 and must still do so afterwards, which catches vector code
        // that stores a full block past the end of the image.
        Bytes dst(bytes + kGuard, 0xA5);
        f.fn[o](src.data(), dst.data(), sz.w, sz.h);
        const Bytes want = Reference(kOps[o], src, sz.w, sz.h, f.px);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), dst.begin()))
            << kOpNames[o] << "_" << f.name << " " << sz.w << "x" << sz.h;
        for (size_t i = bytes; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xA5) << "wrote past the image";
      }
    }
  }
}

TEST(ImageFlipRotate, SmallWorkedExamples) {
  const unsigned char abc[6] = {'a', 'b', 'c', 'd', 'e', 'f'};  // a b c / d e f
  unsigned char out[6];
  rotate_90_8(abc, out, 3, 2);
  // Turned to the right, the rows are d a, e b and f c. Turned to the left, they are c f, b e and
  // a d.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "daebfc");
  rotate_270_8(abc, out, 3, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "cfbead");

  const Bytes src = Noise(13 * 7 * 4, 99);
  Bytes half(src.size()), fx(src.size()), fxy(src.size());
  rotate_180_32(src.data(), half.data(), 13, 7);
  flip_x_32(src.data(), fx.data(), 13, 7);
  flip_y_32(fx.data(), fxy.data(), 13, 7);
  // A half turn equals a flip in x followed by a flip in y. This check does not rely on the
  // reference formula, and 13 x 7 has a middle row and column.
  EXPECT_EQ(half, fxy);
}

TEST(ImageFlipRotate, Nv21QuarterTurnLaysOutBothPlanes) {
  const int w = 640, h = 480;
  Bytes src(w * h * 3 / 2, 0);
  src[0] = 11;                      // luma (0, 0)
  src[w * h + 0] = 21;              // chroma pair (0, 0): V
  src[w * h + 1] = 22;              //                     U
  Bytes dst(src.size());
  rotate_90_nv21(src.data(), dst.data(), w, h);
  EXPECT_EQ(dst[h - 1], 11);  // top-left goes to the top-right of a 480-wide image
  // 640 * 480 luma bytes come first, and the turn does not change that number. The pair from the
  // top-left corner lands in column 239 of the first chroma row, at byte offset 478.
  const size_t chroma = 307200;
  EXPECT_EQ(dst[chroma + 2 * (240 - 1)], 21);  // 240 pairs wide, 320 rows tall
  EXPECT_EQ(dst[chroma + 2 * (240 - 1) + 1], 22);
}

struct RefusedCall {
  const char* what;
  int w, h;
  Fn fn;
};

TEST(ImageFlipRotate, RefusedSizesAndBuffersWriteNothing) {
  const RefusedCall cases[] = {
      {"zero width", 0, 4, flip_x_32},          {"negative height", 4, -1, rotate_90_8},
      {"odd nv21 width", 3, 2, rotate_90_nv21}, {"odd nv21 height", 2, 3, flip_y_nv21},
      {"overflowing 32-bit", INT_MAX, INT_MAX, rotate_270_32},
      {"overflowing 16-bit", INT_MAX, INT_MAX, flip_y_16},
  };
  for (const RefusedCall& c : cases) {
    // 64 bytes are enough only because the calls must return before touching any pixel, even with
    // the huge sizes.
    const Bytes src(64, 1);
    Bytes dst(64, 0xEE);
    c.fn(src.data(), dst.data(), c.w, c.h);
    EXPECT_EQ(dst, Bytes(64, 0xEE)) << c.what;
  }
  Bytes buf = Noise(4 * 4 * 4, 5);
  const Bytes before = buf;
  flip_x_32(buf.data(), buf.data(), 4, 4);  // in place
  EXPECT_EQ(buf, before);
  // The source covers bytes 0 to 47 and the destination 4 to 51, so they share 44 bytes while both
  // stay inside the 64-byte buffer.
  flip_x_32(buf.data(), buf.data() + 4, 3, 4);  // overlapping
  EXPECT_EQ(buf, before);
  flip_x_32(nullptr, buf.data(), 4, 4);
  rotate_90_8(buf.data(), nullptr, 4, 4);
  EXPECT_EQ(buf, before);
}

// --- vkRotateImage ---

Bytes Compose(const Bytes& in, size_t px, int w, int h, int rot, int fx, int fy, int* steps) {
  // The model for vkRotateImage: the turn comes first and the flips act on the turned image. steps
  // receives the number of operations done, from 0 to 3.
  Bytes cur = in;
  size_t cw = w, ch = h;
  *steps = 0;
  auto step = [&](Op op) {
    cur = Reference(op, cur, cw, ch, px);
    // After a quarter turn the next step sees an image whose width and height are exchanged.
    if (Turns(op)) std::swap(cw, ch);
    ++*steps;
  };
  if (rot == 1) step(Op::Rot90);
  if (rot == 2) step(Op::Rot180);
  if (rot == 3) step(Op::Rot270);
  if (fx) step(Op::FlipX);
  if (fy) step(Op::FlipY);
  return cur;
}

TEST(VkRotateImage, EveryTurnAndFlipCombination) {
  // Codes 0 and 1 are formats with 4 bytes per pixel and code 2 is NV21, again marked by px 0.
  struct Format {
    int code;
    size_t px;
    int w, h;
  };
  const Format formats[] = {{0, 4, 37, 21}, {1, 4, 8, 5}, {2, 0, 38, 22}};
  for (const Format& f : formats) {
    const size_t bytes = ImageSize(f.w, f.h, f.px);
    const Bytes in = Noise(bytes, 7 + f.code);
    // 5 and -1 are not refused: they count as no turn. The value 2 for fy checks that any non-zero
    // flag switches a flip on.
    for (int rot : {0, 1, 2, 3, 5, -1}) {
      for (int fx : {0, 1}) {
        for (int fy : {0, 2}) {
          int steps;
          const Bytes want = Compose(in, f.px, f.w, f.h, rot, fx, fy, &steps);
          Bytes out1(bytes, 0x11), out2(bytes, 0x22);
          const Bytes inCopy = in;
          ASSERT_EQ(vkRotateImage(in.data(), f.code, f.w, f.h, rot, fx, fy, out1.data(), out2.data()), 0);
          const std::string where = "format " + std::to_string(f.code) + " rot " + std::to_string(rot) +
                                    " fx " + std::to_string(fx) + " fy " + std::to_string(fy);
          EXPECT_EQ(in, inCopy) << where;
          // Steps alternate between the buffers, starting with out1. One or three steps therefore
          // end in out1 and two end in out2. With three, out2 holds an intermediate image, so it
          // must be untouched only after a single step.
          if (steps == 0) {
            EXPECT_EQ(out1, Bytes(bytes, 0x11)) << where;
            EXPECT_EQ(out2, Bytes(bytes, 0x22)) << where;
          } else if (steps % 2 == 1) {
            EXPECT_EQ(out1, want) << where;
            if (steps == 1) {
              EXPECT_EQ(out2, Bytes(bytes, 0x22)) << where;
            }
          } else {
            EXPECT_EQ(out2, want) << where;
          }
        }
      }
    }
  }
}

TEST(VkRotateImage, RefusesBadFormatSizeAndBuffers) {
  const Bytes in(6 * 4 * 4, 3);
  Bytes out1(in.size(), 0), out2(in.size(), 0);
  struct Case {
    const char* what;
    int format, w, h, rot, fx, fy;
    bool nullOut2;
  };
  // Each row has one reason to be refused. The negative height comes with no turn and no flip, so
  // the size is checked even when there is nothing to do. Without out2, a turn plus a flip has no
  // place for its second step.
  const Case cases[] = {
      {"format 3", 3, 6, 4, 1, 0, 0, false},       {"format -1", -1, 6, 4, 1, 0, 0, false},
      {"zero width", 0, 0, 4, 1, 0, 0, false},     {"negative height", 0, 6, -4, 0, 0, 0, false},
      {"odd nv21", 2, 5, 4, 1, 0, 0, false},       {"overflow", 0, INT_MAX, INT_MAX, 1, 0, 0, false},
      {"missing out2", 0, 6, 4, 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vkRotateImage(in.data(), c.format, c.w, c.h, c.rot, c.fx, c.fy, out1.data(),
                            c.nullOut2 ? nullptr : out2.data()),
              -1)
        << c.what;
    EXPECT_EQ(out1, Bytes(in.size(), 0)) << c.what;
    EXPECT_EQ(out2, Bytes(in.size(), 0)) << c.what;
  }
  EXPECT_EQ(vkRotateImage(nullptr, 0, 6, 4, 1, 0, 0, out1.data(), out2.data()), -1);
  // Two steps need two separate buffers, as the second would otherwise read the image it is
  // writing.
  EXPECT_EQ(vkRotateImage(in.data(), 0, 6, 4, 1, 1, 0, out1.data(), out1.data()), -1);  // out1 == out2
  EXPECT_EQ(out1, Bytes(in.size(), 0));
  // Nothing to do: the input stands, no buffer is needed.
  EXPECT_EQ(vkRotateImage(in.data(), 0, 6, 4, 0, 0, 0, nullptr, nullptr), 0);
}

}  // namespace
