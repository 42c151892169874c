// AI pipeline: the render thread's cost per frame when the AI library takes `delay` per run and
// the render thread has `work` of its own, synchronously and on the worker.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <vivazur_test.h>

#include "modules/vkai_wrapper/vkai_pipeline.h"
#include "modules/vkai_wrapper/vkai_types.h"

namespace {

std::vector<uint8_t> FaceBundle() {
  std::string s = R"({"kind": "face", "frames": [{"faces": [{"rect": [1, 2, 3, 4], "score": 0.9}]}]})";
  return std::vector<uint8_t>(s.begin(), s.end());
}

void BM_PipelineFrame(benchmark::State& state) {
  const bool async = state.range(0) != 0;
  const auto delay = std::chrono::microseconds(state.range(1));
  const auto work = std::chrono::microseconds(state.range(1));
  VKAITEST_SetProcessDelayUs(int(delay.count()));
  {
    VkAIPipeline pipe;
    pipe.CreateModel(int32_t(kelo::VKAITYPE_FACEPROCESSOR), FaceBundle());
    pipe.SetUsePipeline(async);
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    PipelineContext frames[4];
    for (auto& f : frames) {
      f.ai_type = uint64_t(kelo::VKAITYPE_FACEPROCESSOR);
      f.pixel_format = 1;
      f.width = f.height = 64;
      f.plane0 = pixels.data();
      f.stride0 = 256;
    }
    int k = 0;
    for (auto _ : state) {
      VkAIProcessParam in{&frames[k++ % 4]}, out;
      benchmark::DoNotOptimize(pipe.Process(in, out));
      benchmark::DoNotOptimize(pipe.GetFaceProcessResult());
      if (work.count()) std::this_thread::sleep_for(work);
    }
    pipe.SetUsePipeline(false);
    pipe.ReleaseModel(int32_t(kelo::VKAITYPE_FACEPROCESSOR));
  }
  VKAITEST_SetProcessDelayUs(0);
}
// Args: async, AI delay = render work in microseconds.
BENCHMARK(BM_PipelineFrame)->Args({0, 0})->Args({1, 0})->Args({0, 2000})->Args({1, 2000})->UseRealTime();

}  // namespace
