// The shader trial process's start, as the library makes it at set-up (in the background; the
// first item program waits for it): spawned, its context of the host's kind made on the driver,
// ready with the driver's identity. It is to take at most 100 ms. Then one small item program built
// in it (the invert example's, a number of the moment in it so the driver's cache never has it),
// and the same again once the driver's cache has it, against building it on the host's context.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/shader_trial_keeper.h"

namespace {

using kelo::trial::TrialProcess;

constexpr std::chrono::milliseconds kStartWait{10000};

const char kVertex[] = "#version 330\nin vec2 p; out vec2 st; void main(){ st = p; gl_Position = vec4(p, 0.0, 1.0); }\n";

std::string Fragment(uint64_t seed) {
  return "#version 330\nuniform sampler2D tex_in; in vec2 st; out vec4 o;\nvoid main(){ vec4 c = texture(tex_in, st * " +
         std::to_string(seed) + ".0); o = vec4(1.0 - c.rgb, 1.0); }\n";
}

std::unique_ptr<TrialProcess> StartTrial(benchmark::State& state) {
  const std::optional<kelo::trial::HostContext> host = kelo::trial::ReadHostContext();
  std::string identity, why;
  std::unique_ptr<TrialProcess> process;
  if (host) {
    kelo::trial::StartPlan plan(kelo::trial::ExecutableBesideLibrary(), host->kind);
    process = TrialProcess::Start(plan, kStartWait, identity, why);
  }
  if (!process) state.SkipWithError(("no trial process: " + why).c_str());
  return process;
}

void BM_ShaderTrialStart(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) return state.SkipWithError("no GL context");
  for (auto _ : state) {
    std::unique_ptr<TrialProcess> process = StartTrial(state);
    if (!process) break;
    state.PauseTiming();
    process.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShaderTrialStart)->Unit(benchmark::kMillisecond);

// Arg 0: a new text each time; 1: the same text, which the driver's cache has after the first.
void BM_ShaderTrialSmallProgram(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) return state.SkipWithError("no GL context");
  std::unique_ptr<TrialProcess> process = StartTrial(state);
  if (!process) return;
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
  for (auto _ : state) {
    const std::string fragment = Fragment(state.range(0) ? 7 : ++seed);
    const kelo::trial::Stage stages[] = {{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, fragment}};
    const kelo::trial::BuildEnd end = process->Build(kelo::trial::Mode::kProgram, stages, {},
                                                     TrialProcess::Clock::now() + kStartWait, uint64_t{256} << 20);
    if (end.ending != kelo::trial::Ending::kBuilt) return state.SkipWithError("not built");
  }
}
BENCHMARK(BM_ShaderTrialSmallProgram)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
