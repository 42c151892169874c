// The skeleton of the bone benchmarks: a binary tree of bones, each a little above its parent and
// turned a little more, and the measuring loop that counts heap allocations per frame.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/alloc_counter.h"

namespace kelo::bench {

inline int BinaryParent(int i) { return i == 0 ? -1 : (i - 1) / 2; }
inline std::string BinaryBoneName(int i) { return "bone_" + std::to_string(i); }

inline std::string BinarySkeleton(int bones) {
  std::string text = "{";
  for (int i = 0; i < bones; ++i) {
    const float a = 0.01f * float(i);
    text += (i ? "," : "") + std::string("\"") + BinaryBoneName(i) + "\": {\"parentname\": \"" +
            (i ? BinaryBoneName(BinaryParent(i)) : "") + "\", \"localpos\": [0.1, " + std::to_string(0.2f + a) +
            ", 0], \"localrot\": [0, 0, " + std::to_string(std::sin(a)) + ", " + std::to_string(std::cos(a)) + "]}";
  }
  return text + "}";
}

// One warm frame, then the timed frames with their allocations counted.
template <typename F>
void MeasuredFrames(benchmark::State& state, F&& frame) {
  frame();
  const long before = CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      double(CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
}

}  // namespace kelo::bench
