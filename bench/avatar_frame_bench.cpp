// One avatar (the controller item's default scene and instance, whose scene wants the camera
// image) at 1280x720, RGBA buffer in and out: through vkRender, which runs the controller's frame
// itself, and through vkRenderBundles, whose controller item renders the scene from its non-face
// pass; against vkRenderItemsEx2 with no items.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <vivazur_test.h>

#include "bench_gl.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "support/alloc_counter.h"
#include "support/item_packages.h"
#include "utils/log.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr uint64_t kFrameMicroseconds = 33000;

uint64_t g_frame = 0;
uint64_t FrameClock() { return g_frame * kFrameMicroseconds; }

using RenderCall = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);

void RenderAvatarFrame(benchmark::State& state, RenderCall render, bool with_avatar) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(3);
  int item = 0;
  if (with_avatar) {
    item = kelo::test::CreateItem(
        {{"script.js",
          "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {},"
          " RenderNonFace: function(f) { Vantelisk.ControllerRender(); } }; })()"}});
    if (item <= 0 || Controller::ControllerManager::GetInstance().m_controller_handle == 0) {
      state.SkipWithError("controller item not created");
      kelo::Log::Instance()->SetLogLevel(level);
      return;
    }
  }
  vkSetFrameClock(FrameClock);
  std::vector<uint8_t> in(size_t(kWidth) * kHeight * 4), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 13 + (i >> 12));
  auto frame = [&](int id) {
    ++g_frame;
    benchmark::DoNotOptimize(render(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kWidth,
                                    kHeight, id, &item, with_avatar ? 1 : 0, 0x1F0, nullptr));
  };
  VKAITEST_SetTraceEnabled(0);
  frame(1);  // builds the targets and programs
  frame(2);
  const long before = kelo::bench::CppAllocations();
  int id = 3;
  for (auto _ : state) frame(id++);
  state.counters["allocs_per_frame"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  VKAITEST_SetTraceEnabled(1);
  if (item > 0) vkDestroyItem(item);
  frame(1);  // carries the destruction out
  Controller::ControllerManager::GetInstance().Destroy();
  vkSetFrameClock(nullptr);
  kelo::Log::Instance()->SetLogLevel(level);
}

int RenderBundlesWithFlags(int out_format, void* out, int in_format, void* in, int w, int h, int id, int* items,
                           int n, int, const uint32_t*) {
  return vkRenderBundles(out_format, out, in_format, in, w, h, id, items, n);
}

void BM_AvatarFrameFullPath(benchmark::State& state) { RenderAvatarFrame(state, vkRender, true); }
void BM_AvatarFrameBundlePath(benchmark::State& state) { RenderAvatarFrame(state, RenderBundlesWithFlags, true); }
void BM_AvatarFrameItemPathNoItems(benchmark::State& state) { RenderAvatarFrame(state, vkRenderItemsEx2, false); }
BENCHMARK(BM_AvatarFrameFullPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarFrameBundlePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarFrameItemPathNoItems)->Unit(benchmark::kMicrosecond);

}  // namespace
