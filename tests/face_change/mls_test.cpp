// The deformation library: numeric helpers, grid nodes, the grid warp and its resampling, the
// kernel warp, and the refusals that used to loop or overrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "face_change/mls_api.h"
#include "face_change/mls_deform.h"

namespace {

// An RGBA image whose pixel (x, y) is (x, y, x + y, 255), with an optional row padding.
struct Picture {
  int width, height, stride;
  std::vector<unsigned char> bytes;
  Picture(int w, int h, int padding = 0, unsigned char fill = 0)
      : width(w), height(h), stride(4 * w + padding), bytes(size_t(stride) * size_t(h), fill) {}
  static Picture Ramp(int w, int h, int padding = 0) {
    Picture p(w, h, padding, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* px = p.At(x, y);
        px[0] = static_cast<unsigned char>(x), px[1] = static_cast<unsigned char>(y);
        px[2] = static_cast<unsigned char>(x + y), px[3] = 255;
      }
    return p;
  }
  unsigned char* At(int x, int y) { return &bytes[size_t(y) * size_t(stride) + 4 * size_t(x)]; }
  const unsigned char* At(int x, int y) const { return &bytes[size_t(y) * size_t(stride) + 4 * size_t(x)]; }
};

std::string Captured(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
}

TEST(MlsNumeric, InverseProductFootAndNodes) {
  const double swap[] = {0, 1, 1, 0}, zero[] = {0, 0, 0, 0};
  double inv[4];
  EXPECT_EQ(f_GaussInverseMatrix(swap, inv, 2), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inv[i], swap[i]);
  const double a[] = {4, 7, 2, 6};
  ASSERT_EQ(f_GaussInverseMatrix(a, inv, 2), 0);
  const double want[] = {0.6, -0.7, -0.2, 0.4};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(inv[i], want[i], 1e-12);
  int result = 0;
  EXPECT_EQ(Captured([&] { result = f_GaussInverseMatrix(zero, inv, 2); }), "err**not inv\n");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(f_GaussInverseMatrix(zero, inv, 0), 0);

  const double row[] = {1, 2, 3}, col[] = {4, 5, 6};
  double dot = 0;
  ASSERT_EQ(f_matrixMul(row, col, 1, 3, 1, &dot), 0);
  EXPECT_EQ(dot, 32);

  float foot[2];
  EXPECT_EQ(GetFootOfPerpendicular(foot, 0, 10, -100, 0, 100, 0), 1);
  EXPECT_EQ(foot[0], 0);
  EXPECT_EQ(foot[1], 0);
  EXPECT_EQ(GetFootOfPerpendicular(foot, 10, 0, 0, 0, 10, 10), 1);
  EXPECT_NEAR(foot[0], 5, 1e-5f);
  EXPECT_NEAR(foot[1], 5, 1e-5f);
  EXPECT_EQ(GetFootOfPerpendicular(foot, 7, 7, 3, 4, 5, 6), 0);  // A and B too close: A
  EXPECT_EQ(foot[0], 3);
  EXPECT_EQ(foot[1], 4);

  EXPECT_EQ(kelo::mls::GridNodes(12, 5), (std::vector<int>{0, 5, 10, 11}));
  EXPECT_EQ(kelo::mls::GridNodes(11, 5), (std::vector<int>{0, 5, 10}));
  EXPECT_EQ(kelo::mls::GridNodes(1, 5), (std::vector<int>{0}));
}

// Runs MLS from a ramp of w x h into a fresh output of the same size.
Picture Warp(const Picture& src, const std::vector<float>& p, const std::vector<float>& q, int method, int step,
             int pre_scale = 0, int out_padding = 0) {
  Picture out(src.width, src.height, out_padding, 0xAB);
  EXPECT_EQ(MLS(src.bytes.data(), src.width, src.height, src.stride, out.bytes.data(), out.width, out.height,
                out.stride, p.data(), q.data(), int(p.size() / 2), pre_scale, step, method, 1.0),
            0);
  return out;
}

TEST(Mls, GridWarps) {
  const Picture src = Picture::Ramp(60, 40);
  const std::vector<float> p = {10, 10, 50, 10, 30, 35, 12, 30}, shifted = {20, 10, 60, 10, 40, 35, 22, 30};
  // A (10, 0) shift: output (x, y) shows source (x - 10, y), clamped at the left edge.
  for (int method : {KELO_MLS_SIMILARITY, KELO_MLS_RIGID}) {
    Picture out = Warp(src, p, shifted, method, 7);
    for (int y = 0; y < src.height; ++y)
      for (int x = 0; x < src.width; ++x) {
        ASSERT_NEAR(out.At(x, y)[0], std::max(x - 10, 0), 1) << method << " at " << x << "," << y;
        ASSERT_NEAR(out.At(x, y)[1], y, 1) << method << " at " << x << "," << y;
      }
  }
  // P = Q: the picture comes through; so does a single point (no deformation at all).
  for (const auto& q : {p, std::vector<float>{10, 10}}) {
    Picture out = Warp(src, std::vector<float>(p.begin(), p.begin() + long(q.size())), q, KELO_MLS_SIMILARITY, 5);
    for (int y = 0; y < src.height; ++y)
      for (int x = 0; x < src.width; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(out.At(x, y)[c], src.At(x, y)[c], 1) << x << "," << y;
  }
  // Pre-scaling matches the sizes first and scales back: a similarity warp does not change.
  const std::vector<float> big = {0, 0, 40, 0, 40, 30, 0, 30}, small = {10, 10, 30, 10, 30, 25, 10, 25};
  Picture plain = Warp(src, big, small, KELO_MLS_SIMILARITY, 5, 0), scaled = Warp(src, big, small, KELO_MLS_SIMILARITY, 5, 1);
  for (size_t i = 0; i < plain.bytes.size(); ++i) ASSERT_NEAR(plain.bytes[i], scaled.bytes[i], 1) << i;
}

TEST(Mls, AffineReportsSingularNodes) {
  const Picture src = Picture::Ramp(12, 8);
  const std::vector<float> p = {2, 3, 6, 3, 10, 3}, q = {2, 3, 6, 3, 10, 3};  // all on one row
  std::string printed;
  Picture out(12, 8);
  printed = Captured([&] { out = Warp(src, p, q, KELO_MLS_AFFINE, 5); });
  // Nodes 0, 5, 10, 11 by 0, 5, 7: one line each.
  std::string want;
  for (int i = 0; i < 12; ++i) want += "matrix spTwp is sigular!!!\n";
  EXPECT_EQ(printed, want);
}

TEST(Mls, ResamplingHonoursStridesAndKeepsPaddingAlone) {
  const Picture src = Picture::Ramp(9, 7, 12);
  Picture out = Warp(src, {1, 1, 7, 1, 4, 6}, {1, 1, 7, 1, 4, 6}, KELO_MLS_RIGID, 4, 0, 8);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) ASSERT_NEAR(out.At(x, y)[0], x, 1) << x << "," << y;
    for (int b = 36; b < out.stride; ++b) ASSERT_EQ(out.bytes[size_t(y * out.stride + b)], 0xAB) << "padding of row " << y;
  }
  // A zero transfer ratio copies the source, repeating its last column and row beyond it.
  const Picture small = Picture::Ramp(5, 4);
  Picture wide(8, 6, 0, 0);
  std::vector<double> dx(48, 100.0), dy(48, -100.0);
  ASSERT_EQ(GetNewImg(small.bytes.data(), 5, 4, small.stride, wide.bytes.data(), 8, 6, wide.stride, 3, dx.data(),
                      dy.data(), 0.0),
            0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(wide.At(x, y)[0], std::min(x, 4)) << x << "," << y;
      ASSERT_EQ(wide.At(x, y)[1], std::min(y, 3)) << x << "," << y;
    }
}

