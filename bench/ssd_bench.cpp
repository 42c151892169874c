// Gesture detection output: prior boxes, softmax, decoding and suppression over the 1917 priors
// per frame, against a baseline pass that only takes the exponential of every score.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "support/alloc_counter.h"
#include "tflib/ssd_output.h"

namespace {

using namespace kelo::ssd;

// Background wins everywhere except ten separated priors, or (worst case) every class of every
// prior scores alike, so all 1917 priors are candidates of every class.
std::vector<float> Scores(int classes, bool worst) {
  std::vector<float> conf(size_t(kPriors) * classes, 0.0f);
  if (worst) return conf;
  for (int p = 0; p < kPriors; ++p) conf[size_t(p) * classes] = 10.0f;
  for (int i = 0; i < 10; ++i) conf[size_t(1083 + i * 12) * classes + 1 + i % (classes - 1)] = 20.0f;
  return conf;
}

void BM_SsdDecodeNms(benchmark::State& state) {
  const int classes = int(state.range(0));
  const bool worst = state.range(1) != 0;
  std::vector<float> conf = Scores(classes, worst), loc(size_t(kPriors) * 4, 0.0f);
  GestureTables t;
  BuildGestureTables(classes, &t);
  float out[kOutputFloats];
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(get_ssd_output(t.conf_shapes, t.loc_shapes, kShapeCount, conf.data(), loc.data(),
                                            t.prior_params, classes, out, kKeepTopK));
  }
  state.counters["allocs/frame"] =
      double(kelo::bench::CppAllocations() - before) / double(state.iterations());
}
// Args: classes, worst case.
BENCHMARK(BM_SsdDecodeNms)->Args({2, 0})->Args({6, 0})->Args({11, 0})->Args({2, 1})->Args({11, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_SsdSoftmaxBaseline(benchmark::State& state) {
  const int classes = int(state.range(0));
  std::vector<float> conf = Scores(classes, false), prob(conf.size());
  for (auto _ : state) {
    for (size_t i = 0; i < conf.size(); ++i) prob[i] = std::exp(conf[i]);
    benchmark::DoNotOptimize(prob.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SsdSoftmaxBaseline)->Arg(2)->Arg(6)->Arg(11)->Unit(benchmark::kMicrosecond);

}  // namespace
