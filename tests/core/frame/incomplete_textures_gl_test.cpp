// A texture the driver would sample as incomplete is sampled as the library's transparent black, in
// every configuration of levels and faces: judged as the driver judges it, since a texture the
// library took for complete and the driver did not would read the driver's own stand-in, opaque
// black, and one it took for incomplete and the driver did not would read black where its pixels
// are. Each texture is drawn by an item's program of each kind of sampler into a target of its
// own and read back; the line that says so is said once for each sampler of a program.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Each case's texture, made by `make` (JS, bound where its kind of sampler reads), and whether
// its pixels are what the draw reads.
struct Case {
  const char* name;
  const char* kind;  // the program's sampler: '2d', 'cube', 'integer' or 'shadow'
  const char* make;
  bool complete;
};

// Levels of 4x4, 2x2 and 1x1 (each of the colour PX) made by L(n, side), a cube's faces by F(face,
// n, side); the minification filters N (nearest), M (nearest of the nearest level).
const Case kCases[] = {
    {"one level", "2d", "L(0, 4); filter(N);", true},
    {"one level, linearly", "2d", "L(0, 4); gl.texParameteri(T2, gl.TEXTURE_MIN_FILTER, gl.LINEAR);", true},
    {"one level, mipmapped", "2d", "L(0, 4); filter(M);", false},
    {"every level", "2d", "L(0, 4); L(1, 2); L(2, 1); filter(M);", true},
    {"generated levels", "2d", "L(0, 4); gl.generateMipmap(T2); filter(M);", true},
    {"level 1 of the wrong size", "2d", "L(0, 4); L(1, 4); L(2, 1); filter(M);", false},
    {"level 1 of another format", "2d", "L(0, 4); RGB(1, 2); L(2, 1); filter(M);", false},
    {"no level 2", "2d", "L(0, 4); L(1, 2); filter(M);", false},
    {"no level 2 past the maximum", "2d", "L(0, 4); L(1, 2); filter(M); gl.texParameteri(T2, 0x813D, 1);", true},
    {"from level 1", "2d", "L(1, 2); L(2, 1); filter(M); gl.texParameteri(T2, 0x813C, 1);", true},
    {"from a level of no image", "2d", "L(0, 4); filter(N); gl.texParameteri(T2, 0x813C, 1);", false},
    {"its base above its maximum, mipmapped", "2d",
     "L(0, 4); L(1, 2); L(2, 1); filter(M); gl.texParameteri(T2, 0x813C, 2); gl.texParameteri(T2, 0x813D, 1);", false},
    {"its base above its maximum, not mipmapped", "2d",
     "L(0, 4); L(1, 2); L(2, 1); filter(N); gl.texParameteri(T2, 0x813C, 2); gl.texParameteri(T2, 0x813D, 1);", true},
    {"three by five", "2d", "S(0, 3, 5); filter(N);", true},
    {"three by five's levels", "2d", "S(0, 3, 5); S(1, 1, 2); S(2, 1, 1); filter(M);", true},
    {"no image", "2d", "filter(N);", false},
    {"six faces", "cube", "for (var f = 0; f < 6; f++) F(f, 0, 4); filter(N);", true},
    {"six faces' levels", "cube", "for (var f = 0; f < 6; f++) { F(f, 0, 4); F(f, 1, 2); F(f, 2, 1); } filter(M);", true},
    {"+X alone", "cube", "F(0, 0, 4); filter(N);", false},
    {"a smaller face", "cube", "for (var f = 0; f < 5; f++) F(f, 0, 4); F(5, 0, 2); filter(N);", false},
    {"a face of another format", "cube", "for (var f = 0; f < 5; f++) F(f, 0, 4); FRGB(5, 0, 4); filter(N);", false},
    {"a face without level 1", "cube",
     "for (var f = 0; f < 6; f++) { F(f, 0, 4); if (f != 3) F(f, 1, 2); F(f, 2, 1); } filter(M);", false},
    {"integers, nearest", "integer", "I(0, 4); gl.texParameteri(T2, gl.TEXTURE_MAG_FILTER, N); filter(N);", true},
    {"integers, linearly", "integer", "I(0, 4); gl.texParameteri(T2, gl.TEXTURE_MAG_FILTER, gl.LINEAR); filter(N);", false},
    {"depth compared", "shadow", "D(0, 4); filter(N);", true},
    {"depth compared, mipmapped", "shadow", "D(0, 4); filter(M);", false},
};

