// One avatar instance's blendshape-map work per frame (the tracked expression laid out as
// general facial weights, then the UV frame ids of three flip-book draw calls), against a copy
// of the 67 general facial floats in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "binary_skeleton.h"  // MeasuredFrames
#include "modules/avt_components/instance/bs_map.h"
#include "utils/log.h"

namespace {

struct Frame {
  Frame() : map(Controller::BSMap::BuiltIn()) {
    for (const char* name : {"avatar_eye_left_flipbook", "avatar_eye_right_flipbook", "avatar_mouth_flipbook"})
      for (int k = 0; k < 8; ++k) map.m_bs_uv_map[name][k * 5] = k;
    for (size_t i = 0; i < tracked.size(); ++i) tracked[i] = float(i % 7) / 7.0f;
  }
  Controller::BSMap map;
  std::vector<float> tracked = std::vector<float>(52), tongue = std::vector<float>(10, 0.25f);
};

void BM_BSMapExpressionAndUVFrames(benchmark::State& state) {
  kelo::Log::Instance()->SetLogLevel(6);
  Frame f;
  std::vector<float> expression;
  Controller::UVFrameIDs frames;
  kelo::bench::MeasuredFrames(state, [&] {
    expression.assign(f.tracked.begin(), f.tracked.end());
    f.map.ToGeneralFacialExpression(expression, f.tongue);
    f.map.ToUVFrameID(expression, frames);
    benchmark::DoNotOptimize(frames.size());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_BSMapExpressionAndUVFrames);

// Baseline: the 67 floats of a general facial vector copied into kept storage.
void BM_CopyOf67Floats(benchmark::State& state) {
  const std::vector<float> source(67, 0.5f);
  std::vector<float> copy(67);
  kelo::bench::MeasuredFrames(state, [&] {
    std::copy(source.begin(), source.end(), copy.begin());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_CopyOf67Floats);

}  // namespace
