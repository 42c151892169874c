// The numeric helpers of the deformation library: matrix inverse and product, the foot of a
// perpendicular, and the grid nodes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "face_change/mls_api.h"
#include "face_change/mls_deform.h"

namespace {

// Inverts and multiplies row-major double matrices, projects a point onto a line and lists grid
// coordinates. The inverse works inside the result buffer with pivot arrays from its caller, so a
// loop can call it repeatedly without allocating; the exported wrapper allocates those arrays and
// turns a failed allocation into -1.
constexpr int kRefused = -1;

}  // namespace

namespace kelo::mls {

std::vector<int> GridNodes(int size, int step) {
  std::vector<int> nodes;
  // A positive size needs a positive step, or the loop cannot end. The 64-bit counter may pass
  // INT_MAX without overflow. Size 10 with step 4 gives 0, 4, 8, then 9 from the line below; size
  // 9 already ends on 8.
  for (long long v = 0; v < size; v += step) nodes.push_back(int(v));
  if (size > 0 && nodes.back() != size - 1) nodes.push_back(size - 1);
  return nodes;
}

int GaussJordanInverse(const double* a, double* inv, int n, int* pivot_rows, int* pivot_cols) {
  if (n < 1) return 0;
  const size_t dim = size_t(n);
  std::memcpy(inv, a, sizeof(double) * dim * dim);
  const auto at = [inv, dim](size_t i, size_t j) -> double& { return inv[i * dim + j]; };
  for (size_t k = 0; k < dim; ++k) {
    double largest = 0;
    pivot_rows[k] = pivot_cols[k] = int(k);
    for (size_t i = k; i < dim; ++i)
      for (size_t j = k; j < dim; ++j)
        if (std::fabs(at(i, j)) > largest) largest = std::fabs(at(i, j)), pivot_rows[k] = int(i), pivot_cols[k] = int(j);
    // The test is absolute: when no remaining entry exceeds about 1.1e-16 the matrix counts as
    // singular, whatever its scale, and inv is left partly reduced.
    if (largest + 1.0 == 1.0) {
      std::puts("err**not inv");
      return 1;
    }
    const auto row = size_t(pivot_rows[k]), col = size_t(pivot_cols[k]);
    if (row != k)
      for (size_t j = 0; j < dim; ++j) std::swap(at(k, j), at(row, j));
    if (col != k)
      for (size_t i = 0; i < dim; ++i) std::swap(at(i, k), at(i, col));
    at(k, k) = 1.0 / at(k, k);
    for (size_t j = 0; j < dim; ++j)
      if (j != k) at(k, j) *= at(k, k);
    // Column k must still hold its old values here, as they are the factors for the other columns;
    // it is overwritten last.
    for (size_t i = 0; i < dim; ++i)
      if (i != k)
        for (size_t j = 0; j < dim; ++j)
          if (j != k) at(i, j) -= at(i, k) * at(k, j);
    for (size_t i = 0; i < dim; ++i)
      if (i != k) at(i, k) = -at(i, k) * at(k, k);
  }
  // Swaps are undone in reverse order, row swaps on columns and column swaps on rows. The rows (0,
  // 2), (4, 0) are swapped and inverted to the diagonal 0.25, 0.5; swapping columns then gives (0,
  // 0.25), (0.5, 0).
  for (size_t k = dim; k-- > 0;) {
    const auto row = size_t(pivot_rows[k]), col = size_t(pivot_cols[k]);
    if (col != k)
      for (size_t j = 0; j < dim; ++j) std::swap(at(k, j), at(col, j));
    if (row != k)
      for (size_t i = 0; i < dim; ++i) std::swap(at(i, k), at(i, row));
  }
  return 0;
}

}  // namespace kelo::mls

int f_GaussInverseMatrix(const double* a, double* inv, int n) {
  if (n < 1) return 0;
  if (!a || !inv) return kRefused;
  try {
    std::vector<int> rows(static_cast<size_t>(n)), cols(static_cast<size_t>(n));
    return kelo::mls::GaussJordanInverse(a, inv, n, rows.data(), cols.data());
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
}

int f_matrixMul(const double* a, const double* b, int m, int n, int k, double* c) {
  if (m < 0 || n < 0 || k < 0) return kRefused;
  if (m == 0 || k == 0) return 0;
  // With n = 0 the inputs may be null and c is filled with zeros. c must not overlap a or b, which
  // are still read after its first entry is written.
  if ((n > 0 && (!a || !b)) || !c) return kRefused;
  for (size_t i = 0; i < size_t(m); ++i)
    for (size_t j = 0; j < size_t(k); ++j) {
      double sum = 0;
      for (size_t l = 0; l < size_t(n); ++l) sum += a[i * size_t(n) + l] * b[l * size_t(k) + j];
      c[i * size_t(k) + j] = sum;
    }
  return 0;
}

int GetFootOfPerpendicular(float* out, float px, float py, float ax, float ay, float bx, float by) {
  constexpr double kTooClose = 5.0;
  if (!out) return kRefused;
  const double u = double(ax) - bx, v = double(by) - ay;
  if (std::fabs(u) < kTooClose && std::fabs(v) < kTooClose) {
    out[0] = ax, out[1] = ay;  // no line to speak of: A itself
    return 0;
  }
  const float c = ay * bx - ax * by;
  const double len2 = u * u + v * v;
  // The line is v x + u y + c = 0. A (0, 2), B (10, 2) and P (3, 4) give u = -10, v = 0, c = 20
  // and the foot (3, 2). The foot may lie beyond A or B.
  out[0] = float((u * u * px - u * v * py - v * c) / len2);
  out[1] = float((v * v * py - u * v * px - u * c) / len2);
  return 1;
}
