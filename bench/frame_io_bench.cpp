// One frame's input plus output conversion (InputProcess, the raw input drawn into the frame
// target, OutputProcess) for RGBA, NV21, NV12 and I420 at 720p and 1080p, against a plain upload
// and read-back of the same bytes; with the heap allocations and the passes of a warm frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/alloc_counter.h"
#include "bench_gl.h"
#include "pass_counts.h"
#include "core/frame/yuv420.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_nearest_sampling.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"

namespace {

bool Is420(int format) {
  return format == FRAME_FORMAT_NV21_BUFFER || format == FRAME_FORMAT_NV12_PLANES || format == FRAME_FORMAT_I420_BUFFER;
}

size_t FrameBytes(int format, int w, int h) {
  return Is420(format) ? static_cast<size_t>(w) * h + static_cast<size_t>((w + 1) & ~1) * ((h + 1) / 2)
                       : static_cast<size_t>(w) * h * 4;
}

// The host pointer of a frame in bytes: the bytes, or for NV12 the plane record over them.
struct HostFrame {
  std::vector<uint8_t>& bytes;
  NV12PlanesFrame planes;
  HostFrame(std::vector<uint8_t>& b, int w, int h)
      : bytes(b), planes{b.data(), b.data() + static_cast<size_t>(w) * h, w, (w + 1) & ~1} {}
  void* Pointer(int format) { return format == FRAME_FORMAT_NV12_PLANES ? static_cast<void*>(&planes) : bytes.data(); }
};

void Frame(int format, HostFrame& in, HostFrame& out, int w, int h) {
  vkSetOutputImageSize(w, h);
  // As the frame driver without items: 4:2:0 planes are read straight by the frame target's draw.
  kelo::SetDefer420Unpack(true);
  InputProcess(format, in.Pointer(format), format, out.Pointer(format), w, h, true, true);
  kelo::SetDefer420Unpack(false);
  std::shared_ptr<GLRenderTarget> target = g_context.SetRTTContext(w, h, 0, false);
  glBindFramebuffer(GL_FRAMEBUFFER, target->getFBO());
  GLRenderTarget::updateCurRtt(target->getFBO());
  glViewport(0, 0, w, h);
  const uint32_t raw = g_context.m_texid_raw_input;
  if (!kelo::DrawPendingRawInput(raw, glm::vec4(1.f, 0.f, 0.f, 1.f))) {
    const kelo::NearestSampling nearest(raw, w, h);
    g_context.CopyTex(raw, 0, 0, 0);
  }
  OutputProcess(format, out.Pointer(format), w, h, target);
}

void BM_FrameConversion(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int format = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  std::vector<uint8_t> in_bytes(FrameBytes(format, w, h), 128), out_bytes(FrameBytes(format, w, h));
  for (size_t i = 0; i < in_bytes.size(); ++i) in_bytes[i] = static_cast<uint8_t>(i * 31);
  HostFrame in(in_bytes, w, h), out(out_bytes, w, h);
  g_context.m_host_viewport = {0, 0, w, h};
  Frame(format, in, out, w, h);  // warm: targets, programs and the upload texture exist now
  Frame(format, in, out, w, h);
  const long before = kelo::bench::CppAllocations();
  const kelo::PassCounts passes = kelo::FramePassCounts();
  for (auto _ : state) {
    Frame(format, in, out, w, h);
    benchmark::DoNotOptimize(out_bytes.data());
  }
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
  kelo::bench::ReportPassCounts(state, passes, static_cast<double>(w) * h);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in_bytes.size()));
}

// The same bytes up into a texture and back, with nothing converted: RGBA w x h, or the
// quarter-width packed texture of the 4:2:0 frame.
void BM_PlainUploadReadBack(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int format = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  const int tw = Is420(format) ? (w + 3) / 4 : w;
  const int th = Is420(format) ? h + (h + 1) / 2 : h;
  std::vector<uint8_t> in(static_cast<size_t>(tw) * th * 4, 128), out(in.size());
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  for (auto _ : state) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
    glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(format, w, h)));
}

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> formats) {
  for (int format : formats)
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) b->Args({format, w, h});
  b->ArgNames({"format", "w", "h"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FrameConversion)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, {FRAME_FORMAT_RGBA_BUFFER, FRAME_FORMAT_NV21_BUFFER, FRAME_FORMAT_NV12_PLANES, FRAME_FORMAT_I420_BUFFER});
});
// The three 4:2:0 formats move the same bytes.
BENCHMARK(BM_PlainUploadReadBack)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, {FRAME_FORMAT_RGBA_BUFFER, FRAME_FORMAT_NV21_BUFFER});
});

}  // namespace
