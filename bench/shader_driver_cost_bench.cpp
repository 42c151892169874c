// What the driver does with the worst text of each shape the shader check lets through
// (tests/core/gl/shader_texts.h): the time to compile, link and draw its first frame on the
// bench's context, and the peak of resident memory it adds. Each text is made new every iteration
// so the driver has not compiled it before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench/bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"
#include "tests/core/gl/shader_texts.h"

namespace {

// Resident memory (VmRSS) or its peak since the last reset (VmHWM), in bytes.
uint64_t Resident(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string k;
  uint64_t kib = 0;
  while (status >> k) {
    if (k == key) {
      status >> kib;
      break;
    }
    status.ignore(4096, '\n');
  }
  return kib << 10;
}
// Makes the resident memory of now the peak, and gives it.
uint64_t ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return Resident("VmRSS:");
}

GLuint Compiled(GLenum stage, const std::string& text) {
  const GLuint s = glCreateShader(stage);
  const char* t = text.c_str();
  glShaderSource(s, 1, &t, nullptr);
  glCompileShader(s);
  return s;
}

void BM_ShaderDriverCost(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const kelo::test::CostShape& shape = kelo::test::kCostShapes[state.range(0)];
  state.SetLabel(shape.name);
  uint32_t worst = 0;
  if (!kelo::test::WorstAccepted(shape, worst)) {
    state.SkipWithError("refused whatever its n");
    return;
  }
  const kelo::test::CostText text = shape.make(worst);
  kelo::bench::BindTinyTarget();
  // A texture bound, as an item's frame has: the driver compiles each read's filtering for it.
  const GLuint texture = kelo::bench::FrameTexture(64, 64);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string fragment = text.Fragment(++seed);
    const uint64_t before = ResetPeak();
    state.ResumeTiming();
    const GLuint vs = Compiled(GL_VERTEX_SHADER,
                               "attribute vec2 p; varying vec2 st; void main(){ st = p; gl_Position = vec4(p, 0.0, 1.0); }");
    const GLuint fs = Compiled(GL_FRAGMENT_SHADER, fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    state.PauseTiming();
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    const uint64_t high = Resident("VmHWM:");
    peak = std::max(peak, double(high > before ? high - before : 0) / double(1 << 20));
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    state.ResumeTiming();
    if (!linked) {
      state.SkipWithError("not linked");
      break;
    }
  }
  glDeleteBuffers(1, &buffer);
  glDeleteTextures(1, &texture);
  glDeleteVertexArrays(1, &vao);
  state.counters["n"] = worst;
  state.counters["bytes"] = double(text.Fragment().size());
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ShaderDriverCost)
    ->DenseRange(0, int(std::size(kelo::test::kCostShapes)) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
