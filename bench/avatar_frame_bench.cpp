// One avatar (the controller item's default scene and instance, whose scene wants the camera
// image) at 1280x720, RGBA buffer in and out: through vkRender, which runs the controller's frame
// itself, and through vkRenderBundles, whose controller item renders the scene from its non-face
// pass; against vkRenderItemsEx2 with no items.
#include <benchmark/benchmark.h>

#include "bench_gl.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "render_frames.h"
#include "support/item_packages.h"
#include "utils/log.h"

namespace {

void RenderAvatarFrame(benchmark::State& state, kelo::bench::RenderCall render, bool with_avatar) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(3);
  std::vector<int> items;
  if (with_avatar) {
    items.push_back(kelo::test::CreateItem(
        {{"script.js",
          "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {},"
          " RenderNonFace: function(f) { Vantelisk.ControllerRender(); } }; })()"}}));
  }
  if (with_avatar && Controller::ControllerManager::GetInstance().m_controller_handle == 0)
    state.SkipWithError("controller item not created");
  else
    kelo::bench::TimeRenderFrames(state, render, items);
  Controller::ControllerManager::GetInstance().Destroy();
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
