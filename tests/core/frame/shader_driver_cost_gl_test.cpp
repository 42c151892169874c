// What the driver is slow over in a short text, bounded by the check: the worst text of each
// shape the check lets through (nested loops, reads and writes at computed indices, loops around
// them, calls of them, chains of costly built-ins, of matrix products and of arithmetic on
// matrices' components, inverses and determinants of texts of a version glslang does not give them
// in, long plain text) compiles, links and draws its first frame within the budget through the
// script's own gl calls and RenderScreenQuad, and the next item's frame is right; each text a
// step past that, and the texts hosts were held up by (20 and 28 loops, 10 and 1,900 writes into
// a mat4[64], 1,750 moves in a float[1024], 300 and 2,500 statements of sines and cosines, 110 in a
// loop of 32, 3,276 plain statements, 200 and 2,000 products of mat4, 200 inverses of mat4 in a
// 1.40 text, 1,600 and 3,000 sums of mat4, a comparison of two uniform float[256] and of float[1024],
// 64 copies of a float[1024]), is refused with one line, quickly, on every route.
// The examples' shaders are far inside every bound.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_text_cost.h"
#include "core/gl/shader_trial_seam.h"
#include "script/script_budget.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/gl/shader_texts.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;

// What the README promises of a call the driver works on: it ends within the budget and a second.
const TimeBound kPromised{kDefaultScriptTimeBudget * kSanitizerTimeFactor, std::chrono::seconds(1) * kSanitizerTimeFactor};
const TimeBound kRefusedWithin{std::chrono::milliseconds(0), std::chrono::milliseconds(50) * kSanitizerTimeFactor};

const CostShape& Shape(std::string_view name) {
  for (const CostShape& s : kCostShapes)
    if (name == s.name) return s;
  ADD_FAILURE() << "no shape " << name;
  return kCostShapes[0];
}

// Texts hosts were held up by, and others past a bound.
struct RefusedRow {
  const char* shape;
  uint32_t n;
};
const RefusedRow kRefusedRows[] = {
    {"nested loops of one", 20},
    {"nested loops of one", 28},
    {"computed writes into mat4[64]", 1},
    {"computed writes into mat4[64]", 10},
    {"computed writes into mat4[64]", 1900},
    {"moves in float[1024]", 1750},
    {"moves in float[1024]", 256},
    {"a write into mat4[64] in loops of two", 4},
    {"a write into mat4[64] in loops of two", 28},
    {"a write into float[256] in loops of two", 28},
    {"a write into float[16] in loops it cannot count", 8},
    {"sines and cosines in a chain", 300},
    {"sines and cosines in a chain", 2500},
    {"sines and cosines in a loop of 32", 110},
    {"plain statements", 3276},
    {"products of mat4 in a chain", 200},
    {"products of mat4 in a chain", 2000},
    {"products of mat4 in a loop of 32", 10},
    {"inverses of mat4 in a #version 140 text", 200},
    {"determinants of mat4 in a #version 120 text", 2000},
    {"sums of mat4 in a chain", 1600},
    {"sums of mat4 in a chain", 3000},
    {"negations and sums of mat4 in a chain", 2400},
    {"a comparison of two uniform float arrays", 255},
    {"a comparison of two uniform float arrays", 1023},
    {"copies of a uniform float[1024]", 64},
    {"ldexps of a vec4 in a #version 150 text with GL_ARB_gpu_shader5", 400},
    {"bit counts of an ivec4 in a #version 330 text with GL_ARB_gpu_shader5", 400},
    {"most significant bits of an ivec4", 400},
    {"gathers of a texture in a #version 330 text with GL_ARB_gpu_shader5", 400},
    {"quotients of an ivec4 in a #version 130 text", 400},
    {"reads of a cube texture at what the last read gave", 1016},
    {"reads of a texture at what the last read gave", 1109},
    {"reads of a texture at what the last read gave", 100},
};

// The script's own shader, linked with a quad's vertex shader and drawn.
const char* const kGlDraw = R"JS(
    var fs = gl.createShader(gl.FRAGMENT_SHADER); gl.shaderSource(fs, TEXT); gl.compileShader(fs);
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, 'attribute vec2 p; varying vec2 st; void main(){ st = p; gl_Position = vec4(p, 0.0, 1.0); }');
    gl.compileShader(vs);
    var prog = gl.createProgram(); gl.attachShader(prog, vs); gl.attachShader(prog, fs); gl.linkProgram(prog);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) return 'not linked: ' + gl.getProgramInfoLog(prog);
    gl.useProgram(prog);
    var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    var at = gl.getAttribLocation(prog, 'p'); gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    return 'drawn';)JS";

struct Route {
  const char* name;
  const char* call;  // what a refusal names
  bool screen_quad;
  const char* body;
};
const Route kRoutes[] = {
    {"gl", "gl.shaderSource", false, kGlDraw},
    {"RenderScreenQuad", "Vantelisk.RenderScreenQuad", true, "return String(Vantelisk.RenderScreenQuad(TEXT, {}, {}));"},
};

class ShaderDriverCost : public IsolationTest {
 protected:
  // One item's frame drawing `text` on `route`: what its call gave, and how long the frame took,
  // with what the trial process's threads waited for a core in it, the build being the trial's.
  std::string DrawThrough(const Route& route, const CostText& text, Interval& took) {
    const uint64_t seed = uint64_t(Clock::now().time_since_epoch().count());
    const std::string script = AttemptingScript(
        "RenderNonFace", "var TEXT = " + ScriptString(route.screen_quad ? text.ScreenQuad(seed) : text.Fragment(seed)) +
                             ";\nattempt('call', function () { " + route.body + " });");
    const int item = CreateItem({{"script.js", script}});
    if (item <= 0) return "no item";
    took = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); }, kelo::testing::ShaderTrialPid);
    const std::string gave = ItemText(item, "call");
    vkDestroyItem(item);
    return gave;
  }

  // The next frame, of another item, is right and within its budget.
  void NextItemIsRight() {
    EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_TRUE(InvertingItemIsRight()); }), kPromised));
  }
};

