// A transition weight curve evaluated warm: one piece holding a five-step equation, against the
// same expression written in C++, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "binary_skeleton.h"  // MeasuredFrames
#include "modules/avt_components/behaviour/equation_evaluator.h"

namespace {

constexpr int kPoints = 64;  // inputs spread over the piece's range, so nothing folds away

float Input(int i) { return float(i) / float(kPoints); }

void BM_EquationCurveWarmRun(benchmark::State& state) {
  const auto curve = Controller::EquationEvaluator::New(nlohmann::json::parse(
      R"j([{"equation": "minus(1, add(multiply(sin(x), 2), multiply(x, x)))", "range": [0, 1]}])j"));
  int i = 0;
  kelo::bench::MeasuredFrames(state, [&] {
    float x = Input(i++ % kPoints);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(curve->Run(x));
  });
}
BENCHMARK(BM_EquationCurveWarmRun);

// Baseline: the same range test and expression, compiled.
void BM_EquationAsCpp(benchmark::State& state) {
  int i = 0;
  kelo::bench::MeasuredFrames(state, [&] {
    float x = Input(i++ % kPoints);
    benchmark::DoNotOptimize(x);
    const float w = (0.0f <= x && x < 1.0f) ? 1.0f - (std::sin(x) * 2.0f + x * x) : 0.0f;
    benchmark::DoNotOptimize(w);
  });
}
BENCHMARK(BM_EquationAsCpp);

}  // namespace
