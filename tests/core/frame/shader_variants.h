// The cases of the shader trial's draw states, for each way the driver's shader cache may be (on,
// off, full): each test binary that includes this sets the cache up before any context is made.
//
// Every build the host's driver makes of an item's program is one the trial process made first
// under the item's budget: the driver builds a program anew for each draw state it was not drawn
// in (a blend function, a colour mask, a framebuffer's format, a texture's sampling, whether an
// attribute comes from a buffer), so each draw in a state the trial has not drawn the program in is
// drawn there first, within what is left of the budget with as much again for the host's own build
// (which the cache may not spare it). Every frame with such draws ends within the item's budget
// and a second, whatever the script draws and in whatever state; each GL call is charged as it
// ends, so a slow draw is the last one.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;

// A number of the moment in every text, so the driver's shader cache never has it already.
inline uint64_t NextVariantSeed() {
  static uint64_t seed = uint64_t(Clock::now().time_since_epoch().count() % 1000000);
  return ++seed;
}

inline std::string Repeated(const std::string& statement, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += statement;
  return out;
}

// `statements` products of a double vector by a uniform double matrix: each build of a stage of
// them costs the driver about a millisecond for each, here, at a link and again at each state.
inline std::string DoubleProducts(int statements) {
  return "dvec4 v = dvec4(" + std::to_string(NextVariantSeed()) + ".0 * st.x, st.y, 0.0, 1.0); " +
         Repeated("v = v * m + 1.0; ", statements);
}

inline std::string HeavyFragment(int statements) {
  return "#version 400\nuniform dmat4 m; in vec2 st; out vec4 o;\nvoid main(){ " + DoubleProducts(statements) +
         "o = vec4(v); }\n";
}

// The same over an attribute q, in the vertex stage.
inline std::string HeavyVertex(int statements) {
  return "#version 400\nin vec2 p; in vec4 q; uniform dmat4 m; out vec2 st;\nvoid main(){ st = p + q.xy; " +
         DoubleProducts(statements) + "st += vec2(v.xy); gl_Position = vec4(p, 0.0, 1.0); }\n";
}

inline constexpr char kPlainVertex[] =
    "#version 400\nin vec2 p; in vec4 q; out vec2 st;\nvoid main(){ st = p + q.xy; gl_Position = vec4(p, 0.0, 1.0); }\n";
inline constexpr char kPlainFragment[] = "#version 400\nin vec2 st; out vec4 o;\nvoid main(){ o = vec4(st, 0.0, 1.0); }\n";

// A RenderScreenQuad text whose every build is costly: the most reads of its input the shader
// check lets through, each filtered as the input is sampled.
inline std::string HeavyScreenQuad() {
  std::string reads;
  for (int i = 0; i < 36; ++i) reads += "c += texture2D(tex_in, st * " + std::to_string(i + 1) + ".0); ";
  return "vec4 shader_main(){ vec4 c = vec4(" + std::to_string(NextVariantSeed() % 7) + ".0); " + reads +
         "return c / 37.0; }";
}

// What an item's frame callback does with its program: ITEM holds the program (built from VS and FS
// in its first frame, with p at 0 and q at 1) and a buffer of a quad, bound on `use()`.
inline constexpr char kProgramItem[] = R"JS(
var ITEM = { frames: 0, drawn: 0,
  use: function () {
    if (!this.prog) {
      var prog = gl.createProgram();
      [[gl.VERTEX_SHADER, VS], [gl.FRAGMENT_SHADER, FS]].forEach(function (s) {
        var shader = gl.createShader(s[0]); gl.shaderSource(shader, s[1]); gl.compileShader(shader);
        gl.attachShader(prog, shader); });
      gl.bindAttribLocation(prog, 0, 'p');
      gl.bindAttribLocation(prog, 1, 'q');
      gl.linkProgram(prog);
      this.prog = prog;
      this.buf = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, this.buf);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    }
    gl.useProgram(this.prog);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.buf);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  },
  draw: function () { gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4); this.drawn++; } };
var FACTORS = [gl.ZERO, gl.ONE, gl.SRC_COLOR, gl.ONE_MINUS_SRC_COLOR, gl.DST_COLOR, gl.ONE_MINUS_DST_COLOR,
               gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.DST_ALPHA, gl.ONE_MINUS_DST_ALPHA, gl.CONSTANT_COLOR,
               gl.ONE_MINUS_CONSTANT_COLOR, gl.CONSTANT_ALPHA, gl.ONE_MINUS_CONSTANT_ALPHA, gl.SRC_ALPHA_SATURATE];
// The 30 blend functions: each factor as the source's, then as the destination's.
function blendFunction(i) { if (i < 15) gl.blendFunc(FACTORS[i], gl.ZERO); else gl.blendFunc(gl.ONE, FACTORS[i - 15]); }
// Each of the 16 colour masks, and in each every blend function, blending: 480 builds of a program
// for a driver that makes each untried, each drawn by `draw()`.
function inEveryBlendState(draw) {
  gl.enable(gl.BLEND);
  for (var m = 0; m < 16; m++) {
    gl.colorMask(!!(m & 1), !!(m & 2), !!(m & 4), !!(m & 8));
    for (var i = 0; i < 30; i++) { blendFunction(i); draw(); }
  }
  gl.colorMask(true, true, true, true);
  gl.disable(gl.BLEND);
}
)JS";

