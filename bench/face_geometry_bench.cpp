// Face geometry against natural baselines in the same run: the warp-mesh triangulation of 122
// points against a bare Qhull Delaunay call on the same points and against std::sort of them, and
// the grid image warp at 1280x720 (step 10, 20 points) against a memcpy of the image.
#include <benchmark/benchmark.h>
#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "face_change/mls_api.h"
#include "face_change/triangulation_api.h"

namespace {

constexpr int kPoints = 122;
constexpr int kWidth = 1280, kHeight = 720;

// The fixed seed gives every benchmark in the run the same 122 points, stored as x, y pairs. They
// stay inside the 1280x720 frame: x from 200 to 1080, y from 100 to 620.
std::vector<float> FacePoints() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(200, 1080), y(100, 620);
  std::vector<float> xy;
  for (int i = 0; i < kPoints; ++i) xy.insert(xy.end(), {x(rng), y(rng)});
  return xy;
}

void BM_TrianglePlaneWithHole_122(benchmark::State& state) {
  const std::vector<float> points = FacePoints();
  const float size[2] = {float(kWidth), float(kHeight)};
  std::vector<float> vertices(2 * kPoints);
  // A triangulation of n points has at most 2n - 5 bounded triangles, reached when only three
  // points lie on the hull: 239 for 122 points, or 717 corner indices.
  std::vector<int> triangles(3 * (2 * kPoints - 5));
  int counts[2];
  for (auto _ : state) {
    trianglePlaneWithHole(size, kPoints, points.data(), float(kWidth * kHeight), counts, 0, vertices.data(),
                          triangles.data(), 0);
    benchmark::DoNotOptimize(triangles.data());
  }
  state.counters["triangles"] = counts[1];
}
BENCHMARK(BM_TrianglePlaneWithHole_122);

// The least a Delaunay triangulation through Qhull costs: the call, the facet walk, the release.
void BM_BareQhullDelaunay_122(benchmark::State& state) {
  const std::vector<float> points = FacePoints();
  std::vector<double> coords(points.begin(), points.end());
  std::vector<int> corners;
  // Room for 732 indices, above the 717 that can occur, so push_back does not allocate inside the
  // timed loop.
  corners.reserve(3 * 2 * kPoints);
  for (auto _ : state) {
    qhT qh_qh;
    // FORALLfacets and FOREACHvertex_ expand to code that uses qh, facet, vertex and vertexp, so
    // these variables must keep their names.
    qhT* qh = &qh_qh;
    qh_zero(qh, stderr);
    char command[] = "qhull d Qt Qbb Qz";
    corners.clear();
    // False leaves the coordinates owned by the vector, which the next iteration uses again. The
    // facets are walked only when the call returns 0, its success code.
    if (!qh_new_qhull(qh, 2, kPoints, coords.data(), False, command, nullptr, stderr)) {
      facetT* facet;
      vertexT *vertex, **vertexp;
      FORALLfacets {
        if (facet->upperdelaunay) continue;
        FOREACHvertex_(facet->vertices) corners.push_back(qh_pointid(qh, vertex->point));
      }
    }
    // Qhull's long blocks are freed first, then the short ones with their pool. Both calls are
    // needed in each iteration, or memory would pile up.
    qh_freeqhull(qh, !qh_ALL);
    int still_long, total_long;
    qh_memfreeshort(qh, &still_long, &total_long);
    benchmark::DoNotOptimize(corners.data());
  }
}
BENCHMARK(BM_BareQhullDelaunay_122);

void BM_SortPoints_122(benchmark::State& state) {
  const std::vector<float> points = FacePoints();
  std::vector<std::pair<float, float>> work(kPoints);
  for (auto _ : state) {
    // Refilled in each iteration, since the sort would otherwise meet data it has already ordered.
    // The refill is part of the measured time.
    for (int i = 0; i < kPoints; ++i) work[size_t(i)] = {points[size_t(2 * i)], points[size_t(2 * i + 1)]};
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_SortPoints_122);

std::vector<unsigned char> Frame() {
  std::vector<unsigned char> image(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>((i / 4) % 251 + i % 4 * 3);
  return image;
}

void BM_MlsSimilarity_1280x720(benchmark::State& state) {
  const std::vector<unsigned char> src = Frame();
  std::vector<unsigned char> dst(src.size());
  std::vector<float> p, q;
  for (int k = 0; k < 20; ++k) {
    // Twenty control points 18 degrees apart on an ellipse. For k = 0 the point (890, 360) moves
    // to (898, 360); for k = 5 both offsets are zero up to rounding.
    const double a = k * 2 * 3.14159265358979 / 20;
    const float x = float(640 + 250 * std::cos(a)), y = float(360 + 200 * std::sin(a));
    p.insert(p.end(), {x, y});
    q.insert(q.end(), {x + float(8 * std::cos(3 * a)), y + float(6 * std::sin(2 * a))});
  }
  for (auto _ : state) {
    MLS(src.data(), kWidth, kHeight, 4 * kWidth, dst.data(), kWidth, kHeight, 4 * kWidth, p.data(), q.data(), 20, 0,
        10, KELO_MLS_SIMILARITY, 1.0);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_MlsSimilarity_1280x720)->Unit(benchmark::kMillisecond);

void BM_MemcpyImage_1280x720(benchmark::State& state) {
  const std::vector<unsigned char> src = Frame();
  std::vector<unsigned char> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_MemcpyImage_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
