// Tracking without rendering: vkTrackFace on a 640x480 BGRA frame with one stand-in face,
// against handing a prepared frame record to the AI wrapper directly (what a frame driver does
// once its input is described), with the heap allocations of each warm call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>


#include "support/alloc_counter.h"
#include "core/api/frame_formats.h"
#include "core/kelo_context.h"
#include "core/api/kelo_settings_api.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

namespace {

constexpr int kW = 640, kH = 480;

void LoadFace() {
  std::string s = R"({"kind": "face", "frames": [{"faces": [{"rect": [1, 2, 3, 4], "score": 0.9}]}]})";
  std::vector<uint8_t> bundle(s.begin(), s.end());
  VkAIWrapper::Instance().AIOnDemandCreateModel(int(kelo::VKAITYPE_FACEPROCESSOR), bundle);
}

template <typename F>
void Run(benchmark::State& state, F call) {
  LoadFace();
  call();  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(call());
  state.counters["allocs/call"] =
      benchmark::Counter(double(kelo::bench::CppAllocations() - before) / double(state.iterations()));
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(kelo::VKAITYPE_FACEPROCESSOR));
}

void BM_TrackFace(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t(kW) * kH * 4, 0);
  Run(state, [&] { return vkTrackFace(FRAME_FORMAT_BGRA_BUFFER, pixels.data(), kW, kH); });
}
BENCHMARK(BM_TrackFace);

void BM_TrackFaceBaselineWrapper(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t(kW) * kH * 4, 0);
  PipelineContext record{};
  record.ai_type = uint64_t(kelo::VKAITYPE_FACEPROCESSOR);
  record.pixel_format = AI_IMAGE_BGRA;
  record.width = kW;
  record.height = kH;
  record.plane0 = pixels.data();
  record.stride0 = kW * 4;
  Run(state, [&] {
    VkAIWrapper::Instance().AIOnDemandInference(&record);
    return VkAIWrapper::Instance().IsTrackDataValid();
  });
}
BENCHMARK(BM_TrackFaceBaselineWrapper);

}  // namespace