// Each case drawn once a frame: a texture of its own of the case's kind on unit 0, sampled by the
// program of that kind, into a 1x1 eight-bit target; the texel read back, as "r,g,b,a".
std::string CasesScript() {
  std::string cases = "var CASES = [\n";
  for (const Case& c : kCases)
    cases += std::string("  {name: ") + ScriptString(c.name) + ", kind: '" + c.kind + "', make: function () { " + c.make +
             " }},\n";
  cases += "];\n";
  return cases + R"JS(
var PX = [200, 100, 50, 128], T2 = gl.TEXTURE_2D, N = gl.NEAREST, M = 0x2700, TARGET = null, PROGRAMS = {};
function pixels(n, value) { var a = new Uint8Array(n * 4 + 64); for (var i = 0; i < n; i++) a.set(value, i * 4); return a; }
function L(n, side) { gl.texImage2D(T2, n, gl.RGBA, side, side, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels(side * side, PX)); }
function S(n, w, h) { gl.texImage2D(T2, n, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels(w * h, PX)); }
function RGB(n, side) { gl.texImage2D(T2, n, gl.RGB, side, side, 0, gl.RGB, gl.UNSIGNED_BYTE, pixels(side * side, PX)); }
function I(n, side) {
  gl.texImage2D(T2, n, 0x8D7C, side, side, 0, 0x8D99, gl.UNSIGNED_BYTE, pixels(side * side, [10, 20, 30, 40]));
}
function D(n, side) {
  gl.texImage2D(T2, n, 0x81A6, side, side, 0, 0x1902, 0x1405, null);
  gl.texParameteri(T2, 0x884C, 0x884E);
  gl.texParameteri(T2, 0x884D, gl.ALWAYS);
}
function F(face, n, side) {
  gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + face, n, gl.RGBA, side, side, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                pixels(side * side, PX));
}
function FRGB(face, n, side) {
  gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + face, n, gl.RGB, side, side, 0, gl.RGB, gl.UNSIGNED_BYTE,
                pixels(side * side, PX));
}
var TARGET_OF = {'2d': gl.TEXTURE_2D, integer: gl.TEXTURE_2D, shadow: gl.TEXTURE_2D, cube: gl.TEXTURE_CUBE_MAP};
var CURRENT = null;
function filter(min) { gl.texParameteri(TARGET_OF[CURRENT.kind], gl.TEXTURE_MIN_FILTER, min); }
var READS = {'2d': 'uniform sampler2D s; vec4 sampled() { return texture(s, vec2(0.5)); }',
             cube: 'uniform samplerCube s; vec4 sampled() { return texture(s, vec3(1.0, 0.1, 0.1)); }',
             integer: 'uniform usampler2D s; vec4 sampled() { return vec4(texture(s, vec2(0.5))) / 255.0; }',
             shadow: 'uniform sampler2DShadow s; vec4 sampled() { return vec4(texture(s, vec3(0.5, 0.5, 0.5))); }'};
function program(kind) {
  if (PROGRAMS[kind]) return PROGRAMS[kind];
  var p = gl.createProgram();
  [[gl.VERTEX_SHADER, '#version 330\nin vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }\n'],
   [gl.FRAGMENT_SHADER, '#version 330\n' + READS[kind] + '\nout vec4 o; void main() { o = sampled(); }\n']]
    .forEach(function (s) { var sh = gl.createShader(s[0]); gl.shaderSource(sh, s[1]); gl.compileShader(sh); gl.attachShader(p, sh); });
  gl.bindAttribLocation(p, 0, 'p');
  gl.linkProgram(p);
  return PROGRAMS[kind] = p;
}
function target() {
  if (TARGET) return TARGET;
  var t = gl.createTexture(); gl.bindTexture(T2, t);
  gl.texImage2D(T2, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  TARGET = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, TARGET);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, T2, t, 0);
  return TARGET;
}
var QUAD = null;
({ r: {}, RenderNonFace: function () {
  var frame = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  if (!QUAD) { QUAD = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, QUAD);
               gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW); }
  var self = this;
  CASES.forEach(function (c) {
    CURRENT = c;
    gl.bindFramebuffer(gl.FRAMEBUFFER, target());
    gl.viewport(0, 0, 1, 1);
    gl.useProgram(program(c.kind));
    gl.uniform1i(gl.getUniformLocation(PROGRAMS[c.kind], 's'), 0);
    gl.activeTexture(gl.TEXTURE0);
    var t = gl.createTexture(); gl.bindTexture(TARGET_OF[c.kind], t);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    c.make();
    gl.bindBuffer(gl.ARRAY_BUFFER, QUAD);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    var out = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
    self.r[c.name] = Array.prototype.join.call(out, ',');
    gl.bindTexture(TARGET_OF[c.kind], null);
    gl.deleteTexture(t);
  });
  gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
}, GetParam: function (n) { return this.r[n] || ''; } })
)JS";
}

// What each kind of sampler reads of the case's texture when it is complete.
std::string PixelsOf(const std::string& kind) {
  if (kind == "integer") return "10,20,30,40";
  if (kind == "shadow") return "255,255,255,255";
  return "200,100,50,128";
}

class IncompleteTextures : public UntimedTest {};

TEST_P(IncompleteTextures, SampleAsTransparentBlackAsTheDriverJudgesThem) {
  LogCapture log(3);
  const int item = CreateItem({{"script.js", CasesScript()}});
  ASSERT_GT(item, 0);
  // Twice: the second frame draws in states drawn before.
  for (int frame = 0; frame < 2; ++frame) {
    RenderRgba(input_, kW, kH, {item});
    for (const Case& c : kCases)
      EXPECT_EQ(ItemText(item, c.name), c.complete ? PixelsOf(c.kind) : "0,0,0,0") << c.name << ", frame " << frame;
  }
  // One line for the sampler of each program that read an incomplete texture, the first time: the
  // 2D and the shadow sampler's first were mipmapped with one level.
  EXPECT_EQ(log.Count("reads as transparent black"), 4u) << log.text();
  const std::pair<const char*, size_t> kWhy[] = {
      {"a draw samples 's' on unit 0, whose texture has no image at a level its filter reads", 2},
      {"whose texture has a cube face missing, not square, or of another size or format than the first", 1},
      {"whose texture is of an integer format, or read for its stencil, and filtered linearly", 1},
  };
  for (const auto& [why, lines] : kWhy) EXPECT_EQ(log.Count(why), lines) << why << "\n" << log.text();
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(IncompleteTextures);

}  // namespace
}  // namespace kelo::test
