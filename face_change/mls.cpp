// Image deformation by moving least squares on a grid of nodes, resampled per pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "face_change/mls_api.h"
#include "face_change/mls_deform.h"

namespace {

using kelo::mls::Vec2d;

constexpr int kRefused = -1;
constexpr int kPixel = 4;

// The fields come from calloc, so unique_ptr must give them back with free; its default delete[]
// would not match.
struct FreeDeleter {
  void operator()(double* p) const { std::free(p); }
};
// Zeroed by the allocator: only the grid nodes are ever touched.
using Field = std::unique_ptr<double[], FreeDeleter>;

// Compares in 64 bits because 4 x width can overflow an int. For the sizes used here it also
// rejects a negative stride, which the size_t casts in the row addressing rely on.
bool StrideFits(int stride, int width) { return int64_t(stride) >= int64_t(kPixel) * width; }

// The index is widened before doubling, so a large k does not overflow int.
Vec2d At(const std::vector<float>& xy, int k) { return {xy[2 * size_t(k)], xy[2 * size_t(k) + 1]}; }

// The similarity (rigid == false) or rigid deformation at v, Q where the points are to appear and P
// where they come from.
Vec2d SimilarityAt(Vec2d v, const std::vector<float>& p, const std::vector<float>& q, int n, bool rigid) {
  // A node lying exactly on a q would get the weight 1 / 0, so the matching p is returned
  // directly. Among duplicate q the first one wins.
  for (int k = 0; k < n; ++k)
    if (q[2 * size_t(k)] == v.x && q[2 * size_t(k) + 1] == v.y) return At(p, k);
  const auto weight = [&](int k) {
    const float dx = float(v.x) - q[2 * size_t(k)], dy = float(v.y) - q[2 * size_t(k) + 1];
    return 1.0f / (dx * dx + dy * dy);
  };
  double sum = 0;
  Vec2d q_mean{0, 0}, p_mean{0, 0};
  for (int k = 0; k < n; ++k) {
    const double w = weight(k);
    sum += w;
    q_mean.x += w * q[2 * size_t(k)], q_mean.y += w * q[2 * size_t(k) + 1];
    p_mean.x += w * p[2 * size_t(k)], p_mean.y += w * p[2 * size_t(k) + 1];
  }
  q_mean = {q_mean.x / sum, q_mean.y / sum};
  p_mean = {p_mean.x / sum, p_mean.y / sum};
  const Vec2d c{v.x - q_mean.x, v.y - q_mean.y};

  // Sums over the points centred on their weighted means: mu is the spread of q, s1 the dot and s2
  // the cross products of q with p. The length of (s1, s2) over mu is the fitted scale.
  double mu = 0, s1 = 0, s2 = 0;
  for (int k = 0; k < n; ++k) {
    const double w = weight(k);
    const Vec2d qh{q[2 * size_t(k)] - q_mean.x, q[2 * size_t(k) + 1] - q_mean.y};
    const Vec2d ph{p[2 * size_t(k)] - p_mean.x, p[2 * size_t(k) + 1] - p_mean.y};
    mu += w * (qh.x * qh.x + qh.y * qh.y);
    s1 += w * (qh.x * ph.x + qh.y * ph.y);
    s2 += w * (qh.x * ph.y - ph.x * qh.y);
  }
  // Dividing by the length of (s1, s2) instead of the spread leaves a pure rotation. If p is q
  // doubled, s1 = 2 mu and s2 = 0: the similarity scales by 2, the rigid fit by 1.
  if (rigid) mu = std::sqrt(s1 * s1 + s2 * s2);

  // The p are used uncentred: the weighted qh sum to zero, so the mean's share cancels. A mu of
  // exactly zero makes f non-finite, and MLS then skips the node.
  Vec2d f = p_mean;
  for (int k = 0; k < n; ++k) {
    const double w = weight(k) / mu;
    const Vec2d qh{q[2 * size_t(k)] - q_mean.x, q[2 * size_t(k) + 1] - q_mean.y};
    const double d = qh.x * c.x + qh.y * c.y, e = qh.x * c.y - qh.y * c.x;
    const Vec2d pk = At(p, k);
    f.x += w * (d * pk.x - e * pk.y);
    f.y += w * (d * pk.y + e * pk.x);
  }
  return f;
}

// sqrt(area of P's box / area of Q's box), or 1 when either box has no area.
double SizeRatio(const std::vector<float>& p, const std::vector<float>& q, int n) {
  const auto area = [n](const std::vector<float>& xy) {
    double min_x = 1e10, min_y = 1e10, max_x = -1e10, max_y = -1e10;
    for (int k = 0; k < n; ++k) {
      min_x = std::min<double>(min_x, xy[2 * size_t(k)]), max_x = std::max<double>(max_x, xy[2 * size_t(k)]);
      min_y = std::min<double>(min_y, xy[2 * size_t(k) + 1]), max_y = std::max<double>(max_y, xy[2 * size_t(k) + 1]);
    }
    return (max_x - min_x) * (max_y - min_y);
  };
  // With a 20 x 20 box for P and 10 x 10 for Q this is sqrt(400 / 100) = 2. A box without area
  // gives zero, infinity or NaN here, which the next line turns into 1.
  const double ratio = std::sqrt(area(p) / area(q));
  return ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
}

}  // namespace