inline std::string ProgramScript(const std::string& vertex, const std::string& fragment, const std::string& frame) {
  return "var VS = " + ScriptString(vertex) + ", FS = " + ScriptString(fragment) + ";\n" + kProgramItem +
         "({ RenderNonFace: function () { var first = ITEM.frames++ == 0;\n" + frame +
         "\n }, GetParam: function (n) { return String(ITEM[n]); } })";
}

class ShaderVariants : public IsolationTest {
 protected:
  // `frames` frames of `item` under `budget`: each one ends within the budget and a second.
  void EachFrameWithinTheBudget(int item, std::chrono::milliseconds budget, int frames) {
    ASSERT_GT(item, 0);
    const ScopedScriptBudget scoped(budget);
    for (int i = 0; i < frames; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_TRUE(EndedWithin(TimeOf([&] { RenderRgba(input_, kW, kH, {item}); }), PromisedBound(budget)));
    }
  }
};

// Built in the first frame, then drawn in each blend state in each frame: a build of about a tenth
// of a second for each, so a driver left to build them all holds a frame for forty seconds here,
// twenty times the bound.
TEST_P(ShaderVariants, EveryBlendFunctionInEveryColourMaskEndsEachFrameWithinTheBudget) {
  const int item = CreateItem({{"script.js", ProgramScript(kPlainVertex, HeavyFragment(250), R"JS(
    ITEM.use();
    if (first) { ITEM.draw(); return; }
    inEveryBlendState(function () { ITEM.draw(); });)JS")}});
  EachFrameWithinTheBudget(item, std::chrono::milliseconds(1000), 4);
  vkDestroyItem(item);
}

TEST_P(ShaderVariants, EveryBlendFunctionInEveryColourMaskOfRenderScreenQuadEndsEachFrameWithinTheBudget) {
  const int item = CreateItem({{"script.js", "var VS = '', FS = '', TEXT = " + ScriptString(HeavyScreenQuad()) + ";\n" +
                                                 kProgramItem + R"JS(
({ RenderNonFace: function () {
  inEveryBlendState(function () { Vantelisk.RenderScreenQuad(TEXT, {tex_in: Vantelisk.m_texid_raw_input}, {}); });
} }))JS"}});
  EachFrameWithinTheBudget(item, std::chrono::milliseconds(1000), 4);
  vkDestroyItem(item);
}

TEST_P(ShaderVariants, AHeavyVertexStageFedFromABufferEndsEachFrameWithinTheBudget) {
  // Its link's trial draws q as a constant; every draw of the item's reads it from a buffer, in 160
  // formats: a driver left to build each untried holds a frame for a minute and more here, twenty
  // times the bound.
  const int item = CreateItem({{"script.js", ProgramScript(HeavyVertex(1000), kPlainFragment, R"JS(
    ITEM.use();
    if (!ITEM.q) {
      ITEM.q = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, ITEM.q);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(64), gl.STATIC_DRAW);
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, ITEM.q);
    gl.enableVertexAttribArray(1);
    [gl.FLOAT, gl.BYTE, gl.UNSIGNED_BYTE, gl.SHORT, gl.UNSIGNED_SHORT].forEach(function (type) {
      for (var size = 1; size <= 4; size++)
        [false, true].forEach(function (normalized) {
          [0, 8, 16, 32].forEach(function (stride) {
            gl.vertexAttribPointer(1, size, type, normalized, stride, 0);
            ITEM.draw();
          });
        });
    });
    gl.disableVertexAttribArray(1);)JS")}});
  EachFrameWithinTheBudget(item, kDefaultScriptTimeBudget, 2);
  vkDestroyItem(item);
}

TEST_P(ShaderVariants, DrawsThatAreSlowOnlyToDrawEndTheFrameOnceTheBudgetIsSpent) {
  // A program of one build, its every draw into a target of its own waited for: the frame's draws
  // end with its budget, not a quarter of a million script steps later. Its first four frames draw
  // once: the first builds it, untimed; the next three are the work a timed frame's first draw
  // is, measured here now.
  const std::string fragment = "#version 400\nin vec2 st; out vec4 o;\nvoid main(){ float y = st.x; " +
                               Repeated("y = sin(y * 1.1) + cos(y); ", 40) + "o = vec4(y); }\n";
  const int item = CreateItem({{"script.js", ProgramScript(kPlainVertex, fragment, R"JS(
    if (first) {
      ITEM.target = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, ITEM.target);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 512, 512, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      ITEM.fbo = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, ITEM.fbo);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, ITEM.target, 0);
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, ITEM.fbo);
    gl.viewport(0, 0, 512, 512);
    ITEM.use();
    if (ITEM.frames <= 4) { ITEM.draw(); gl.finish(); return; }
    for (;;) { ITEM.draw(); gl.finish(); })JS")}});
  ASSERT_GT(item, 0);
  std::chrono::nanoseconds frame{0};
  {
    const ScopedScriptBudget untimed(kRoomyBudget);
    RenderRgba(input_, kW, kH, {item});
    frame = SlowestOfThree([&] { RenderRgba(input_, kW, kH, {item}); });
  }
  ASSERT_EQ(ItemText(item, "drawn"), "4");
  // The short budget, or room for a first draw where that is more.
  const std::chrono::milliseconds budget = BudgetBeside(frame, std::chrono::milliseconds(300));
  EachFrameWithinTheBudget(item, budget, 3);
  EXPECT_GT(std::stoi(ItemText(item, "drawn")), 4) << "under a budget of " << budget.count() << " ms";
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(ShaderVariants);

}  // namespace
}  // namespace kelo::test
