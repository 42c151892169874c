// The kernel-regression warp: every pixel solved on its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "face_change/mls_api.h"
#include "face_change/mls_deform.h"

namespace {

// Warps a four-byte-per-pixel image in place so that the content at each control point of Q is
// drawn towards its partner in P. For each pixel it builds a small linear system from the P
// points, solves it with two calls to GaussJordanInverse, and blends the offsets Q - P into a
// sampling position. Colours are read from a copy of the image, then square markers are drawn over
// the result. The work per pixel grows with the cube of the number of control points.
constexpr int kRefused = -1;
constexpr int kPixel = 4;
constexpr double kKernel = -0.25;  // exp(-0.25 |a - b|^2) in normalised coordinates
constexpr double kMarker = 2.0;    // half size of the control-point squares, in pixels

double Dist2(double ax, double ay, double bx, double by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

}  // namespace

int MLSR(unsigned char* image, int width, int height, int stride, const float* P, const float* Q, int n) {
  if (!image || width < 1 || height < 1 || n < 0 || int64_t(stride) < int64_t(kPixel) * width ||
      (n > 0 && (!P || !Q)))
    return kRefused;
  if (n == 0) return 0;  // every pixel samples itself
  try {
    const size_t dim = size_t(n), row_bytes = size_t(stride);
    // Pixels are overwritten as the loop runs, so sampling needs the untouched copy. The buffer
    // must hold a full stride for the last row too. The working arrays are all allocated before
    // the first pixel is written, so a failed allocation leaves the image unchanged.
    const std::vector<unsigned char> source(image, image + row_bytes * size_t(height));
    std::vector<double> p(2 * dim), q(2 * dim);
    for (size_t k = 0; k < dim; ++k) {
      p[2 * k] = double(P[2 * k]) / width, p[2 * k + 1] = double(P[2 * k + 1]) / height;
      q[2 * k] = double(Q[2 * k]) / width, q[2 * k + 1] = double(Q[2 * k + 1]) / height;
    }
    // The kernel depends only on P, so it is computed once and shared by every pixel.
    std::vector<double> kernel(dim * dim);
    for (size_t i = 0; i < dim; ++i)
      for (size_t j = 0; j < dim; ++j) kernel[i * dim + j] = std::exp(kKernel * Dist2(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]));
    std::vector<double> inv_weights(dim * dim), weights(dim * dim), system(dim * dim), g(dim * dim), kappa(dim);
    std::vector<int> rows(dim), cols(dim);

    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        unsigned char* out = image + size_t(y) * row_bytes + size_t(x) * kPixel;
        const double vx = double(x) / width, vy = double(y) / height;
        std::fill(inv_weights.begin(), inv_weights.end(), 0.0);
        // The entry is 1 / d^4, infinite when the pixel sits exactly on a control point. Its
        // inverse is then 0, which removes the damping for that point.
        for (size_t k = 0; k < dim; ++k)
          inv_weights[k * dim + k] = std::pow(Dist2(vx, vy, p[2 * k], p[2 * k + 1]), -2.0);
        bool solved = kelo::mls::GaussJordanInverse(inv_weights.data(), weights.data(), n, rows.data(), cols.data()) == 0;
        if (solved) {
          // The inverted weights add d^4 to the diagonal, so distant points pull less. With a
          // single control point the factor a below is exp(-0.25 d^2) / (1 + d^4): 1 on the point,
          // which samples exactly at q, and about 0.88 at d = 0.5.
          for (size_t k = 0; k < dim * dim; ++k) system[k] = kernel[k] + weights[k];
          solved = kelo::mls::GaussJordanInverse(system.data(), g.data(), n, rows.data(), cols.data()) == 0;
        }
        if (solved) {  // a pixel whose matrices do not invert keeps its value
          for (size_t i = 0; i < dim; ++i) kappa[i] = std::exp(kKernel * Dist2(vx, vy, p[2 * i], p[2 * i + 1]));
          double sx = vx, sy = vy;
          for (size_t j = 0; j < dim; ++j) {
            double a = 0;
            for (size_t i = 0; i < dim; ++i) a += kappa[i] * g[i * dim + j];
            sx += a * (q[2 * j] - p[2 * j]), sy += a * (q[2 * j + 1] - p[2 * j + 1]);
          }
          sx *= width, sy *= height;
          sx = sx > width - 1 ? width - 1 : sx;
          sy = sy > height - 1 ? height - 1 : sy;
          // The negated test also sends NaN to 0. Both clamps must come before the conversion to
          // size_t, which is undefined for negative or NaN values.
          if (!(sx >= 0)) sx = 0;
          if (!(sy >= 0)) sy = 0;
          const auto c0 = size_t(sx), r0 = size_t(sy);
          // At the last column or row the second neighbour is the edge pixel itself, so nothing is
          // read outside the image.
          const size_t c1 = std::min(c0 + 1, size_t(width - 1)), r1 = std::min(r0 + 1, size_t(height - 1));
          const double fx = sx - double(c0), fy = sy - double(r0);
          const unsigned char* top = source.data() + r0 * row_bytes;
          const unsigned char* bottom = source.data() + r1 * row_bytes;
          for (int c = 0; c < kPixel; ++c) {
            const double v = (top[c0 * kPixel + c] * (1 - fx) + top[c1 * kPixel + c] * fx) * (1 - fy) +
                             (bottom[c0 * kPixel + c] * (1 - fx) + bottom[c1 * kPixel + c] * fx) * fy;
            // The fraction is cut off, not rounded: 127.9 becomes 127.
            out[c] = static_cast<unsigned char>(int(std::clamp(v, 0.0, 255.0)));
          }
        }
        // A marker centred on 10.5 covers columns 9 to 12. The marker for q is written second and
        // hides the one for p where they overlap, and both are drawn even on pixels that were not
        // solved.
        const auto near = [&](const std::vector<double>& pts) {
          for (size_t k = 0; k < dim; ++k)
            if (std::fabs(pts[2 * k] * width - x) < kMarker && std::fabs(pts[2 * k + 1] * height - y) < kMarker)
              return true;
          return false;
        };
        static constexpr unsigned char kWhite[kPixel] = {255, 255, 255, 255}, kRed[kPixel] = {255, 0, 0, 255};
        if (near(p)) std::memcpy(out, kWhite, kPixel);
        if (near(q)) std::memcpy(out, kRed, kPixel);
      }
    return 0;
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
}