// Evaluates the deformation at the grid nodes only, stores each result as a displacement from its
// node, and leaves interpolation and resampling to GetNewImg. Both must use the same step, since
// GetNewImg reads exactly the nodes filled here.
int MLS(const unsigned char* src, int src_w, int src_h, int src_stride, unsigned char* dst, int tar_w, int tar_h,
        int dst_stride, const float* P, const float* Q, int n, int pre_scale, int step, int method,
        double transfer_ratio) {
  if (step < 1 || src_w < 1 || src_h < 1 || tar_w < 0 || tar_h < 0 || n < 0 || !src || !dst ||
      !StrideFits(src_stride, src_w) || !StrideFits(dst_stride, tar_w) || (n > 0 && (!P || !Q)))
    return kRefused;
  // Tested after the refusals, so an empty target with otherwise bad arguments still returns -1.
  if (tar_w == 0 || tar_h == 0) return 0;
  try {
    const size_t cells = size_t(tar_w) * size_t(tar_h);
    Field dx(static_cast<double*>(std::calloc(cells, sizeof(double))));
    Field dy(static_cast<double*>(std::calloc(cells, sizeof(double))));
    if (!dx || !dy) return kRefused;
    // With fewer than two points the fields stay zero, and the output shows the source at
    // unchanged coordinates.
    if (n >= 2) {
      std::vector<float> p(P, P + 2 * size_t(n)), q(Q, Q + 2 * size_t(n));
      const bool affine = method == KELO_MLS_AFFINE, rigid = !affine && method != KELO_MLS_SIMILARITY;
      // Pre-scaling brings P to Q's size, so the rigid fit need not scale; f is scaled back after.
      const double ratio = !affine && pre_scale ? SizeRatio(p, q, n) : 1.0;
      // Works on the local copy; the caller's P is not touched.
      for (float& v : p) v = float(v / ratio);
      const auto p_at = [&p](int k) { return At(p, k); };
      const auto q_at = [&q](int k) { return At(q, k); };
      const std::vector<int> rows = kelo::mls::GridNodes(tar_h, step);
      for (int i : kelo::mls::GridNodes(tar_w, step))
        for (int j : rows) {
          const Vec2d v{double(i), double(j)};
          const Vec2d f = affine ? kelo::mls::AffineAt(v, n, q_at, p_at) : SimilarityAt(v, p, q, n, rigid);
          // Multiplying by ratio returns f to the units of the original P; subtracting the node
          // turns the position into a displacement.
          const double fx = f.x * ratio - i, fy = f.y * ratio - j;
          if (!std::isfinite(fx) || !std::isfinite(fy)) continue;  // undefined here: the node stays put
          const size_t at = size_t(j) * size_t(tar_w) + size_t(i);
          dx[at] = fx, dy[at] = fy;
        }
    }
    return GetNewImg(src, src_w, src_h, src_stride, dst, tar_w, tar_h, dst_stride, step, dx.get(), dy.get(),
                     transfer_ratio);
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
}

int GetNewImg(const unsigned char* src, int src_w, int src_h, int src_stride, unsigned char* dst, int tar_w, int tar_h,
              int dst_stride, int step, const double* dx, const double* dy, double transfer_ratio) {
  // Comes before the pointer checks, so an empty target succeeds even with null arguments.
  if (tar_h < 1 || tar_w < 1) return 0;
  if (step < 1 || src_w < 1 || src_h < 1 || !src || !dst || !dx || !dy || !StrideFits(src_stride, src_w) ||
      !StrideFits(dst_stride, tar_w))
    return kRefused;
  const double max_x = src_w - 1, max_y = src_h - 1;
  const size_t width = size_t(tar_w);
  try {
    // t = b / w across a full cell, made once.
    std::vector<double> full_t(size_t(std::min(step, tar_w)));
    // The table needs no more than tar_w entries, because no cell is wider than the target even
    // when step is.
    for (size_t b = 0; b < full_t.size(); ++b) full_t[b] = double(b) / double(step);
    std::vector<double> last_t;
    // The 64-bit counters keep y0 + step from overflowing when step is near the int limit.
    for (int64_t y0 = 0; y0 < tar_h; y0 += step) {
      const bool last_row = y0 + step >= tar_h;
      // For tar_h 10 and step 4 the cells start at rows 0, 4 and 8; the last has h = 2 and takes
      // row 9 as its lower node.
      const int64_t y1 = last_row ? tar_h - 1 : y0 + step, h = last_row ? tar_h - y0 : step;
      for (int64_t x0 = 0; x0 < tar_w; x0 += step) {
        const bool last_col = x0 + step >= tar_w;
        const int64_t x1 = last_col ? tar_w - 1 : x0 + step, w = last_col ? tar_w - x0 : step;
        if (last_col && w != step) {
          last_t.resize(size_t(w));
          for (int64_t b = 0; b < w; ++b) last_t[size_t(b)] = double(b) / double(w);
        }
        const double* ts = last_col && w != step ? last_t.data() : full_t.data();
        // The first digit selects the column and the second the row: i10 is the top right node,
        // i01 the bottom left.
        const size_t i00 = size_t(y0) * width + size_t(x0), i10 = size_t(y0) * width + size_t(x1);
        const size_t i01 = size_t(y1) * width + size_t(x0), i11 = size_t(y1) * width + size_t(x1);
        for (int64_t a = 0; a < h; ++a) {
          // Along a row of the cell the displacement runs linearly from its left to its right node.
          const double s = double(a) / double(h);
          const double left_x = (1 - s) * dx[i00] + s * dx[i01], right_x = (1 - s) * dx[i10] + s * dx[i11];
          const double left_y = (1 - s) * dy[i00] + s * dy[i01], right_y = (1 - s) * dy[i10] + s * dy[i11];
          // Output is written while the source is still being read, so dst must not overlap src.
          unsigned char* out = dst + size_t(y0 + a) * size_t(dst_stride) + size_t(x0) * kPixel;
          for (int64_t b = 0; b < w; ++b, out += kPixel) {
            const double t = ts[b];
            double x = double(x0 + b) + ((1 - t) * left_x + t * right_x) * transfer_ratio;
            double y = double(y0 + a) + ((1 - t) * left_y + t * right_y) * transfer_ratio;
            // Clamping has to precede the integer casts, which are undefined for values out of
            // range or NaN. Positions outside the source repeat its edge pixels.
            if (x > max_x) x = max_x;
            if (!(x >= 0)) x = 0;  // also a displacement that is not a number
            if (y > max_y) y = max_y;
            if (!(y >= 0)) y = 0;
            // Both are at least 0 here: truncation is the floor, one more the ceiling.
            const auto xl = int64_t(x), yl = int64_t(y);
            const auto fx = float(x - double(xl)), fy = float(y - double(yl));
            // The neighbour is taken only when there is a fraction. At x = max_x the fraction is
            // 0, so xh stays on the last column instead of reading past it.
            const int64_t xh = xl + (fx > 0), yh = yl + (fy > 0);
            const unsigned char* lo_row = src + size_t(yl) * size_t(src_stride);
            const unsigned char* hi_row = src + size_t(yh) * size_t(src_stride);
            const unsigned char *ll = lo_row + xl * kPixel, *lh = lo_row + xh * kPixel;
            const unsigned char *hl = hi_row + xl * kPixel, *hh = hi_row + xh * kPixel;
            // The first letter names the row, the second the column. For fx = 0.25 and fy = 0.5
            // the weights are hh 0.125, hl 0.375, lh 0.125 and ll 0.375, which add up to 1.
            const float w_hh = fx * fy, w_hl = (1 - fx) * fy, w_lh = fx * (1 - fy), w_ll = (1 - fx) * (1 - fy);
            // All four bytes are blended alike, and the sum is truncated, not rounded: 99.9
            // becomes 99.
            for (int c = 0; c < kPixel; ++c)
              out[c] = static_cast<unsigned char>(int(hh[c] * w_hh + hl[c] * w_hl + lh[c] * w_lh + ll[c] * w_ll));
          }
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
  return 0;
}
