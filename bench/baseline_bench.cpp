// Baselines that other benchmarks are read against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// Copies a square frame at four bytes per pixel with std::memcpy and reports throughput; an
// argument of 720 moves 720 * 720 * 4 = 2,073,600 bytes per iteration.
static void BM_MemcpyFrame(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(0) * 4;
  std::vector<unsigned char> src(bytes, 7), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_MemcpyFrame)->Arg(720)->Arg(1280);
