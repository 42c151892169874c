// A script's gl.uniform4fv + gl.drawArrays pair against the same two GL calls made from C++,
// with the C++ heap allocations each pair makes.
#include <benchmark/benchmark.h>

#include "bench_gl.h"


#include <string>

#include "support/alloc_counter.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_loader.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"

namespace {

// One script call runs this many pairs, so the cost of entering the script from C++ is spread over
// 100 of them. Both benchmarks use the same batch, which keeps their items per second comparable.
constexpr int kPairsPerIteration = 100;


// A 1x1 target, a program with a vec4 uniform and a two-triangle buffer, set up by script.
constexpr const char* kSetup = R"(
  (function () {
    var tex = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, tex);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    var fbo = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
    gl.viewport(0, 0, 1, 1);
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, '#version 120\nattribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }');
    gl.compileShader(vs);
    var fs = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(fs, '#version 120\nuniform vec4 c; void main() { gl_FragColor = c; }');
    gl.compileShader(fs);
    var prog = gl.createProgram();
    gl.attachShader(prog, vs);
    gl.attachShader(prog, fs);
    gl.bindAttribLocation(prog, 0, 'p');
    gl.linkProgram(prog);
    gl.useProgram(prog);
    var buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    benchLocation = gl.getUniformLocation(prog, 'c');
    benchColour = new Float32Array([1, 0.5, 0.25, 1]);
    benchPairs = function (n) {
      for (var i = 0; i < n; ++i) {
        gl.uniform4fv(benchLocation, benchColour);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      }
    };
    return benchLocation;
  })()
)";

// Both benchmarks start here and so draw with the same GL state. `location` is written only when
// true is returned; on false the state already carries the error and the caller must return
// without looping.
bool SetUpScene(benchmark::State& state, int* location) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return false;
  }
  // The static initialiser runs on the first call that has a context, and later calls reuse its
  // result. The script leaves its framebuffer, program and vertex buffer bound, and both timed
  // loops rely on that. A negative location is remembered too, so each later call then skips as
  // well.
  static int loc = [] {
    vkSetup(nullptr, 0, nullptr);  // the script modules, once per process
    return static_cast<int>(dukglue_peval<DukValue>(g_context.m_jscontext.get(), kSetup).as_double());
  }();
  if (loc < 0) {
    state.SkipWithError("program did not link");
    return false;
  }
  *location = loc;
  return true;
}

void BM_ScriptUniform4fvDrawArrays(benchmark::State& state) {
  int location = 0;
  if (!SetUpScene(state, &location)) return;
  // The setup script assigns benchPairs without `var`, which makes it a property of the global
  // object, so that object is the one to call it on.
  DukValue global = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "this");
  // Runs one pair before the count is taken, so that allocations made only on a first call stay
  // out of allocs_per_pair.
  dukglue_pcall_method<DukValue>(g_context.m_jscontext.get(), global, "benchPairs", 1);  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) dukglue_pcall_method<DukValue>(g_context.m_jscontext.get(), global, "benchPairs", kPairsPerIteration);
  // Waits for the queued GL commands after the loop has ended, so the wait is not part of the
  // measured time.
  glFinish();
  // With 50 iterations this is 50 * 100 = 5000 pairs, so 10000 allocations would be reported as 2
  // per pair.
  const double pairs = static_cast<double>(state.iterations()) * kPairsPerIteration;
  state.counters["allocs_per_pair"] =
      benchmark::Counter(static_cast<double>(kelo::bench::CppAllocations() - before) / pairs);
  state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}
BENCHMARK(BM_ScriptUniform4fvDrawArrays);

// Baseline: the same pair of GL calls from C++ on the same state.
void BM_RawUniform4fvDrawArrays(benchmark::State& state) {
  int location = 0;
  if (!SetUpScene(state, &location)) return;
  // The same four values as benchColour in the setup script, so both benchmarks upload equal data.
  const float colour[4] = {1.f, 0.5f, 0.25f, 1.f};
  // Taken after SetUpScene, which may have built the whole scene, so that only the loop's
  // allocations are counted.
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    for (int i = 0; i < kPairsPerIteration; ++i) {
      glUniform4fv(location, 1, colour);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
  }
  glFinish();
  const double pairs = static_cast<double>(state.iterations()) * kPairsPerIteration;
  state.counters["allocs_per_pair"] =
      benchmark::Counter(static_cast<double>(kelo::bench::CppAllocations() - before) / pairs);
  // An item is one uniform and draw pair, as in the script benchmark, not one iteration.
  state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}
BENCHMARK(BM_RawUniform4fvDrawArrays);

}  // namespace
