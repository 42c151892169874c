// Context paths: frame copies for the asynchronous AI at 1080p 4:2:0 (read against a plain
// memcpy of the same bytes) and item parameter round trips through the item script.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/alloc_counter.h"
#include "core/api/kelo_c_api.h"
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/gl/multi_buffer.h"
#include "core/raw_item.h"

namespace {

// Times two context paths, the first beside a baseline. Both frame benchmarks move the same
// 3,110,400 bytes per iteration (2,073,600 of luma, 1,036,800 of chroma), so their byte rates
// compare directly. The two parameter benchmarks share one scripted item, created on first use and
// reused by later runs, so script compilation stays out of their loops.
constexpr int kWidth = 1920, kHeight = 1080;

struct Frame420 {
  std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight, 1);
  std::vector<uint8_t> uv = std::vector<uint8_t>(kWidth * kHeight / 2, 2);
  // Must stay declared after y and uv: members are initialised in declaration order and this
  // lambda reads both data pointers. A copied Frame420 would still point into the vectors of its
  // source.
  PipelineContext frame = [this] {
    PipelineContext f;
    f.width = kWidth;
    f.height = kHeight;
    f.plane0 = y.data();
    f.stride0 = kWidth;
    f.plane1 = uv.data();
    f.stride1 = kWidth;
    return f;
  }();
};

void BM_MultiBufferCopy1080p(benchmark::State& state) {
  Frame420 host;
  MultiBuffer ring;
  ring.SetUseMultiBuffer(true, true);
  for (int i = 0; i < MultiBuffer::kSlots; ++i) ring.SetFrameData(&host.frame);  // warm every slot
  // Read after the warm-up, so what the slots allocate on first use is left out. The counter is
  // the total for the run, not a figure per frame.
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    ring.SetFrameData(&host.frame);
    benchmark::DoNotOptimize(ring.GetFrameData()->plane0);
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] = double(kelo::bench::CppAllocations() - before);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(host.y.size() + host.uv.size()));
}
BENCHMARK(BM_MultiBufferCopy1080p);

void BM_MemcpyFrame420_1080p(benchmark::State& state) {
  Frame420 host;
  std::vector<uint8_t> dst(host.y.size() + host.uv.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), host.y.data(), host.y.size());
    std::memcpy(dst.data() + host.y.size(), host.uv.data(), host.uv.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_MemcpyFrame420_1080p);

int ParamItem() {
  static const int handle = [] {
    return kelo::CreateItemLocked(std::make_shared<CRawItem>(), {}, R"(({
      v: 0, list: [1, 2, 3, 4],
      SetParam: function (n, x) { this.v = x; return 1; },
      GetParam: function (n) { return n === 'list' ? this.list : this.v; }
    }))");
  }();
  return handle;
}

void BM_ItemSetGetParamd(benchmark::State& state) {
  const int item = ParamItem();
  double v = 0;
  for (auto _ : state) {
    // The script ignores the name when setting, and returns the stored value for every name but
    // 'list', so each get yields what was just set and feeds the next set.
    vkItemSetParamd(item, "strength", v);
    v += vkItemGetParamd(item, "strength") + 1;
  }
  benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_ItemSetGetParamd);

void BM_ItemGetParamfv(benchmark::State& state) {
  const int item = ParamItem();
  float out[4];
  for (auto _ : state) benchmark::DoNotOptimize(vkItemGetParamfv(item, "list", out, 4));
}
BENCHMARK(BM_ItemGetParamfv);

}  // namespace
