// Calls through a view: a target bound to a source calls the source's method through its view of
// the source's object, 1000 times a call of the target's GetParam, in the ways the README gives
// (view.m(x), view.m.call(view, x)), against the same loop over a method of the target's own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/api/kelo_c_api.h"
#include "support/zip_writer.h"

namespace {

constexpr char kSource[] = "({ n: 1, m: function (a) { return a + this.n; } })";
constexpr char kTarget[] = R"JS(
var own = { n: 1, m: function (a) { return a + this.n; } };
({ s: null, OnBind: function (s) { this.s = s; return 1; },
  GetParam: function (how) {
    var s = this.s, sum = 0, i;
    if (how === 'view') for (i = 0; i < 1000; i++) sum += s.m(i);
    else if (how === 'call') for (i = 0; i < 1000; i++) sum += s.m.call(s, i);
    else for (i = 0; i < 1000; i++) sum += own.m(i);
    return String(sum);
  } })
)JS";

int Item(const char* script) {
  kelo::test::ZipWriter zip;
  zip.Add("script.js", script);
  std::vector<unsigned char> package = zip.Finish();
  return vkCreateItemFromPackage(package.data(), int(package.size()));
}

// 0: the target's own method; 1: view.m(x); 2: view.m.call(view, x).
void BM_CallsThroughAView(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const int source = Item(kSource), target = Item(kTarget);
  int sources[] = {source};
  if (source <= 0 || target <= 0 || vkBindItems(target, sources, 1) != 1) {
    state.SkipWithError("items not made or bound");
    return;
  }
  const char* how = state.range(0) == 0 ? "own" : state.range(0) == 1 ? "view" : "call";
  char text[64];
  const int length = vkItemGetParams(target, how, text, int(sizeof text));
  if (length <= 0 || std::string(text, size_t(length)) != "500500") {
    state.SkipWithError("the calls do not answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(vkItemGetParams(target, how, text, int(sizeof text)));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
  vkDestroyAllItems();
}
BENCHMARK(BM_CallsThroughAView)->ArgName("way")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
