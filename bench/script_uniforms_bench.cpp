// Per-frame uniform values of one blendshape draw: a script's uniform object sorted into its
// uniform set (UpdateUniform), read against the Map2Array call that produces its input.
#include <benchmark/benchmark.h>

#include "core/library_functions.h"
#include "support/alloc_counter.h"
#include "modules/global/blendshape/blendshape_script_uniforms.h"
#include "script/dukglue/public_util.h"

namespace {

constexpr const char kSetup[] =
    "var Vantelisk = {};"
    "var M = [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1];"
    "var U = {alpha: 0.5, gain: 1, bias: 0, time: 3.5, light_dir: [0, 0, 1], tint: [1, 0.5, 0.2],"
    " mvp: M, model: M, tex_albedo: 7, arrvec4_bones: new Float32Array(64),"
    " arrfloat4_skin_weights_of_the_upper_face: [1, 2, 3, 4, 5, 6, 7, 8],"
    " a_uniform_name_longer_than_short_strings: 2};";

struct Heap {
  Heap() {
    dukglue_peval<void>(heap.get(), kSetup);
    kelo::DefineLibraryFunctions(heap.get());
  }
  ~Heap() { heap.finish(); }
  DukValue Flat() { return dukglue_peval<DukValue>(heap.get(), "Vantelisk.Map2Array(U);"); }
  DukValue::jscontext heap;
};

void BM_Map2ArrayBaseline(benchmark::State& state) {
  Heap h;
  for (auto _ : state) benchmark::DoNotOptimize(h.Flat());
}
BENCHMARK(BM_Map2ArrayBaseline);

void BM_UpdateUniformWarm(benchmark::State& state) {
  Heap h;
  auto set = std::make_shared<kelo::UniformStruct>();
  DukValue flat = h.Flat();
  kelo::UpdateUniform(set, flat);  // first frame: the set's entries are made
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) kelo::UpdateUniform(set, flat);
  state.counters["allocs/call"] =
      benchmark::Counter(double(kelo::bench::CppAllocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_UpdateUniformWarm);

}  // namespace
