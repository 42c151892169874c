// The Gaussian blur at level 1 on a 1280x720 target against a plain copy pass of the same
// image, each call finished on the GL side; plus heap allocations and techniques added per warm
// call (both should be 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/alloc_counter.h"
#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/passes/gaussian_blur_pass.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A 1280x720 target holding a gradient, current and bound with a full viewport.
GLRenderTarget* Frame() {
  auto target = g_context.CheckAndCreateRTT("bench_blur_frame", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 4) % 251 + i % 4 * 3);
  glBindTexture(GL_TEXTURE_2D, target->getTex());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  target->bind();
  glViewport(0, 0, kWidth, kHeight);
  return target.get();
}

double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

void BM_GaussianBlurLevel1_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  Frame();
  GaussianBlurDo(1.0f);  // builds the targets and the three programs
  glFinish();
  const size_t techniques = g_context.m_techniques.size();
  long failed = 0;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    failed += GaussianBlurDo(1.0f) != 1;
    glFinish();
  }
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["techniques_added"] = static_cast<double>(g_context.m_techniques.size() - techniques);
  state.counters["failed_calls"] = static_cast<double>(failed);
  GLRenderTarget::CurRtt = nullptr;
  g_context.ReleaseGLResources();
}
BENCHMARK(BM_GaussianBlurLevel1_1280x720)->Unit(benchmark::kMillisecond);

// Baseline: the image drawn once through a pass-through screen quad into another target.
void BM_CopyPass_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const uint32_t source = Frame()->getTex();
  auto copy = g_context.CheckAndCreateRTT("bench_blur_copy", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  GLTechnique technique;
  technique.SetFragmentShader("\nvoid main(){\ngl_FragColor = texture2D(tex, st);\n}\n");
  copy->bind();
  glViewport(0, 0, kWidth, kHeight);
  technique.SetTexture2D("tex", source);
  technique.DrawScreenQuad(true);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    technique.SetTexture2D("tex", source);
    technique.DrawScreenQuad(true);
    glFinish();
  }
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  GLRenderTarget::CurRtt = nullptr;
  g_context.ReleaseGLResources();
}
BENCHMARK(BM_CopyPass_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
