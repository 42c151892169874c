// The triangulation of a bordered rectangle and a contour, and the triangulator's record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "face_change/triangulate.h"
#include "face_change/triangulation_api.h"

namespace {

// Builds the point and segment arrays for a rectangle around a contour, passes them to triangulate
// and copies the resulting mesh into the caller's arrays. The input, output and spare records are
// cleared first and released together at the end, so success and failure after that point share
// one cleanup path.
constexpr int kRefused = -1;
constexpr int kSides = 4;

// Null arguments are harmless to free, so unused slots can be filled with nullptr.
void FreeAll(void* a, void* b, void* c, void* d, void* e) {
  for (void* p : {a, b, c, d, e}) std::free(p);
}

// The border: n points per side, clockwise from the top-left corner, each corner once.
void WriteBorder(double* xy, int n, float w, float h) {
  const float step = 1.0f / float(n);
  int k = 0;
  const auto put = [&](float x, float y) { xy[2 * k] = x, xy[2 * k + 1] = y, ++k; };
  // Each side stops one step before the corner that the next side starts with. For n = 2, w = 4, h
  // = 2 the points are (-2, 1), (0, 1), (2, 1), (2, 0), (2, -1), (0, -1), (-2, -1), (-2, 0).
  for (int i = 0; i < n; ++i) put(-w / 2 + float(i) * w * step, h / 2);
  for (int i = 0; i < n; ++i) put(w / 2, h / 2 - float(i) * h * step);
  for (int i = 0; i < n; ++i) put(w / 2 - float(i) * w * step, -h / 2);
  for (int i = 0; i < n; ++i) put(-w / 2, -h / 2 + float(i) * h * step);
}

// Each loop closed on itself: the border's 4n points, then the contour's m points.
void WriteSegments(int* seg, int border, int m) {
  // The modulo joins the last point back to the first. With border 8 and m 3 the contour pairs are
  // 8-9, 9-10 and 10-8. An empty loop never reaches its modulo by zero.
  for (int k = 0; k < border; ++k) seg[2 * k] = k, seg[2 * k + 1] = (k + 1) % border;
  for (int j = 0; j < m; ++j) seg[2 * (border + j)] = border + j, seg[2 * (border + j) + 1] = border + (j + 1) % m;
}

}  // namespace

void init_trianglulateio(triangulateio* io) {
  // Nothing is freed here, so a record that owns arrays must go through reset_triangle_struct
  // instead.
  if (io) *io = triangulateio{};
}

void reset_triangle_struct(triangulateio* io) {
  if (!io) return;
  // A new array field must be added to these lists or it will leak, and no two fields may share
  // one array, as it would be freed twice.
  FreeAll(io->pointlist, io->pointattributelist, io->pointmarkerlist, io->trianglelist, io->triangleattributelist);
  FreeAll(io->trianglearealist, io->neighborlist, io->segmentlist, io->segmentmarkerlist, io->holelist);
  FreeAll(io->regionlist, io->edgelist, io->edgemarkerlist, io->normlist, nullptr);
  init_trianglulateio(io);
}

int trianglePlaneWithHole(const float* size, int m, const float* contour, float max_area, int* counts, int n,
                          float* vertices, int* triangles, int min_angle) {
  if (!counts) return kRefused;
  // Cleared before the other checks, so a refusal still reports zero counts.
  counts[0] = counts[1] = 0;
  // The 64-bit sum cannot overflow, and the limit below keeps twice the total, used for int
  // indices, within range.
  const int64_t total = int64_t(kSides) * n + m;
  if (n < 0 || m < 0 || total > INT32_MAX / 2 || (n > 0 && !size) || (m > 0 && !contour) || !vertices || !triangles)
    return kRefused;

  triangulateio in, out, vorout;
  for (triangulateio* io : {&in, &out, &vorout}) init_trianglulateio(io);
  const int border = kSides * n;
  in.numberofpoints = int(total);
  in.numberofsegments = int(total);
  if (total > 0) {
    in.pointlist = static_cast<double*>(std::malloc(sizeof(double) * 2 * size_t(total)));
    in.segmentlist = static_cast<int*>(std::malloc(sizeof(int) * 2 * size_t(total)));
  }
  int result = kRefused;
  if (total > 0 && in.pointlist && in.segmentlist) {
    if (n > 0) WriteBorder(in.pointlist, n, size[0], size[1]);
    for (int j = 0; j < m; ++j) {
      in.pointlist[2 * (border + j)] = contour[2 * j];
      in.pointlist[2 * (border + j) + 1] = contour[2 * j + 1];
    }
    WriteSegments(in.segmentlist, border, m);
    char switches[128];
    // A min_angle of 20 and a max_area of 1000 give "Qzq20a1000.000000YYS". The z makes the
    // indices zero-based, and S without a number allows no added points, which keeps the vertex
    // count at the total the caller made room for.
    std::snprintf(switches, sizeof switches, "Qzq%da%fYYS", min_angle, double(max_area));
    result = triangulate(switches, &in, &out, &vorout);
  }
  if (result == 0) {
    counts[0] = out.numberofpoints;
    for (size_t i = 0; i < 2 * size_t(out.numberofpoints); ++i) vertices[i] = float(out.pointlist[i]);
    counts[1] = out.numberoftriangles;
    std::memcpy(triangles, out.trianglelist, sizeof(int) * 3 * size_t(out.numberoftriangles));
  }
  // The mesh has already been copied out, and arrays that were never allocated are still null.
  for (triangulateio* io : {&in, &out, &vorout}) reset_triangle_struct(io);
  return result == 0 ? 0 : kRefused;
}
