// The CPU face warp on the 65 × 65 grid for one face, read against a plain copy of the grid
// (which the pass makes in every frame before the warp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "support/alloc_counter.h"
#include "modules/global/face_warp/run_cpu_face_warp.h"
#include "vivazur.h"

namespace {

constexpr int kN = 64;
constexpr int kW = 1280, kH = 720;

// Node (i, j) sits at index i * 65 + j and holds (i/64, j/64), so the second coordinate runs
// fastest: index 66 is node (1, 1). Both ends are included, hence 65 nodes for 64 cells.
kelo::WarpGrid IdentityGrid() {
  kelo::WarpGrid g(static_cast<size_t>(kN + 1) * (kN + 1));
  for (int i = 0; i <= kN; ++i) {
    for (int j = 0; j <= kN; ++j) g[i * (kN + 1) + j] = glm::vec2(float(i) / kN, float(j) / kN);
  }
  return g;
}

// A frontal face in the numbering the programme reads: contour arc, brows, eyes, nose, mouth.
std::vector<float> Face() {
  struct UV {
    double u, v;
  };
  // Each of the 75 points starts at (0, 0.2); points 65 to 72 are not set below and keep that
  // value.
  std::vector<UV> f(75, UV{0.0, 0.2});
  const double pi = std::acos(-1.0);
  // The arc runs from (-0.9, -0.1) at k = 0 through (0, 0.9) at k = 7 to (0.9, -0.1) at k = 14. v
  // grows downwards, so k = 7 is the lowest point.
  for (int k = 0; k <= 14; ++k) f[k] = {-0.9 * std::cos(pi * k / 14), -0.1 + std::sin(pi * k / 14)};
  for (int k = 0; k < 6; ++k) {
    f[15 + k] = {0.15 + 0.11 * k, -0.33};
    f[21 + k] = {-0.7 + 0.11 * k, -0.33};
  }
  const struct {
    int k;
    UV p;
  } fixed[] = {
      {27, {-0.62, 0.0}},
      {28, {-0.42, -0.08}},
      {29, {-0.22, 0.01}},
      {30, {-0.42, 0.07}},
      {31, {0.62, 0.0}},
      {32, {0.42, -0.08}},
      {33, {0.22, 0.01}},
      {34, {0.42, 0.07}},
      {35, {-0.12, 0.02}},
      {36, {-0.2, 0.42}},
      {37, {-0.13, 0.38}},
      {38, {-0.06, 0.44}},
      {39, {0.0, 0.40}},
      {40, {0.06, 0.44}},
      {41, {0.13, 0.38}},
      {42, {0.2, 0.42}},
      {43, {0.12, 0.02}},
      {44, {-0.36, 0.6}},
      {45, {0.36, 0.6}},
      {46, {-0.3, 0.62}},
      {52, {0.3, 0.62}},
      {64, {0.0, 0.3}},
      {73, {-0.42, 0.0}},
      {74, {0.42, 0.0}}};
  for (const auto& p : fixed) f[p.k] = p.p;
  for (int k = 0; k < 5; ++k) {
    // The first row has v = 0.59 at its ends and 0.55 in the middle. The second row runs back,
    // from u = 0.2 to -0.2, with 0.68 at its ends and 0.71 in the middle.
    f[47 + k] = {-0.2 + 0.1 * k, 0.55 + 0.02 * std::fabs(k - 2.0)};
    f[53 + k] = {0.2 - 0.1 * k, 0.71 - 0.015 * std::fabs(k - 2.0)};
  }
  for (int k = 0; k < 6; ++k) f[58 + k] = {-0.15 + 0.06 * k, 0.62 + 0.005 * (k % 3)};
  std::vector<float> out;
  for (const UV& p : f) {
    // Face units to pixels of the 1280x720 frame, x then y, 150 floats in all: the contour point
    // (0, 0.9) becomes (640, 528).
    out.push_back(float(640 + 250 * p.u));
    out.push_back(float(303 + 250 * p.v));
  }
  return out;
}

// The keys fall into two groups by their inactive value, 0 or 0.5. An active set moves the first
// group to 0.6 and the second to 0.3, while standardLength is the same in both cases.
kelo::CpuWarpParams Params(bool active) {
  kelo::CpuWarpParams p;
  for (const char* key :
       {"g_intensity_eye", "g_intensity_eye_v2", "g_intensity_face", "g_intensity_face_v2", "g_intensity_face_narrow",
        "g_intensity_face_small", "g_intensity_face_narrow_v2", "g_intensity_face_small_v2", "g_intensity_face_short",
        "g_intensity_face_v", "g_intensity_face_oval", "g_intensity_face_long", "g_intensity_face_circle",
        "g_intensity_nose", "g_intensity_nose_v2", "g_intensity_smile", "g_intensity_canthus", "g_face_scale",
        "g_intensity_cheekbones", "g_intensity_lower_jaw", "g_intensity_eye_circle"}) {
    p[key] = {active ? 0.6f : 0.f};
  }
  for (const char* key : {"g_intensity_chin_v2", "g_intensity_lip_thick", "g_intensity_eye_height",
                          "g_intensity_forehead", "g_intensity_forehead_v2", "g_intensity_chin", "g_intensity_mouth",
                          "g_intensity_mouth_v2", "g_intensity_philtrum", "g_intensity_long_nose",
                          "g_intensity_eye_space", "g_intensity_eye_rotate"}) {
    p[key] = {active ? 0.3f : 0.5f};
  }
  p["standardLength"] = {0.35f};
  return p;
}

// Each iteration warps a fresh copy of the identity grid, so no run starts from the result of the
// one before. The copy is part of the time; BM_FaceWarpGridCopy measures that part alone.
void Type4(benchmark::State& state, bool active) {
  const kelo::WarpGrid identity = IdentityGrid();
  kelo::WarpGrid grid = identity;
  const std::vector<float> face = Face();
  const kelo::CpuWarpParams params = Params(active);
  // Read after the inputs are built, so their allocations stay out of the count.
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    grid = identity;
    const bool ran = kelo::RunCpuFaceWarp(grid, kN, face.data(), 75, -1, params, kW, kH);
    benchmark::DoNotOptimize(ran);
    benchmark::DoNotOptimize(grid.data());
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(double(kelo::bench::CppAllocations() - before), benchmark::Counter::kAvgIterations);
}

void BM_FaceWarpGridCopy(benchmark::State& state) {
  const kelo::WarpGrid identity = IdentityGrid();
  kelo::WarpGrid grid = identity;
  for (auto _ : state) {
    grid = identity;
    benchmark::DoNotOptimize(grid.data());
    // Makes the compiler treat the copied grid as read, so the copy cannot be dropped or put off.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FaceWarpGridCopy)->Unit(benchmark::kMicrosecond);

// The programme's profiling-timer pair alone: what the AI library allocates per frame, so the
// warp's own count is the difference.
void BM_FaceWarpProfileTimerPair(benchmark::State& state) {
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    VKAI_StackTimeProfileStart("timer_cpu_facewarp_type4");
    VKAI_StackTimeProfileStop("timer_cpu_facewarp_type4");
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(double(kelo::bench::CppAllocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FaceWarpProfileTimerPair)->Unit(benchmark::kMicrosecond);

void BM_FaceWarpType4AllGroups(benchmark::State& state) { Type4(state, true); }
BENCHMARK(BM_FaceWarpType4AllGroups)->Unit(benchmark::kMicrosecond);

void BM_FaceWarpType4Neutral(benchmark::State& state) { Type4(state, false); }
BENCHMARK(BM_FaceWarpType4Neutral)->Unit(benchmark::kMicrosecond);

}  // namespace
