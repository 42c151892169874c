// A warm frame of each example item as a host renders it: its programs built and its first frames
// drawn before the timing, then one vkRenderItemsEx per iteration at 640x360 over the face
// photograph's band. Needs the photograph (scripts/photo.sh fetch).
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK_CAPTURE(ExampleWarmFrame, animated_tint, "animated_tint")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, color_filter, "color_filter")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, invert, "invert")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, beauty, "beauty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, makeup, "makeup")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, face_edit, "face_edit")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExampleWarmFrame, sprite_scene, "sprite_scene")->Unit(benchmark::kMicrosecond);
