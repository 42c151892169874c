// A warm named render-target request (a cache hit: no GL object made, no heap allocation)
// against the rebuild it replaces, and a 1280x720 RGBA texture upload through GLTexture against
// the same upload with raw GL calls.
#include <benchmark/benchmark.h>

#include "bench_gl.h"


#include <memory>
#include <string>
#include <vector>

#include "support/alloc_counter.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"

namespace {

constexpr int kWidth = 1280;
// One frame is 1280 * 720 * 4 = 3,686,400 bytes; the pixel buffer, both uploads and the byte rates
// take their size from these two constants.
constexpr int kHeight = 720;


// Call after the loop, when iterations() has its final value. Dividing as doubles keeps small
// rates visible: 3 allocations over 1000 iterations give 0.003, not 0.
double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

// The frame's request for a target it already has.
void BM_RttRequestWarmHit(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::string name = "bench_rtt";
  std::shared_ptr<GLRenderTarget> first = g_context.CheckAndCreateRTT(name, kWidth, kHeight, 2, 0, false, GL_RGBA8);
  // Copied out because t may be the same object as first; comparing against first->fbo would then
  // miss a rebuild done in place.
  const uint32_t fbo = first->fbo, tex = first->tex;
  long changed = 0;
  // Read after the first request, so creating the target and the name string is not counted.
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT(name, kWidth, kHeight, 2, 0, false, GL_RGBA8);
    // Adds at most 1 per iteration, even if both names changed.
    changed += (t->fbo != fbo || t->tex != tex);
    benchmark::DoNotOptimize(t.get());
  }
  state.counters["allocs_per_request"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["gl_objects_rebuilt"] = static_cast<double>(changed);
  // Dropped before the clear, so this local reference does not keep the target alive past it.
  first.reset();
  g_context.m_rtts.clear();
}
BENCHMARK(BM_RttRequestWarmHit);

// A target alternating between two sizes: rebuilt each time with the cache state off, found
// with it on.
void RttAlternating(benchmark::State& state, bool keep) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  // A setting on the shared context, so it is put back to false below for the benchmarks that
  // follow.
  g_context.m_rtt_cache_enabled = keep;
  const std::string name = "bench_rtt_alt";
  // No warm-up here: the first request for each size falls inside both the timing and this count.
  const long before = kelo::bench::CppAllocations();
  int i = 0;
  for (auto _ : state) {
    // Even i gives 360 and odd i gives 720, so no two requests in a row have the same height.
    const int h = (i++ & 1) ? kHeight : kHeight / 2;
    benchmark::DoNotOptimize(g_context.CheckAndCreateRTT(name, kWidth, h, 2, 0, false, GL_RGBA8).get());
  }
  glFinish();
  state.counters["allocs_per_request"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  g_context.m_rtts.clear();
  g_context.m_rtt_cache_enabled = false;
}
void BM_RttAlternateSizesRebuilt(benchmark::State& state) { RttAlternating(state, false); }
void BM_RttAlternateSizesCached(benchmark::State& state) { RttAlternating(state, true); }
BENCHMARK(BM_RttAlternateSizesRebuilt);
BENCHMARK(BM_RttAlternateSizesCached);

// Filled once, on the first call, then shared by both upload benchmarks. The array deleter is
// needed because the buffer comes from new[].
std::shared_ptr<uint8_t> Pixels() {
  static std::shared_ptr<uint8_t> pixels = [] {
    const size_t n = static_cast<size_t>(kWidth) * kHeight * 4;
    std::shared_ptr<uint8_t> p(new uint8_t[n], std::default_delete<uint8_t[]>());
    for (size_t i = 0; i < n; ++i) p.get()[i] = static_cast<uint8_t>(i * 31);
    return p;
  }();
  return pixels;
}

void BM_TextureUpload720pGLTexture(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::shared_ptr<uint8_t> pixels = Pixels();
  for (auto _ : state) {
    // Lives for one iteration, so its destruction is timed too, like glDeleteTextures in the raw
    // version.
    GLTexture t("bench", pixels, kWidth, kHeight, 3, 0, 0, 4);
    benchmark::DoNotOptimize(t.GetTexture(0, false));
  }
  glFinish();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_TextureUpload720pGLTexture);

void BM_TextureUpload720pRawGL(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::shared_ptr<uint8_t> pixels = Pixels();
  for (auto _ : state) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter needs mipmaps, and only level 0 is uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are 1280 * 4 = 5120 bytes, a multiple of 8, so no unpack alignment adds padding.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    glBindTexture(GL_TEXTURE_2D, 0);
    benchmark::DoNotOptimize(tex);
    glDeleteTextures(1, &tex);
  }
  glFinish();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_TextureUpload720pRawGL);

}  // namespace
