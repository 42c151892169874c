// What the image deformation and the mesh blendshapes share: the grid nodes, the affine
// moving-least-squares deformation at a point, and the Gauss-Jordan inverse with caller scratch.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>

namespace kelo::mls {

struct Vec2d {
  double x, y;
};

// 0, step, 2 step, ... below size, then size - 1 when it is not among them. step >= 1.
std::vector<int> GridNodes(int size, int step);

// The Gauss-Jordan inverse of f_GaussInverseMatrix with index arrays of n ints given by the caller.
int GaussJordanInverse(const double* a, double* inv, int n, int* pivot_rows, int* pivot_cols);

inline constexpr char kSingularMessage[] = "matrix spTwp is sigular!!!";

// The affine deformation at v of n control points: out_at(k) where point k is to appear and
// source_at(k) where it comes from; returns the source position f(v), all in double precision.
// Control points within 5 of v in both x and y weigh 0.02, the others 1 / |v - q|^2. A weighted
// matrix with |det| <= 5 is reported on standard output and replaced by rows (1, 0), (1, 0).
template <class OutAt, class SourceAt>
Vec2d AffineAt(Vec2d v, int n, OutAt out_at, SourceAt source_at) {
  constexpr double kNear = 5.0, kNearWeight = 0.02, kSingular = 5.0;
  const auto weight = [&](int k) {
    const Vec2d q = out_at(k);
    const double dx = v.x - q.x, dy = v.y - q.y;
    return (std::fabs(dx) <= kNear && std::fabs(dy) <= kNear) ? kNearWeight : 1.0 / (dx * dx + dy * dy);
  };
  double sum = 0;
  Vec2d q_mean{0, 0}, p_mean{0, 0};
  for (int k = 0; k < n; ++k) {
    const double w = weight(k);
    const Vec2d q = out_at(k), p = source_at(k);
    sum += w;
    q_mean.x += w * q.x, q_mean.y += w * q.y;
    p_mean.x += w * p.x, p_mean.y += w * p.y;
  }
  q_mean = {q_mean.x / sum, q_mean.y / sum};
  p_mean = {p_mean.x / sum, p_mean.y / sum};

  double a = 0, b = 0, d = 0;
  for (int k = 0; k < n; ++k) {
    const double w = weight(k);
    const Vec2d q = out_at(k);
    const double hx = q.x - q_mean.x, hy = q.y - q_mean.y;
    a += w * hx * hx, b += w * hx * hy, d += w * hy * hy;
  }
  double inv[2][2];
  const double det = a * d - b * b;
  if (std::fabs(det) <= kSingular) {
    std::puts(kSingularMessage);  // its own line: the next print does not run into it
    inv[0][0] = 1, inv[0][1] = 0, inv[1][0] = 1, inv[1][1] = 0;
  } else {
    inv[0][0] = d / det, inv[0][1] = -b / det, inv[1][0] = -b / det, inv[1][1] = a / det;
  }
  const Vec2d u{v.x - q_mean.x, v.y - q_mean.y};
  const Vec2d r{u.x * inv[0][0] + u.y * inv[1][0], u.x * inv[0][1] + u.y * inv[1][1]};
  Vec2d f = p_mean;
  for (int k = 0; k < n; ++k) {
    const Vec2d q = out_at(k), p = source_at(k);
    const double s = weight(k) * (r.x * (q.x - q_mean.x) + r.y * (q.y - q_mean.y));
    f.x += s * (p.x - p_mean.x), f.y += s * (p.y - p_mean.y);
  }
  return f;
}

}  // namespace kelo::mls
