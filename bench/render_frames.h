// Timing of one render call at 1280x720, RGBA buffer in and out, over a list of items: a frame
// clock of its own that advances 33 ms a frame (so the full path steps its scenes as at 30 frames
// a second), two warm-up frames, and our allocations per timed frame as a counter.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <vivazur_test.h>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "support/alloc_counter.h"

namespace kelo::bench {

using RenderCall = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);

inline uint64_t& RenderFrameCount() {
  static uint64_t frame = 0;
  return frame;
}
inline uint64_t RenderFrameClock() { return RenderFrameCount() * 33000; }

inline void TimeRenderFrames(benchmark::State& state, RenderCall render, std::vector<int> items) {
  constexpr int kWidth = 1280, kHeight = 720;
  vkSetFrameClock(RenderFrameClock);
  std::vector<uint8_t> in(size_t(kWidth) * kHeight * 4), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 13 + (i >> 12));
  auto frame = [&](int id) {
    ++RenderFrameCount();
    benchmark::DoNotOptimize(render(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kWidth,
                                    kHeight, id, items.data(), int(items.size()), 0x1F0, nullptr));
  };
  VKAITEST_SetTraceEnabled(0);
  frame(1);  // builds the targets and programs
  frame(2);
  const long before = CppAllocations();
  int id = 3;
  for (auto _ : state) frame(id++);
  state.counters["allocs_per_frame"] = double(CppAllocations() - before) / double(state.iterations());
  VKAITEST_SetTraceEnabled(1);
  for (int item : items) vkDestroyItem(item);
  frame(1);  // carries the destructions out
  vkSetFrameClock(nullptr);
}

}  // namespace kelo::bench
