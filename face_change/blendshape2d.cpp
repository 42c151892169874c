// Mesh blendshapes by the affine moving-least-squares deformation, and the two process-wide meshes.
#include "face_change/blendshape2d.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "face_change/mls_deform.h"

blendshape2D* g_triangle_mesh = nullptr;
blendshape2D* g_grid_mesh = nullptr;

namespace {

constexpr int kSets = KELO_BLENDSHAPE2D_SETS;
constexpr int kFailed = 1;

std::mutex g_mesh_mutex;  // guards both meshes

// A negative index wraps to a huge unsigned value, so one comparison refuses both ends of the
// range.
bool InRange(int exp) { return unsigned(exp) < unsigned(kSets); }

int ReportMissing(int exp) {
  std::printf("blendshape2D --- getDeformedMesh: the NO %d blendshape hasn't been processed!!!\n", exp);
  return kFailed;
}

// Reads n interleaved x, y pairs. A zero or negative n gives an empty list without touching xy,
// which may then be null.
std::vector<PointD> Pairs(const float* xy, int n) {
  std::vector<PointD> points(size_t(n > 0 ? n : 0));
  for (size_t k = 0; k < points.size(); ++k) points[k] = {xy[2 * k], xy[2 * k + 1]};
  return points;
}

}  // namespace

int blendshape2D::mls(const std::vector<PointD>& from, const std::vector<PointD>& to, int exp, int negate) {
  if (!InRange(exp)) {
    std::printf("blendshape2D --- mls: exp isn't in range [%d, %d]!!!\n", 0, kSets - 1);
    return kFailed;
  }
  if (base.empty()) {
    std::puts("blendshape2D --- mls: please init first!!!");
    return kFailed;
  }
  std::vector<PointD>& set = deltas[size_t(exp)];
  // Taken before the resize, which makes the set non-empty and would hide whether it had been
  // computed earlier.
  const bool fresh = set.empty();
  set.resize(base.size());
  const int m = int(std::min(from.size(), to.size()));
  // Unpaired points at the end of the longer list are ignored. With fewer than two pairs no
  // displacement is computed: a new set stays all zero, an earlier one keeps its values, and
  // either counts as processed from then on.
  if (m >= 2) {
    const auto out_at = [&from](int k) { return kelo::mls::Vec2d{from[size_t(k)].x, from[size_t(k)].y}; };
    const auto source_at = [&to](int k) { return kelo::mls::Vec2d{to[size_t(k)].x, to[size_t(k)].y}; };
    for (size_t i = 0; i < base.size(); ++i) {
      const kelo::mls::Vec2d v{base[i].x, base[i].y};
      const kelo::mls::Vec2d f = kelo::mls::AffineAt(v, m, out_at, source_at);
      const PointD d{float(f.x - v.x), float(f.y - v.y)};
      set[i] = negate ? PointD{-d.x, -d.y} : d;
    }
  }
  if (fresh) {
    std::printf("blendshape2D --- mls: %d\n", exp);
    return 0;
  }
  std::printf("blendshape2D --- mls: the NO %d blendshape has been processed!!!\n", exp);
  return kFailed;
}

// Writes two blocks of n vertices, the base first and the deformed mesh after it. With 3 vertices,
// vertex 1 has its base at out[2] and out[3] and its deformed place at out[8] and out[9].
int blendshape2D::getDeformedMesh(int exp, float* out) const {
  if (!InRange(exp)) {
    std::printf("blendshape2D --- getDeformedMesh: exp isn't in range [%d, %d]!!!\n", 0, kSets - 1);
    return kFailed;
  }
  const std::vector<PointD>& set = deltas[size_t(exp)];
  if (set.empty()) return ReportMissing(exp);
  const size_t n = base.size();
  const auto w = float(width), h = float(height);
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = base[i].x / w, out[2 * i + 1] = base[i].y / h;
    out[2 * (n + i)] = (base[i].x + set[i].x) / w, out[2 * (n + i) + 1] = (base[i].y + set[i].y) / h;
  }
  return 0;
}

