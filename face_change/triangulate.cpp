// Delaunay triangulation over Qhull's reentrant library, with the output vertices kept as the
// input points in input order.
#include "face_change/triangulate.h"

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace {

constexpr int kRefused = -1;
constexpr int kCorners = 3;

struct Switches {
  bool zero_based = false;
  bool refines = false;  // a minimum angle or a maximum area was asked for
  bool steiner_limited = false;
  long steiner_limit = 0;
};

// Reads the switch string; false for a switch we do not offer or an area that is not positive.
bool ParseSwitches(const char* text, Switches& sw) {
  for (const char* s = text; *s;) {
    switch (*s++) {
      case 'Q':
      case 'Y':
        break;
      case 'z':
        sw.zero_based = true;
        break;
      case 'q': {
        char* end;
        std::strtod(s, &end);  // the angle itself cannot be honoured without added points
        s = end;
        sw.refines = true;
        break;
      }
      case 'a': {
        char* end;
        const double area = std::strtod(s, &end);
        if (end == s || !(area > 0)) return false;  // also "nan", and per-triangle constraints
        s = end;
        sw.refines = true;
        break;
      }
      case 'S': {
        char* end;
        sw.steiner_limit = std::strtol(s, &end, 10);
        s = end;
        sw.steiner_limited = true;
        break;
      }
      default:
        return false;
    }
  }
  // Quality switches only ever hold when no point may be added.
  return !sw.refines || (sw.steiner_limited && sw.steiner_limit == 0);
}

// Where Qhull's messages go: nowhere. Errors come back as its exit code. A stream of no
// descriptor: one held for the process's life could be closed by a host and its number given to a
// file of the host's, which Qhull would then write into.
FILE* QhullSink() {
  static const cookie_io_functions_t kDiscard = {
      nullptr, [](void*, const char*, size_t size) -> ssize_t { return ssize_t(size); }, nullptr, nullptr};
  static FILE* const sink = fopencookie(nullptr, "w", kDiscard);
  return sink;
}

double Orientation(const double* a, const double* b, const double* c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// The distinct points in first-occurrence order; first_copy[k] is the input index of distinct point k.
void DistinctPoints(const double* xy, int n, std::vector<double>& coords, std::vector<int>& first_copy) {
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  const auto less = [xy](int i, int j) {
    if (xy[2 * i] != xy[2 * j]) return xy[2 * i] < xy[2 * j];
    if (xy[2 * i + 1] != xy[2 * j + 1]) return xy[2 * i + 1] < xy[2 * j + 1];
    return i < j;
  };
  std::sort(order.begin(), order.end(), less);
  std::vector<int> rep(static_cast<size_t>(n));
  for (size_t k = 0; k < order.size(); ++k) {
    const int i = order[k];
    const bool same = k > 0 && xy[2 * i] == xy[2 * order[k - 1]] && xy[2 * i + 1] == xy[2 * order[k - 1] + 1];
    rep[size_t(i)] = same ? rep[size_t(order[k - 1])] : i;
  }
  for (int i = 0; i < n; ++i)
    if (rep[size_t(i)] == i) {
      first_copy.push_back(i);
      coords.push_back(xy[2 * i]);
      coords.push_back(xy[2 * i + 1]);
    }
}

// Qhull's lower Delaunay facets as counter-clockwise triples of input indices; false when Qhull
// gives up on the points.
bool QhullDelaunay(std::vector<double>& coords, const std::vector<int>& first_copy, std::vector<int>& corners) {
  qhT qh_qh;
  qhT* qh = &qh_qh;
  FILE* sink = QhullSink();
  qh_zero(qh, sink);
  char command[] = "qhull d Qt Qbb Qz";  // triangulated output; Qz keeps co-circular sets solvable
  const int points = int(first_copy.size());
  const int exit_code = qh_new_qhull(qh, 2, points, coords.data(), False, command, nullptr, sink);
  bool ok = exit_code == 0;
  if (ok) {
    facetT* facet;
    vertexT *vertex, **vertexp;
    FORALLfacets {
      if (facet->upperdelaunay) continue;
      int ids[kCorners], k = 0;
      FOREACHvertex_(facet->vertices) {
        if (k < kCorners) ids[k] = qh_pointid(qh, vertex->point);
        ++k;
      }
      if (k != kCorners) continue;
      bool inside = true;
      for (int& id : ids) inside = inside && id >= 0 && id < points;
      if (!inside) continue;
      const double o = Orientation(&coords[size_t(2 * ids[0])], &coords[size_t(2 * ids[1])], &coords[size_t(2 * ids[2])]);
      if (o == 0) continue;  // a sliver of merged facets: no area
      if (o < 0) std::swap(ids[1], ids[2]);
      for (int id : ids) corners.push_back(first_copy[size_t(id)]);
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int still_long, total_long;
  qh_memfreeshort(qh, &still_long, &total_long);
  return ok;
}

}  // namespace

int triangulate(const char* switches, triangulateio* in, triangulateio* out, triangulateio*) {
  Switches sw;
  if (!switches || !in || !out || !ParseSwitches(switches, sw)) return kRefused;
  const int n = in->numberofpoints;
  if (n < kCorners || !in->pointlist) return kRefused;
  for (size_t i = 0; i < 2 * size_t(n); ++i)
    if (!std::isfinite(in->pointlist[i])) return kRefused;
  try {
    std::vector<double> coords;
    std::vector<int> first_copy;
    DistinctPoints(in->pointlist, n, coords, first_copy);
    const size_t distinct = first_copy.size();
    if (distinct < kCorners) return kRefused;
    bool flat = true;
    for (size_t k = 2; k < distinct && flat; ++k) flat = Orientation(&coords[0], &coords[2], &coords[2 * k]) == 0;
    if (flat) return kRefused;

    std::vector<int> corners;
    if (!QhullDelaunay(coords, first_copy, corners) || corners.empty()) return kRefused;
    const int triangles = int(corners.size() / kCorners);
    if (triangles > 2 * int64_t(n) - 5) return kRefused;  // more than any triangulation of n points has

    auto* points = static_cast<double*>(std::malloc(sizeof(double) * 2 * size_t(n)));
    auto* list = static_cast<int*>(std::malloc(sizeof(int) * corners.size()));
    if (!points || !list) {
      std::free(points);
      std::free(list);
      return kRefused;
    }
    std::memcpy(points, in->pointlist, sizeof(double) * 2 * size_t(n));
    const int base = sw.zero_based ? 0 : 1;
    for (size_t k = 0; k < corners.size(); ++k) list[k] = corners[k] + base;
    out->pointlist = points;
    out->numberofpoints = n;
    out->numberofpointattributes = 0;
    out->trianglelist = list;
    out->numberoftriangles = triangles;
    out->numberofcorners = kCorners;
    out->numberoftriangleattributes = 0;
    return 0;
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
}
