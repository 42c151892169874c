// The avatar example's frame at 1280x720 as render.sh draws it (its controller item with the body,
// background and light bundles bound into a scene of the controller, shadows on) through
// vkRenderItemsEx2; against a copy pass (vkRenderItemsEx2 with no items: the input in, the output
// out) and against the frame's own GL work replayed in raw GL (BM_AvatarExampleFrameRawGL: every
// draw of a warm library frame with the state it was drawn with, and its clears, blits, uploads and
// read-back, in order). The replay must pass the frame's own samples (within 5 %, one warm frame
// under a samples-passed query each), or the benchmark fails. BM_AvatarExampleFramePasses prints
// the replay's passes with their samples and times (each pass finished before the next); the
// independent floor is BM_AvatarMinimalFrame_1280x720 (avatar_minimal_frame_bench.cpp). Run
// with LP_NUM_THREADS=1 for single-threaded figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "avatar_example_scene.h"
#include "bench_gl.h"
#include "core/api/kelo_c_api.h"
#include "gl_frame_recording.h"
#include "render_frames.h"
#include "support/alloc_counter.h"

namespace {

using kelo::bench::FrameRecording;

constexpr double kSampleTolerance = 0.05;

int RenderWithFlags(int out_format, void* out, int in_format, void* in, int w, int h, int id, int* items, int n,
                    int flags, const uint32_t* masks) {
  return vkRenderItemsEx2(out_format, out, in_format, in, w, h, id, items, n, flags, masks);
}

bool SetUp(benchmark::State& state) {
  if (kelo::bench::EnsureGLContext() && vkSetup(nullptr, 0, nullptr) == 1) return true;
  state.SkipWithError("no GL context or no set-up");
  return false;
}

void BM_AvatarExampleFrame(benchmark::State& state) {
  if (!SetUp(state)) return;
  kelo::bench::QuietLog quiet;
  std::vector<int> bundles;
  const int controller = kelo::bench::MakeAvatarScene(bundles);
  if (controller <= 0) {
    state.SkipWithError("the avatar example was not made");
    return;
  }
  kelo::bench::TimeRenderFrames(state, RenderWithFlags, {controller});
  kelo::bench::EndAvatarScene(0, bundles);
}

void BM_AvatarExampleFrameCopyPass(benchmark::State& state) {
  if (!SetUp(state)) return;
  kelo::bench::QuietLog quiet;
  kelo::bench::TimeRenderFrames(state, RenderWithFlags, {});
}

// Two warm-up frames, a third under one samples-passed query, then the fourth recorded.
struct RecordedAvatarFrame {
  std::vector<int> bundles;
  int controller = 0;
  std::vector<unsigned char> in = kelo::bench::AvatarInputImage(), out = std::vector<unsigned char>(in.size());
  FrameRecording recording;
  uint64_t frame_samples = 0;

  bool Make() {
    controller = kelo::bench::MakeAvatarScene(bundles);
    if (controller <= 0) return false;
    kelo::bench::RenderAvatarFrame(out, in, 1, &controller, 1);
    kelo::bench::RenderAvatarFrame(out, in, 2, &controller, 1);
    frame_samples = kelo::bench::SamplesPassed([&] { kelo::bench::RenderAvatarFrame(out, in, 3, &controller, 1); });
    recording.Record([&] { kelo::bench::RenderAvatarFrame(out, in, 4, &controller, 1); });
    return true;
  }
  ~RecordedAvatarFrame() { kelo::bench::EndAvatarScene(controller, bundles); }
};

// The frame recorded, or the benchmark skipped with the reason.
bool MakeRecordedFrame(benchmark::State& state, RecordedAvatarFrame& frame) {
  if (!SetUp(state)) return false;
  if (frame.Make()) return true;
  state.SkipWithError("the avatar example was not made");
  return false;
}

void BM_AvatarExampleFrameRawGL(benchmark::State& state) {
  kelo::bench::QuietLog quiet;
  RecordedAvatarFrame frame;
  if (!MakeRecordedFrame(state, frame)) return;
  const uint64_t replay_samples = kelo::bench::SamplesPassed([&] { frame.recording.Replay(); });
  state.counters["frame_samples"] = double(frame.frame_samples);
  state.counters["replay_samples"] = double(replay_samples);
  const double off = std::fabs(double(replay_samples) - double(frame.frame_samples));
  if (frame.frame_samples == 0 || off > kSampleTolerance * double(frame.frame_samples)) {
    const std::string error = "the replay passes " + std::to_string(replay_samples) + " samples, the frame " +
                              std::to_string(frame.frame_samples) + ": it does not draw what the frame draws";
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<uint8_t>* read = frame.recording.last_read_back();
  size_t differing = 0;
  for (size_t i = 0; read && i < read->size() && i < frame.out.size(); ++i) differing += (*read)[i] != frame.out[i];
  state.counters["differing_bytes"] = double(differing);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame.recording.Replay();
  state.counters["allocs_per_frame"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  state.counters["draws_per_frame"] = double(frame.recording.draws());
  state.counters["uploads_per_frame"] = double(frame.recording.uploads());
  state.counters["unrecorded_calls"] = double(frame.recording.unrecorded());
}

void BM_AvatarExampleFramePasses(benchmark::State& state) {
  kelo::bench::QuietLog quiet;
  RecordedAvatarFrame frame;
  if (!MakeRecordedFrame(state, frame)) return;
  std::vector<FrameRecording::Pass> passes;
  for (auto _ : state) passes = frame.recording.MeterPasses(int(state.range(0)));
  kelo::bench::PrintPasses("avatar example frame, replayed pass by pass", passes);
  double ms = 0;
  for (const FrameRecording::Pass& p : passes) ms += p.ms;
  state.counters["passes_ms"] = ms;
  state.counters["frame_samples"] = double(frame.frame_samples);
}

BENCHMARK(BM_AvatarExampleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarExampleFrameCopyPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarExampleFrameRawGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarExampleFramePasses)->Arg(2)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
