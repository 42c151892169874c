// An avatar screen pass copying a 1280x720 texture into a render target through PostProcessing
// against the same copy with raw GL calls (same program, quad and target, the uniform location
// looked up once), each finished on the GL side; plus heap allocations per warm pass (should be 0).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_shader.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "support/alloc_counter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

const char* const kVertex =
    "attribute vec2 position;\nvarying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kFragment =
    "uniform sampler2D tex_src;\nvarying vec2 uv;\nvoid main() { gl_FragColor = texture2D(tex_src, uv); }\n";

// A warm copy pass: program built, quad made, target at its size.
struct CopyPass {
  CopyPass() : target(std::make_shared<Controller::RenderTarget>()), source(kelo::bench::FrameTexture(kWidth, kHeight)) {
    target->create(kWidth, kHeight);
    passes.CreateShader("copy", kVertex, kFragment);
    uniforms["tex_src"] = {static_cast<float>(source)};
    passes.PostProcessing("copy", target, uniforms, false);
    glFinish();
  }
  ~CopyPass() {
    passes.Destroy();
    target->release();
    glDeleteTextures(1, &source);
  }
  Controller::PostProcessor passes;
  std::shared_ptr<Controller::RenderTarget> target;
  Controller::PostProcessor::Uniforms uniforms;
  GLuint source;
};

double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

void BM_AvatarPostProcessingCopy_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  CopyPass pass;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    pass.passes.PostProcessing("copy", pass.target, pass.uniforms, false);
    glFinish();
  }
  state.counters["allocs_per_pass"] = PerIteration(kelo::bench::CppAllocations() - before, state);
}
BENCHMARK(BM_AvatarPostProcessingCopy_1280x720)->Unit(benchmark::kMillisecond);

// Baseline: the same draw with only the GL calls it needs.
void BM_AvatarRawGLCopy_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  CopyPass pass;
  const GLuint program = pass.passes.m_programs.at("copy")->program;
  const GLint location = glGetUniformLocation(program, "tex_src");
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, pass.target->m_fbo);
    glViewport(0, 0, kWidth, kHeight);
    glBindBuffer(GL_ARRAY_BUFFER, pass.passes.m_quad_buffer);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, pass.source);
    glUniform1i(location, 0);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glFinish();
  }
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_AvatarRawGLCopy_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
