// A collection-heavy script: one parameter call of an item that drops garbage cycles with
// finalizers and collects, each finalizer run in the call. Alone, and beside another item whose
// garbage of the same kind is left for its own calls while the first item collects.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/api/kelo_c_api.h"
#include "core/item_create.h"
#include "core/raw_item.h"

namespace {

constexpr int kCyclesPerCall = 500;

// GetParam drops kCyclesPerCall cycles, each with a finalizer, and collects: the finalizers run.
constexpr char kCollecting[] = R"(({
  finalized: 0,
  GetParam: function () {
    var self = this;
    var fin = function () { self.finalized++; };
    for (var i = 0; i < 500; i++) { var o = { n: i }; o.self = o; Duktape.fin(o, fin); }
    Duktape.gc();
    return this.finalized;
  }
}))";

// Leaves as many cycles with finalizers at its creation, for a call of its own to finalize.
constexpr char kLeaving[] = R"(
  (function () { for (var i = 0; i < 500; i++) { var o = { n: i }; o.self = o; Duktape.fin(o, function () {}); } })();
  ({}))";

int MakeItem(const char* source) { return kelo::CreateItemLocked(std::make_shared<CRawItem>(), {}, source); }

void RunCollections(benchmark::State& state, bool beside_leaving_item) {
  const int item = MakeItem(kCollecting);
  const int other = beside_leaving_item ? MakeItem(kLeaving) : 0;
  if (item <= 0 || (beside_leaving_item && other <= 0)) {
    state.SkipWithError("item not created");
    return;
  }
  vkItemGetParamd(item, "finalized");  // warm
  for (auto _ : state) benchmark::DoNotOptimize(vkItemGetParamd(item, "finalized"));
  state.SetItemsProcessed(state.iterations() * kCyclesPerCall);
  vkDestroyItem(item);
  if (other > 0) vkDestroyItem(other);
  vkDestroyAllItems();
}

void BM_ItemCollectsItsFinalizableGarbage(benchmark::State& state) { RunCollections(state, false); }
BENCHMARK(BM_ItemCollectsItsFinalizableGarbage)->Unit(benchmark::kMicrosecond);

void BM_ItemCollectsBesideAnotherItemsGarbage(benchmark::State& state) { RunCollections(state, true); }
BENCHMARK(BM_ItemCollectsBesideAnotherItemsGarbage)->Unit(benchmark::kMicrosecond);

}  // namespace