TEST_P(ShaderDriverCost, TheWorstTextOfEachShapeTheCheckLetsThroughIsDrawnWithinTheBudget) {
  ASSERT_TRUE(InvertingItemIsRight());
  for (const CostShape& shape : kCostShapes) {
    uint32_t worst = 0;
    if (!WorstAccepted(shape, worst)) continue;  // refused whatever its n: its rows are the refused ones
    SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(worst));
    // At the bound: one more is refused.
    EXPECT_TRUE(CostRefused(shape, worst + 1));
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(route.name);
      // Drawn under the default budget where the machine leaves it that much.
      WithRoomLeft(
          kDefaultScriptTimeBudget,
          [&](std::chrono::milliseconds budget, WorkEnded& ended) {
            const ScopedScriptBudget within(budget);
            Interval took{};
            std::string gave = DrawThrough(route, shape.make(worst), took);
            // The screen quad's program wraps the text in the library's own, which the second check
            // measures whole: its worst accepted text is a little shorter, and what it refuses answers 0.
            for (uint32_t n = worst, tries = 0; route.screen_quad && gave == "0" && n > 1 && tries < 16; ++tries) {
              n -= std::max<uint32_t>(1, n / 64);
              gave = DrawThrough(route, shape.make(n), took);
            }
            ended.Expect("the draw", Gave(gave, route.screen_quad ? "1" : "drawn"));
            ended.Expect("its time", EndedWithin(took, kPromised));
          },
          kelo::testing::ShaderTrialPid);
      NextItemIsRight();
    }
  }
}

TEST_P(ShaderDriverCost, TextPastTheBoundsIsRefusedWithOneLineQuicklyOnEveryRoute) {
  ASSERT_TRUE(InvertingItemIsRight());
  std::vector<RefusedRow> rows(std::begin(kRefusedRows), std::end(kRefusedRows));
  for (const CostShape& shape : kCostShapes) {
    // The first n past the worst accepted at which shader_main alone, a few nodes less than the
    // fragment shader, is refused too.
    uint32_t past = 0;
    if (WorstAccepted(shape, past)) ++past;
    while (!CostRefused(shape, past, true)) ++past;
    rows.push_back({shape.name, past});
  }
  for (const RefusedRow& row : rows) {
    const CostShape& shape = Shape(row.shape);
    SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(row.n));
    const CostText text = shape.make(row.n);
    {
      LogCapture log;
      const std::string fragment = text.Fragment(row.n);
      EXPECT_TRUE(EndedWithin(
          TimeOf([&] { EXPECT_FALSE(ShaderTextAllowed("a technique's program", fragment, GL_FRAGMENT_SHADER)); }),
          kRefusedWithin));
      EXPECT_EQ(log.Count("the shader text is refused: "), 1u) << log.text();
    }
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(route.name);
      // Refused by the check, which ends well within the default budget where the machine leaves
      // it that much.
      WithRoomLeft(
          kDefaultScriptTimeBudget,
          [&](std::chrono::milliseconds budget, WorkEnded& ended) {
            const ScopedScriptBudget within(budget);
            Interval took{};
            const std::string gave = DrawThrough(route, text, took);
            const std::string refusal = std::string("error: ") + route.call + ": the shader text is refused: ";
            ended.Expect("the refusal", gave.starts_with(refusal) ? ::testing::AssertionSuccess()
                                                                  : ::testing::AssertionFailure() << "gave " << gave);
            ended.Expect("its time", EndedWithin(took, kPromised));
          },
          kelo::testing::ShaderTrialPid);
      NextItemIsRight();
    }
  }
}

// The shaders the examples ship and the beauty and avatar shaders hosts give the library, against
// each bound: a quarter of it at most.
TEST_P(ShaderDriverCost, TheExamplesShadersAreFarInsideTheBounds) {
  size_t texts = 0;
  std::vector<ShaderFile> files = ShaderFilesIn(KELO_EXAMPLES_SOURCE "/items");
  for (const char* folder : {KELO_FIXTURES_DIR "/beauty", KELO_FIXTURES_DIR "/avatar_host"})
    for (ShaderFile& file : ShaderFilesIn(folder)) files.push_back(std::move(file));
  for (const ShaderFile& file : files) {
    const ShaderTextMeasure m = MeasureShaderText(file.text, file.stage);
    SCOPED_TRACE(file.path);
    EXPECT_EQ(m.refusal, "");
    EXPECT_LE(m.loops * 4, kMaxShaderLoopNesting);
    EXPECT_LE(m.indexed_variable * 4, kMaxShaderIndexedVariable);
    EXPECT_LE(m.indexed * 4, kMaxShaderIndexedComponents);
    EXPECT_LE(m.builtins * 4, kMaxShaderBuiltinCost);
    EXPECT_LE(m.reads * 4, kMaxShaderTextureReads);
    EXPECT_LE(m.inlined * 4, kMaxShaderInlinedNodes);
    ++texts;
  }
  EXPECT_GT(texts, 90u);
}

KELO_ISOLATION_CONTEXTS(ShaderDriverCost);

}  // namespace
}  // namespace kelo::test
