// The GL layer's pass counters per benchmark iteration, printed beside the time.
#pragma once

#include <benchmark/benchmark.h>

#include "core/gl/gl_pass_counter.h"

namespace kelo::bench {

// Counts per iteration since start; "passes" is the screen-quad pixels in frames of
// frame_pixels, so one full-frame pass reads 1.
inline void ReportPassCounts(benchmark::State& state, const PassCounts& start, double frame_pixels) {
  const PassCounts& now = FramePassCounts();
  const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
  auto per = [n](uint64_t a, uint64_t b) { return static_cast<double>(a - b) / n; };
  state.counters["draws"] = per(now.draws, start.draws);
  state.counters["passes"] = per(now.quad_pixels, start.quad_pixels) / frame_pixels;
  state.counters["uploads"] = per(now.uploads, start.uploads);
  state.counters["copies"] = per(now.copies, start.copies);
  state.counters["readbacks"] = per(now.readbacks, start.readbacks);
}

}  // namespace kelo::bench
