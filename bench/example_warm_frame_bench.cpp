// A warm frame of each example item as a host renders it (ExampleWarmFrame: its programs built and
// its first frames drawn before the timing, then one vkRenderItemsEx per iteration at 640x360 over
// the face photograph's band), and the avatar example's creation (AvatarExampleCreation: its
// controller item and bundles made and bound into a scene, and its first frame, where its programs
// are built; arg 0 keeps the library's GL between iterations, arg 1 releases it after each). The
// avatar examples' warm frames are BM_AvatarExampleFrame, BM_AvatarMinimalFrame_* and
// BM_AvatarBehaviourWholeExample. Compare builds in one run with
// --benchmark_filter='ExampleWarmFrame|AvatarExampleCreation'. Needs the photograph
// (scripts/photo.sh fetch).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "avatar_example_scene.h"
#include "bench_gl.h"
#include "core/api/kelo_c_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "example_frame.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;
// Frames before the timing: the first builds what the item draws with, the next warm what is left.
constexpr int kWarmUp = 3;

void ExampleWarmFrame(benchmark::State& state, const char* name) {
  kelo::bench::QuietExampleFrame example(state, name, kWidth, kHeight);
  if (!example.made()) return;
  for (int i = 0; i < kWarmUp; ++i) example.frame.Render();
  for (auto _ : state) example.frame.Render();
}

void AvatarExampleCreation(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  kelo::bench::QuietLog quiet;
  std::vector<unsigned char> in = kelo::bench::AvatarInputImage(), out(in.size());
  const bool release = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<int> bundles;
    int controller = kelo::bench::MakeAvatarScene(bundles);
    if (controller <= 0) {
      state.SkipWithError("the avatar example was not made");
      break;
    }
    kelo::bench::RenderAvatarFrame(out, in, 1, &controller, 1);
    state.PauseTiming();
    kelo::bench::EndAvatarScene(controller, bundles);
    if (release) {
      g_context.ReleaseGLResources();
      GLRenderTarget::CurRtt = nullptr;
    }
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK_CAPTURE(ExampleWarmFrame, animated_tint, "animated_tint")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, color_filter, "color_filter")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, invert, "invert")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, beauty, "beauty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, makeup, "makeup")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, face_edit, "face_edit")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, sprite_scene, "sprite_scene")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, physics_drop, "physics_drop")->Unit(benchmark::kMicrosecond);
BENCHMARK(AvatarExampleCreation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
