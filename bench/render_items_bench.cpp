// vkRenderItemsEx2 per frame at 1280x720, RGBA buffer in and out, with 0, 1 and 5 colour-filter
// items (each of type 8, so every one filters the frame), against the same upload and read-back around a plain copy pass (the least a frame of
// the item path can do) and the copy pass alone. Each frame ends with its read-back, so the GL
// work is inside the timing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>


#include "support/alloc_counter.h"
#include "bench_gl.h"
#include "pass_counts.h"
#include "core/api/frame_formats.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_render_api.h"
#include "support/zip_writer.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

constexpr const char kColorFilter[] =
    "({ FilterType: 8, VideoFilters: function(p) { Vantelisk.RunVideoFilters('bench_tint',"
    " 'void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.rgb * vec3(1.0, 0.9, 0.8), 1.0); }',"
    " null, {}); } })";

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 13 + (i >> 12));
  return px;
}

bool SetUp() {
  if (!kelo::bench::EnsureGLContext()) return false;
  return vkSetup(nullptr, 0, nullptr) == 1;
}

void BM_RenderItemsEx2(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  std::vector<int> items;
  for (int i = 0; i < state.range(0); ++i) {
    kelo::test::ZipWriter zip;
    zip.Add("script.js", kColorFilter);
    std::vector<unsigned char> package = zip.Finish();
    items.push_back(vkCreateItemFromPackage(package.data(), int(package.size())));
    if (items.back() <= 0) {
      state.SkipWithError("item not created");
      return;
    }
  }
  std::vector<uint8_t> in = Frame(), out(in.size());
  auto frame = [&](int id) {
    benchmark::DoNotOptimize(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER,
                                              in.data(), kWidth, kHeight, id, items.data(), int(items.size()),
                                              0x1F0, nullptr));
  };
  frame(1);  // builds the targets and programs
  frame(2);
  const long before = kelo::bench::CppAllocations();
  const kelo::PassCounts passes = kelo::FramePassCounts();
  int id = 3;
  for (auto _ : state) frame(id++ % 300 == 0 ? id++ : id);
  state.counters["allocs_per_frame"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  kelo::bench::ReportPassCounts(state, passes, double(kWidth) * kHeight);
  for (int item : items) vkDestroyItem(item);
  frame(1);  // carries the destruction out
}
BENCHMARK(BM_RenderItemsEx2)->ArgName("items")->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

// 0: the copy pass alone; 1: upload, copy pass and read-back of the same bytes.
void BM_RenderBaselineCopy(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("no GL context");
    return;
  }
  const bool io = state.range(0) == 1;
  std::vector<uint8_t> in = Frame(), out(in.size());
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
  std::shared_ptr<GLRenderTarget> target =
      g_context.CheckAndCreateRTT("bench_copy_out", kWidth, kHeight, 2, 0, false, GL_RGBA8);
  GLTechnique copy;
  copy.SetFragmentShader("void main(){gl_FragColor = texture2D(tex, st);}");
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const kelo::PassCounts passes = kelo::FramePassCounts();
  for (auto _ : state) {
    if (io) {
      glBindTexture(GL_TEXTURE_2D, tex);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
    }
    target->bind();
    glViewport(0, 0, kWidth, kHeight);
    copy.SetTexture2D("tex", tex);
    copy.DrawScreenQuad(true);
    if (io)
      glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    else
      glFinish();
    benchmark::DoNotOptimize(out.data());
  }
  kelo::bench::ReportPassCounts(state, passes, double(kWidth) * kHeight);
  target.reset();
  g_context.m_rtts.erase("bench_copy_out");
  glDeleteTextures(1, &tex);
}
BENCHMARK(BM_RenderBaselineCopy)->ArgName("with_io")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
