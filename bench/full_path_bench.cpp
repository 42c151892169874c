// vkRender, the full path that also steps the scene entities (sprite animation, curve, 2-D
// colliders, entity scripts), against vkRenderItemsEx2 with the same sprite-scene example item at
// 1280x720, RGBA buffer in and out. The frame clock advances 33 ms a frame, so every full-path
// frame runs one fixed step as it would at 30 frames a second.
#include <benchmark/benchmark.h>

#include "bench_gl.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "package_sealer.h"
#include "render_frames.h"

namespace {

void RenderSpriteScene(benchmark::State& state, kelo::bench::RenderCall render) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const kelo::pack::Bytes package = kelo::pack::ZipFolder(KELO_EXAMPLES_DIR "/sprite_scene");
  const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (item <= 0) {
    state.SkipWithError("sprite-scene item not created");
    return;
  }
  kelo::bench::TimeRenderFrames(state, render, {item});
}

void BM_FullPathSpriteScene(benchmark::State& state) { RenderSpriteScene(state, vkRender); }
void BM_ItemPathSpriteScene(benchmark::State& state) { RenderSpriteScene(state, vkRenderItemsEx2); }
BENCHMARK(BM_FullPathSpriteScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemPathSpriteScene)->Unit(benchmark::kMicrosecond);

}  // namespace
