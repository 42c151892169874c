// An example item's creation as a host makes it: vkCreateItemFromPackage of its folder and its
// first frame (where its programs are built), then its destruction, per iteration, at 640x360 over
// the face photograph's band. Arg 0 keeps the library's GL between iterations (the programs the
// item makes for itself are built again); arg 1 releases it after each (every program the example
// draws with is built again). Compare builds in one run with --benchmark_filter=ExampleCreation.
// Needs the photograph (scripts/photo.sh fetch).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "example_frame.h"
#include "package_sealer.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

void ExampleCreation(benchmark::State& state, const char* name) {
  kelo::bench::QuietExampleFrame example(state, name, kWidth, kHeight);
  if (!example.made()) return;
  kelo::bench::ExampleFrame& frame = example.frame;
  frame.Render();
  vkDestroyItem(frame.item);
  frame.Render();
  const std::vector<unsigned char> package = kelo::pack::ZipFolder(std::filesystem::path(KELO_EXAMPLES_DIR) / name);
  const bool release = state.range(0) != 0;
  for (auto _ : state) {
    frame.item = vkCreateItemFromPackage(package.data(), int(package.size()));
    if (frame.item <= 0) {
      state.SkipWithError("not created");
      break;
    }
    frame.Render();
    state.PauseTiming();
    vkDestroyItem(frame.item);
    frame.Render();
    if (release) {
      g_context.ReleaseGLResources();
      GLRenderTarget::CurRtt = nullptr;
    }
    state.ResumeTiming();
  }
  frame.item = vkCreateItemFromPackage(package.data(), int(package.size()));
}

}  // namespace

BENCHMARK_CAPTURE(ExampleCreation, animated_tint, "animated_tint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleCreation, color_filter, "color_filter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleCreation, invert, "invert")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleCreation, beauty, "beauty")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleCreation, makeup, "makeup")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleCreation, face_edit, "face_edit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExampleCreation, sprite_scene, "sprite_scene")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
