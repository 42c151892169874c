// A frame of an item that draws with gl: vkRenderItemsEx2 at 64x64 (so the rasteriser's share stays
// small), the item's RenderNonFace binding its own program, buffer and texture and drawing 100
// quads into the frame target, each after a uniform and a texture binding. What the gl object
// checks of the names and targets each call reaches is inside the timing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "support/alloc_counter.h"
#include "support/zip_writer.h"

namespace {

constexpr int kSide = 64;

constexpr const char kDrawingItem[] = R"JS(
var prog = gl.createProgram();
[[gl.VERTEX_SHADER, 'attribute vec2 p; varying vec2 st;' +
                    'void main() { st = p * 0.5 + 0.5; gl_Position = vec4(p * 0.5, 0.0, 1.0); }'],
 [gl.FRAGMENT_SHADER, 'uniform vec4 c; uniform sampler2D t; varying vec2 st;' +
                      'void main() { gl_FragColor = c * texture2D(t, st); }']].forEach(function (s) {
  var shader = gl.createShader(s[0]);
  gl.shaderSource(shader, '#version 120\n' + s[1]);
  gl.compileShader(shader);
  gl.attachShader(prog, shader);
});
gl.bindAttribLocation(prog, 0, 'p');
gl.linkProgram(prog);
var buf = gl.createBuffer();
gl.bindBuffer(gl.ARRAY_BUFFER, buf);
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
gl.bindBuffer(gl.ARRAY_BUFFER, 0);
var tex = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, tex);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
var white = new Uint8Array(16);
for (var i = 0; i < 16; i++) white[i] = 255;
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, white);
gl.bindTexture(gl.TEXTURE_2D, null);
var colour = gl.getUniformLocation(prog, 'c'), sampler = gl.getUniformLocation(prog, 't');
var value = new Float32Array([1, 0.5, 0.25, 1]);
({ RenderNonFace: function () {
  gl.useProgram(prog);
  gl.uniform1i(sampler, 0);
  gl.bindBuffer(gl.ARRAY_BUFFER, buf);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  for (var i = 0; i < 100; i++) {
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, tex);
    gl.uniform4fv(colour, value);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }
  gl.disableVertexAttribArray(0);
  gl.bindBuffer(gl.ARRAY_BUFFER, 0);
  gl.bindTexture(gl.TEXTURE_2D, null);
  gl.useProgram(null);
} }))JS";

void BM_GLDrawingItemFrame(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  kelo::test::ZipWriter zip;
  zip.Add("script.js", kDrawingItem);
  std::vector<unsigned char> package = zip.Finish();
  int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (item <= 0) {
    state.SkipWithError("item not created");
    return;
  }
  std::vector<uint8_t> in(size_t(kSide) * kSide * 4, 128), out(in.size());
  auto frame = [&](int id) {
    return vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kSide, kSide, id,
                            &item, 1, 0x1F0, nullptr);
  };
  frame(1);  // builds the targets and programs
  frame(2);
  // The quads leave the item's colour in the middle of the frame.
  const size_t middle = (size_t(kSide / 2) * kSide + kSide / 2) * 4;
  if (out[middle] != 255 || out[middle + 1] < 120 || out[middle + 1] > 135) {
    state.SkipWithError("the item's quads were not drawn");
    return;
  }
  const long before = kelo::bench::CppAllocations();
  int id = 3;
  for (auto _ : state) benchmark::DoNotOptimize(frame(id++));
  state.counters["allocs_per_frame"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  vkDestroyItem(item);
  frame(1);  // carries the destruction out
}
BENCHMARK(BM_GLDrawingItemFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