int blendshape2D::getDeformedMesh(const float* weights, int count, float* out) const {
  if (count < 1 || count > kSets) {
    std::printf("blendshape2D --- getDeformedMesh: count isn't in range [%d, %d]!!!\n", 1, kSets);
    return kFailed;
  }
  // Every set of the blend is checked before the first write, so a missing one leaves out
  // unchanged.
  for (int k = 0; k < count; ++k)
    if (deltas[size_t(k)].empty()) return ReportMissing(k);
  const size_t n = base.size();
  const std::vector<PointD>& d0 = deltas[0];
  for (size_t i = 0; i < n; ++i) {
    double x = double(base[i].x) + d0[i].x, y = double(base[i].y) + d0[i].y;
    // Weights start at set 1 and scale the difference from set 0. If set 0 moves x by 2, set 1 by
    // 6 and the weight is 0.5, x moves by 2 + 0.5 * 4 = 4.
    for (int k = 1; k < count; ++k) {
      const PointD dk = deltas[size_t(k)][i];
      x += weights[k - 1] * (dk.x - d0[i].x);
      y += weights[k - 1] * (dk.y - d0[i].y);
    }
    out[2 * i] = base[i].x / float(width), out[2 * i + 1] = base[i].y / float(height);
    out[2 * (n + i)] = float(x / width), out[2 * (n + i) + 1] = float(y / height);
  }
  return 0;
}

int MLSMesh(int width, int height, const float* P, const float* Q, int n, const float* vertices, int vertex_count,
            const void*, int exp, int triangle_mesh, int reverse) {
  if (!InRange(exp)) {
    std::printf("blendshape2D --- mls: exp isn't in range [%d, %d]!!!\n", 0, kSets - 1);
    return kFailed;
  }
  if (vertex_count < 1 || !vertices) {
    std::puts("blendshape2D --- mls: please init first!!!");
    return kFailed;
  }
  if (width < 1 || height < 1 || (n > 0 && (!P || !Q))) return kFailed;
  try {
    std::vector<PointD> from = Pairs(P, n), to = Pairs(Q, n);
    // The swap computes displacements near Q that point toward P, and passing reverse on as negate
    // turns them round again. With P at x 10 and Q at x 14, a vertex near 14 gets about -4, stored
    // as +4.
    if (reverse) from.swap(to);
    const auto make = [&] {
      auto mesh = std::make_unique<blendshape2D>();
      mesh->base = Pairs(vertices, vertex_count);
      // Vertices come in unit coordinates and are scaled to pixels here, while P and Q are used as
      // given and so must already be in pixels.
      for (PointD& v : mesh->base) v = {v.x * float(width), v.y * float(height)};
      mesh->width = width, mesh->height = height;
      return mesh;
    };
    std::lock_guard lock(g_mesh_mutex);
    blendshape2D* mesh;
    if (triangle_mesh) {
      // The triangle mesh is built once and gathers sets over many calls. Later calls keep its
      // first vertices and size, and only their vertex count is compared.
      if (!g_triangle_mesh) g_triangle_mesh = make().release();
      if (g_triangle_mesh->base.size() != size_t(vertex_count)) {
        std::printf("blendshape2D --- mls: the mesh has %d vertices, not %d!!!\n", int(g_triangle_mesh->base.size()),
                    vertex_count);
        return kFailed;
      }
      mesh = g_triangle_mesh;
    } else {
      // The grid mesh is replaced on each call, so it holds just the latest set. Building the new
      // one before the delete keeps the old mesh intact if memory runs out.
      std::unique_ptr<blendshape2D> fresh = make();
      delete g_grid_mesh;
      g_grid_mesh = mesh = fresh.release();
    }
    return mesh->mls(from, to, exp, reverse);
  } catch (const std::bad_alloc&) {
    return kFailed;
  }
}

// Index 0 selects the weighted blend, so set 0 alone is reached with a count of 1, which needs no
// weights. With no mesh made yet the result is 0 and out is not written.
int GetDeformedMesh(const float* weights, int count, int exp, float* out, int triangle_mesh) {
  std::lock_guard lock(g_mesh_mutex);
  const blendshape2D* mesh = triangle_mesh ? g_triangle_mesh : g_grid_mesh;
  if (!mesh) return 0;
  if (!out || (exp == 0 && count > 1 && !weights)) return kFailed;
  return exp == 0 ? mesh->getDeformedMesh(weights, count, out) : mesh->getDeformedMesh(exp, out);
}
