// A warm technique draw with 8 uniforms against the same draw issued with raw GL calls, with
// the heap allocations each warm draw makes; and the cost of a log statement whose module is off.
#include <benchmark/benchmark.h>

#include "bench_gl.h"


#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "support/alloc_counter.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_technique.h"
#include "utils/log.h"

namespace {

// Times technique draws, the equivalent raw GL draw and two filtered log statements. TechniqueDraw
// and the raw benchmark both set up a GLTechniqueBase and draw before counting allocations, so the
// loops see warm draws. The draw benchmarks first call MakeContext, whose static result makes the
// context and binds the tiny target once; a failure is remembered too, and each of them then
// skips. The log benchmarks need no context.
bool MakeContext() {
  static bool made = kelo::bench::EnsureGLContext() && (kelo::bench::BindTinyTarget(), true);
  return made;
}

const char* kNames[8] = {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7"};

// Both forms add the same eight uniforms and differ in the marker line and the output variable.
// Neither declares u0 to u7, so the technique has to supply the declarations.
std::string FragmentSum(bool gl3) {
  std::string sum = "u0 + u1 + u2 + u3 + u4 + u5 + u6 + u7";
  return gl3 ? "//opengles 3.0\nout vec4 o;\nvoid main(){ o = vec4(" + sum + "); }"
             : "void main(){ gl_FragColor = vec4(" + sum + "); }";
}

void TechniqueDraw(benchmark::State& state, bool gl3) {
  if (!MakeContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  GLTechniqueBase t;
  t.SetVertexShader(gl3 ? "//opengles 3.0\nvoid main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }"
                        : "void main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }");
  t.SetFragmentShader(FragmentSum(gl3));
  // Gives u0 to u7 the values 0.00 to 0.07, which sum to 0.28.
  for (int i = 0; i < 8; ++i) t.SetFloat(kNames[i], 0.01f * i);
  if (!t.DrawScreenQuad(false)) {
    state.SkipWithError("technique did not draw");
    return;
  }
  t.DrawScreenQuad(false);  // warm: every per-draw item exists now
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(t.DrawScreenQuad(false));
  // Waits for the queued draws outside the timed loop, so they don't run on into the next
  // benchmark.
  glFinish();
  state.counters["allocs_per_draw"] =
      benchmark::Counter(static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
}

void BM_TechniqueDraw8UniformsPlain(benchmark::State& state) { TechniqueDraw(state, false); }
void BM_TechniqueDraw8UniformsStd140(benchmark::State& state) { TechniqueDraw(state, true); }

// The same quad with the same program state, issued by hand.
void BM_RawGLDraw8Uniforms(benchmark::State& state) {
  if (!MakeContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  GLTechniqueBase t;  // only to build the identical program
  t.SetVertexShader("void main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }");
  t.SetFragmentShader(FragmentSum(false));
  for (int i = 0; i < 8; ++i) t.SetFloat(kNames[i], 0.01f * i);
  t.DrawScreenQuad(false);
  // Read after the draw above, which needs both the program and the quad's buffer.
  const GLuint program = t.program, vbo = GLTechniqueBase::g_screen_quad_vbo;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    // No uniform is set in this loop: uniform values belong to the program object and survive
    // glUseProgram(0).
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    // The null pointer means offset 0 in the bound buffer, so glBindBuffer has to come first.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glActiveTexture(GL_TEXTURE0);
    // Takes an error recorded earlier, so that the check after the draw can report on the draw.
    glGetError();
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    benchmark::DoNotOptimize(glGetError());
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  glFinish();
  state.counters["allocs_per_draw"] =
      benchmark::Counter(static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_TechniqueDraw8UniformsPlain);
BENCHMARK(BM_TechniqueDraw8UniformsStd140);
BENCHMARK(BM_RawGLDraw8Uniforms);

void BM_LogStatementModuleOff(benchmark::State& state) {
  const uint64_t saved = kelo::Log::m_log_modules;
  // Sets every bit except those of LOG_MODULE_PIPE; the mask is shared by the process, hence the
  // restore after the loop.
  kelo::Log::m_log_modules = ~static_cast<uint64_t>(LOG_MODULE_PIPE);
  int value = 7;
  for (auto _ : state) {
    KLOGE(LOG_MODULE_PIPE, "module off {}", value);
    benchmark::DoNotOptimize(value);
  }
  kelo::Log::m_log_modules = saved;
}
BENCHMARK(BM_LogStatementModuleOff);

// Sets neither level nor modules, so the result depends on the log settings in force when it runs.
void BM_LogStatementLevelOff(benchmark::State& state) {
  int value = 7;
  for (auto _ : state) {
    KLOGD(LOG_MODULE_PIPE, "below the level {}", value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_LogStatementLevelOff);

}  // namespace