TEST(Mls, RefusedArgumentsWriteNothing) {
  const Picture src = Picture::Ramp(10, 10);
  const std::vector<float> p = {1, 1, 8, 8}, q = {2, 2, 7, 7};
  struct Case {
    const char* what;
    int step, src_stride, dst_stride, n;
  };
  const Case cases[] = {
      {"step 0", 0, 40, 40, 2},
      {"negative step", -5, 40, 40, 2},
      {"short source rows", 5, 36, 40, 2},
      {"short output rows", 5, 40, 39, 2},
      {"negative point count", 5, 40, 40, -1},
  };
  for (const Case& c : cases) {
    Picture out(10, 10, 0, 0x5A);
    EXPECT_NE(MLS(src.bytes.data(), 10, 10, c.src_stride, out.bytes.data(), 10, 10, c.dst_stride, p.data(), q.data(),
                  c.n, 0, c.step, KELO_MLS_SIMILARITY, 1.0),
              0)
        << c.what;
    for (unsigned char b : out.bytes) ASSERT_EQ(b, 0x5A) << c.what;
  }
  std::vector<double> field(100, 0.0);
  Picture out(10, 10, 0, 0x5A);
  EXPECT_NE(GetNewImg(src.bytes.data(), 10, 10, 40, out.bytes.data(), 10, 10, 40, 0, field.data(), field.data(), 1.0), 0);
  EXPECT_NE(GetNewImg(src.bytes.data(), 0, 10, 40, out.bytes.data(), 10, 10, 40, 5, field.data(), field.data(), 1.0), 0);
  EXPECT_EQ(GetNewImg(src.bytes.data(), 10, 10, 40, out.bytes.data(), 10, 0, 40, 5, field.data(), field.data(), 1.0), 0);
  for (unsigned char b : out.bytes) ASSERT_EQ(b, 0x5A);
  Picture image = Picture::Ramp(10, 10);
  EXPECT_NE(MLSR(image.bytes.data(), 10, 10, 36, p.data(), q.data(), 2), 0);
  EXPECT_NE(MLSR(image.bytes.data(), 10, 10, 40, p.data(), q.data(), -1), 0);
  EXPECT_EQ(image.bytes, Picture::Ramp(10, 10).bytes);
}

