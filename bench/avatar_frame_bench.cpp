// One avatar (a square body bundle bound to the controller item's default scene, whose scene
// wants the camera image behind it) at 1280x720, RGBA buffer in and out: through vkRender, which
// runs the controller's frame itself, and through vkRenderBundles, whose controller item renders
// the scene from its non-face pass; against vkRenderItemsEx2 with no items.
#include <benchmark/benchmark.h>

#include "bench_gl.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "render_frames.h"
#include "tests/core/frame/avatar_packages.h"
#include "utils/log.h"

namespace {

constexpr char kControllerScript[] =
    "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {},"
    " RenderNonFace: function(f) { Vantelisk.ControllerRender(); } }; })()";

// The controller item and its body, bound; an empty list when either was not made.
std::vector<int> MakeAvatar() {
  const int controller = kelo::test::CreateItem(kelo::test::AvatarControllerPackage(kControllerScript));
  Controller::ControllerManager& manager = Controller::ControllerManager::GetInstance();
  if (controller <= 0 || manager.m_controller_handle == 0 || !manager.m_current_scene) return {};
  int body = kelo::test::CreateItem(kelo::test::AvatarBodyPackage());
  if (body <= 0 || vkBindItemsToScene(int(manager.m_current_scene->handle), &body, 1) != 1) return {};
  return {controller};
}

void RenderAvatarFrame(benchmark::State& state, kelo::bench::RenderCall render, bool with_avatar) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(3);
  const std::vector<int> items = with_avatar ? MakeAvatar() : std::vector<int>{};
  if (with_avatar && items.empty())
    state.SkipWithError("avatar not made");
  else
    kelo::bench::TimeRenderFrames(state, render, items);
  vkDestroyAllItems();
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
