// CPU blendshape evaluation of a 10,000-vertex package with 50 targets, 10 of them active,
// read against a memcpy of the same delta bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mesh/blendshape_eval.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh_bin_reader.h"
#include "utils/log.h"

namespace {

constexpr int kVertices = 10000, kTargets = 50, kActive = 10;
constexpr int kMoved = 3000;  // vertices each target moves (30 %)

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  const auto* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + sizeof(T));
}

// A grid head: one dynamic draw call, each target a block of kMoved vertices.
struct Head {
  nlohmann::json header;
  std::vector<uint8_t> blob;
  int64_t active_delta_values = 0;
};

Head MakeHead() {
  const int w = 100, h = kVertices / w;
  std::vector<uint8_t> dyn, ebo, deltas, add, padd;
  for (int v = 0; v < kVertices; ++v) {
    for (int16_t c : {int16_t(v % w * 10), int16_t(v / w * 10), int16_t((v * 7) % 50)}) Put(dyn, c);
    for (int16_t c : {int16_t(0), int16_t(0), int16_t(32767)}) Put(dyn, c);
  }
  int triangles = 0;
  for (int y = 0; y + 1 < h; ++y)
    for (int x = 0; x + 1 < w; ++x) {
      const int a = y * w + x;
      for (int i : {a, a + 1, a + w, a + 1, a + w + 1, a + w}) Put(ebo, uint16_t(i));
      triangles += 2;
    }
  Head head;
  for (int t = 0; t < kTargets; ++t) {
    Put(padd, int32_t(3 * t));
    const int first = (t * 137) % (kVertices - kMoved) / 4 * 4;
    Put(add, int32_t(12 * first));
    Put(add, int32_t(deltas.size()));
    Put(add, int32_t(6 * kMoved));
    for (int k = 0; k < 6 * kMoved; ++k) Put(deltas, int16_t((k * 13 + t) % 200 - 100));
    if (t < kActive) head.active_delta_values += 6 * kMoved;
  }
  Put(padd, int32_t(3 * kTargets));
  auto region = [&head](const char* key, const std::vector<uint8_t>& bytes) {
    while (head.blob.size() % 16) head.blob.push_back(0);
    head.header[key] = {head.blob.size(), bytes.size()};
    head.blob.insert(head.blob.end(), bytes.begin(), bytes.end());
  };
  region("ofs_vbo_dyn", dyn);
  region("ofs_vbo_static", std::vector<uint8_t>(8 * kVertices, 0));
  region("ofs_ebo", ebo);
  region("ofs_bs_deltas", deltas);
  region("ofs_bs_add_ranges", add);
  region("ofs_bs_padd_ranges", padd);
  head.header["blendshape_cnt"] = kTargets;
  head.header["drawcalls"] = {{{"name", "face"}, {"alt_streams", nlohmann::json::array()}, {"vert_count", kVertices},
                               {"count", triangles}, {"ofs_PN", 0}, {"ofs_st", 0}, {"ofs_ebo", 0},
                               {"is_dynamic", 1}, {"p_bs_padd_ranges", 0}, {"scales", {1, 1, 1}}}};
  return head;
}

const Head& TheHead() {
  static const Head head = [] {
    kelo::Log::Instance()->SetLogLevel(6);
    return MakeHead();
  }();
  return head;
}

std::vector<float> Weights() {
  std::vector<float> w(kTargets, 0.0f);
  for (int t = 0; t < kActive; ++t) w[t * (kTargets / kActive)] = 0.1f * float(t + 1);
  return w;
}

void BM_BlendshapePackage(benchmark::State& state) {
  const Head& head = TheHead();
  kelo::CBSBulkData data;
  nlohmann::json header;
  std::vector<float> features;
  if (!kelo::LoadBlendshapeFromBytes(head.blob, head.header.dump(), data, features, header)) {
    state.SkipWithError("package refused");
    return;
  }
  const std::vector<float> weights = Weights();
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    kelo::EvaluateBlendshapeGeometry(data, header, weights, kTargets, mode);
    benchmark::DoNotOptimize(data.dyn_work.data());
  }
  state.counters["delta_values_per_ns"] = benchmark::Counter(
      double(head.active_delta_values) * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendshapePackage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_BlendshapeMesh(benchmark::State& state) {
  const Head& head = TheHead();
  kelo::Mesh mesh;
  std::vector<float> features;
  if (!kelo::ReadMeshBin(head.blob, head.header, mesh, features)) {
    state.SkipWithError("mesh refused");
    return;
  }
  const std::vector<float> weights = Weights();
  const int mode = static_cast<int>(state.range(0));
  mesh.dynamic_vbo = 1;  // keep the rest normals: no per-call log line
  for (auto _ : state) {
    kelo::ComputeBlendShapeNew(&mesh, weights, kTargets, mode, {});
    benchmark::DoNotOptimize(mesh.dyn_work.data());
  }
  mesh.dynamic_vbo = 0;
  state.counters["delta_values_per_ns"] = benchmark::Counter(
      double(head.active_delta_values) * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendshapeMesh)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// Baseline: copying the active targets' delta bytes once.
void BM_BlendshapeDeltaMemcpy(benchmark::State& state) {
  const Head& head = TheHead();
  const size_t bytes = size_t(head.active_delta_values) * 2;
  std::vector<uint8_t> src(bytes, 3), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["delta_values_per_ns"] = benchmark::Counter(
      double(head.active_delta_values) * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendshapeDeltaMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