TEST(Mlsr, KernelWarpOnPaddedRows) {
  const Picture ramp = Picture::Ramp(24, 16, 8);
  Picture same = ramp;
  EXPECT_EQ(MLSR(same.bytes.data(), 24, 16, same.stride, nullptr, nullptr, 0), 0);
  EXPECT_EQ(same.bytes, ramp.bytes);  // no points: every pixel samples itself, no markers

  const auto marked = [](const std::vector<float>& pts, int x, int y) {
    for (size_t k = 0; k < pts.size(); k += 2)
      if (std::fabs(pts[k] - float(x)) < 2 && std::fabs(pts[k + 1] - float(y)) < 2) return true;
    return false;
  };
  // P = Q: the picture stays, but for the white squares on the points; the padding stays.
  const std::vector<float> fixed = {6, 5, 18, 10};
  Picture still = ramp;
  ASSERT_EQ(MLSR(still.bytes.data(), 24, 16, still.stride, fixed.data(), fixed.data(), 2), 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x)
      for (int c = 0; c < 4; ++c) {
        // A point's square is drawn white, then red (its Q is on it too).
        const int want = marked(fixed, x, y) ? (c == 0 || c == 3 ? 255 : 0) : ramp.At(x, y)[c];
        ASSERT_NEAR(still.At(x, y)[c], want, 1) << x << "," << y << " channel " << c;
      }
    for (int b = 96; b < still.stride; ++b) ASSERT_EQ(still.bytes[size_t(y * still.stride + b)], 0xEE);
  }
  // One pair moved by (3, 1): next to P the picture shows the source about 3 right, 1 down.
  const std::vector<float> p = {6, 5}, q = {9, 6};
  Picture moved = ramp;
  ASSERT_EQ(MLSR(moved.bytes.data(), 24, 16, moved.stride, p.data(), q.data(), 1), 0);
  EXPECT_EQ(moved.At(6, 5)[1], 255);  // white on P
  EXPECT_EQ(moved.At(9, 6)[1], 0);    // red on Q
  EXPECT_NEAR(moved.At(4, 5)[0], 7, 1);
  EXPECT_NEAR(moved.At(4, 5)[1], 6, 1);
}

}  // namespace
