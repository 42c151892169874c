// vkRender, the full path that also steps the scene entities (sprite animation, curve, 2-D
// colliders, entity scripts), against vkRenderItemsEx2 with the same sprite-scene example item at
// 1280x720, RGBA buffer in and out. The frame clock advances 33 ms a frame, so every full-path
// frame runs one fixed step as it would at 30 frames a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <vivazur_test.h>

#include "bench_gl.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "package_sealer.h"
#include "support/alloc_counter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr uint64_t kFrameMicroseconds = 33000;

uint64_t g_frame = 0;
uint64_t FrameClock() { return g_frame * kFrameMicroseconds; }

using RenderCall = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);

void RenderSpriteScene(benchmark::State& state, RenderCall render) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const kelo::pack::Bytes package = kelo::pack::ZipFolder(KELO_EXAMPLES_DIR "/sprite_scene");
  int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (item <= 0) {
    state.SkipWithError("sprite-scene item not created");
    return;
  }
  vkSetFrameClock(FrameClock);
  std::vector<uint8_t> in(size_t(kWidth) * kHeight * 4), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 13 + (i >> 12));
  auto frame = [&](int id) {
    ++g_frame;
    benchmark::DoNotOptimize(render(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kWidth,
                                    kHeight, id, &item, 1, 0x1F0, nullptr));
  };
  VKAITEST_SetTraceEnabled(0);
  frame(1);  // builds the targets, programs and the scene's sprites
  frame(2);
  const long before = kelo::bench::CppAllocations();
  int id = 3;
  for (auto _ : state) frame(id++);
  state.counters["allocs_per_frame"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  VKAITEST_SetTraceEnabled(1);
  vkDestroyItem(item);
  frame(1);  // carries the destruction out
  vkSetFrameClock(nullptr);
}

void BM_FullPathSpriteScene(benchmark::State& state) { RenderSpriteScene(state, vkRender); }
void BM_ItemPathSpriteScene(benchmark::State& state) { RenderSpriteScene(state, vkRenderItemsEx2); }
BENCHMARK(BM_FullPathSpriteScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemPathSpriteScene)->Unit(benchmark::kMicrosecond);

}  // namespace
