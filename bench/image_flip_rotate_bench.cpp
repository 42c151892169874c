// Flips and quarter turns of a 1080p RGBA frame read against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "utils/image_flip_rotate.h"

namespace {

// Each RGBA benchmark hands one kernel to Run, which owns both buffers, times the kernel and
// reports bytes per second, so every turn or flip reads directly against the memcpy figure. The
// NV21 turn has a loop of its own, because its frame takes 1.5 bytes per pixel instead of 4.
constexpr int kW = 1920, kH = 1080;
constexpr size_t kBytes = size_t{kW} * kH * 4;

template <typename Body>
void Run(benchmark::State& state, Body body) {
  std::vector<unsigned char> src(kBytes, 7), dst(kBytes);
  // 31 is odd, so the low byte runs through all 256 values before repeating, every 64 pixels:
  // pixel 0 is 0, 31, 62, 93 and pixel 1 starts at 124.
  for (size_t i = 0; i < kBytes; ++i) src[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) {
    body(src.data(), dst.data());
    // Nothing reads dst, so this and the clobber keep the compiler from dropping the writes.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_Memcpy1080pRGBA(benchmark::State& state) {
  Run(state, [](const unsigned char* s, unsigned char* d) { std::memcpy(d, s, kBytes); });
}
void BM_FlipX1080pRGBA(benchmark::State& state) {
  Run(state, [](const unsigned char* s, unsigned char* d) { flip_x_32(s, d, kW, kH); });
}
void BM_FlipY1080pRGBA(benchmark::State& state) {
  Run(state, [](const unsigned char* s, unsigned char* d) { flip_y_32(s, d, kW, kH); });
}
void BM_Rotate90_1080pRGBA(benchmark::State& state) {
  Run(state, [](const unsigned char* s, unsigned char* d) { rotate_90_32(s, d, kW, kH); });
}
void BM_Rotate270_1080pRGBA(benchmark::State& state) {
  Run(state, [](const unsigned char* s, unsigned char* d) { rotate_270_32(s, d, kW, kH); });
}
// The plain per-pixel loop the blocked turn replaces.
void BM_NaiveRotate90_1080pRGBA(benchmark::State& state) {
  Run(state, [](const unsigned char* s, unsigned char* d) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(s);
    uint32_t* dst = reinterpret_cast<uint32_t*>(d);
    // The result is kH wide: source pixel (0, 0) lands at dst[1079], the top right corner, so the
    // turn is clockwise.
    for (size_t y = 0; y < kH; ++y)
      for (size_t x = 0; x < kW; ++x) dst[x * kH + (kH - 1 - y)] = src[y * kW + x];
  });
}
void BM_Rotate90_1080pNV21(benchmark::State& state) {
  // 1920 * 1080 * 3 / 2 is 3110400 bytes: full-size luma, then interleaved chroma at half the
  // size.
  std::vector<unsigned char> src(size_t{kW} * kH * 3 / 2, 9), dst(src.size());
  for (auto _ : state) {
    rotate_90_nv21(src.data(), dst.data(), kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

}  // namespace

BENCHMARK(BM_Memcpy1080pRGBA);
BENCHMARK(BM_FlipX1080pRGBA);
BENCHMARK(BM_FlipY1080pRGBA);
BENCHMARK(BM_Rotate90_1080pRGBA);
BENCHMARK(BM_Rotate270_1080pRGBA);
BENCHMARK(BM_NaiveRotate90_1080pRGBA);
BENCHMARK(BM_Rotate90_1080pNV21);
