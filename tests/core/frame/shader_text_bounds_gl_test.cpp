// Shader text from an item is checked before the driver's compiler sees it, on each route a script
// has to the driver (gl, RenderScreenQuad, a technique's texts): a deep expression, plain or through
// macros, directives continued onto a second line, macros in #if, #elif and #line, a long else-if
// chain, large arrays global and local, and a text too long are each a script error naming the call
// and the bound, within the budget, on the render thread and on a thread of the least stack the
// library asks for, and the next item draws right. A text at the depth bound compiles even where a
// script has recursed as deep as it may, what the driver keeps of a shader or a screen quad's
// program counts against the item (and goes with it), and a compile the driver is slow over ends
// the item's part of the call.
#include <algorithm>
#include <chrono>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"
#include "core/kelo_context.h"
#include "script/script_budget.h"
#include "support/named_objects.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/small_stack.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

using ShaderTextBounds = IsolationTest;

// One route from a script to the driver: `body` hands the script variable TEXT over, where a whole
// shader's text on that route is `open`, then statements, then `result` and an expression.
struct Route {
  const char* name;
  const char* call;  // what the refusal names
  const char* open;  // RenderScreenQuad takes shader_main alone
  const char* result;
  const char* body;
};

const Route kRoutes[] = {
    {"gl", "gl.shaderSource", "void main(){ float x = 1.0; ", "gl_FragColor = vec4(",
     "var s = gl.createShader(gl.FRAGMENT_SHADER); gl.shaderSource(s, TEXT); gl.compileShader(s);"},
    {"RenderScreenQuad", "Vantelisk.RenderScreenQuad", "vec4 shader_main(){ float x = 1.0; ", "return vec4(",
     "Vantelisk.RenderScreenQuad(TEXT, {}, {});"},
    {"a technique", "SetFragmentShader", "void main(){ float x = 1.0; ", "gl_FragColor = vec4(",
     "ngl.CheckAndCreateTec('bounds').SetFragmentShader(TEXT);"},
    {"a technique's vertex shader", "SetVertexShader", "void main(){ float x = 1.0; ", "gl_Position = vec4(",
     "ngl.CheckAndCreateTec('bounds').SetVertexShader(TEXT);"},
};

// Script expressions of the lines of macros each doubling the one before, from `A0` (`x`) to `A<n-1>`.
std::string DoublingLines(int n, const char* define = "#define") {
  return "(function () { var m = '" + std::string(define) + " A0 x\\n'; for (var i = 1; i < " + std::to_string(n) +
         "; i++) m += '" + define + " A' + i + ' A' + (i - 1) + '+A' + (i - 1) + '\\n'; return m; })()";
}

// Text past a bound, made by the script itself: a few hundred bytes of package each.
struct PastABound {
  const char* name;
  std::string lines;       // before `open`
  std::string statements;  // after it
  std::string expression;  // inside vec4( ... )
  std::string refusal;
};

const std::string kDeep =
    "its expressions or statements nest more than " + std::to_string(kMaxShaderExpressionDepth) + " levels deep";
const std::string kExpandsPast = "its macros expand to more than " + std::to_string(kMaxShaderTokens) + " tokens";
const std::string kHoldsPast =
    "its arrays and structures hold more than " + std::to_string(kMaxShaderVariableComponents) + " components";

const PastABound kPastABound[] = {
    // 1,000 terms overflow a 256 KiB thread in the driver's parser.
    {"a deep expression", "''", "''", "'x' + new Array(1001).join('+x')", kDeep},
    {"a deep expression through macros", DoublingLines(11), "''", "'A10'", kDeep},
    {"a long text", "''", "''", "'x); float y = 0.0; ' + new Array(200001).join('y = y * x + 1.0; ') + 'gl_FragColor = vec4(y'",
     "the text is "},
    // The driver joins continued lines before it reads directives: five such lines of eight copies
    // make 32,768 terms.
    {"continued directives",
     "(function () { var m = '#def\\\\\\nine A0 x' + new Array(8).join('+x') + '\\n'; for (var i = 1; i < 5; i++)"
     " m += '#def\\\\\\nine A' + i + ' ' + new Array(8).join('A' + (i - 1) + '+') + 'A' + (i - 1) + '\\n'; return m; })()",
     "''", "'A4'", kDeep},
    {"macros in #if", DoublingLines(22) + " + '#if A21 > 0\\n#endif\\n'", "''", "'x'", kExpandsPast},
    {"macros in #elif", DoublingLines(22) + " + '#if 0\\n#elif A21\\n#endif\\n'", "''", "'x'", kExpandsPast},
    {"macros in #line", DoublingLines(22) + " + '#line A21\\n'", "''", "'x'", kExpandsPast},
    // Each link nests in the driver's tree: 400 overflow a 256 KiB thread there.
    {"an else-if chain of 400 links", "''", "'if (x > 0.0) x = 0.0;' + new Array(401).join(' else if (x > 1.0) x = 1.0;')",
     "'x'", kDeep},
    {"a global array of 10^4", "'float big[10000];\\n'", "''", "'big[int(x)]'", kHoldsPast},
    {"a global array of 10^9", "'float big[1000000000];\\n'", "''", "'big[0]'", kHoldsPast},
    {"a local array of 10^4", "''", "'float big[10000]; big[int(x)] = x;'", "'big[0]'", kHoldsPast},
    {"a local array of 10^9", "''", "'float big[1000000000]; big[1] = x;'", "'big[1]'", kHoldsPast},
};

std::string RefusingItemScript(const Route& route, const PastABound& text) {
  return AttemptingScript("RenderNonFace", "var TEXT = " + text.lines + " + '" + route.open + "' + " + text.statements +
                                               " + '" + route.result + "' + " + text.expression + " + '); }';\n" +
                                               "attempt('refusal', function () { " + route.body +
                                               " return 'not refused'; });");
}

TEST_P(ShaderTextBounds, TextPastABoundIsAScriptErrorOnEveryRouteAndTheNextItemDraws) {
  ASSERT_TRUE(InvertingItemIsRight());
  const auto every_row = [&] {
    for (const Route& route : kRoutes) {
      for (const PastABound& text : kPastABound) {
        SCOPED_TRACE(std::string(route.name) + ", " + text.name);
        const int item = CreateItem({{"script.js", RefusingItemScript(route, text)}});
        ASSERT_GT(item, 0);
        EXPECT_TRUE(EndedWithin(TimeOf([&] { RenderRgba(input_, kW, kH, {item}); }),
                                PromisedBound(kDefaultScriptTimeBudget)));
        const std::string refusal = ItemText(item, "refusal");
        EXPECT_EQ(refusal.find(std::string("error: ") + route.call + ": the shader text is refused: " + text.refusal),
                  0u)
            << refusal;
        EXPECT_TRUE(InvertingItemIsRight());
        vkDestroyItem(item);
      }
    }
  };
  // Building the long texts is the script's own work, which a busy machine stretches: the budget
  // leaves room for it, and the refusal's time is what is asserted.
  const ScopedScriptBudget roomy(kRoomyBudget);
  every_row();
  OnStack(egl(), kRenderThreadStack, every_row);
  EXPECT_TRUE(NoItemFrameIsRight());
}

// A fragment shader for RenderScreenQuad whose expression is exactly as deep as the bound allows.
std::string ShaderAtTheDepthBound() {
  std::string expression = "gain";
  std::string text;
  for (;;) {
    const std::string next = "vec4 shader_main(){ return vec4(" + expression + " * gain); }";
    if (!MeasureShaderText(next, GL_FRAGMENT_SHADER).refusal.empty()) break;
    text = next;
    expression += " * gain";
  }
  EXPECT_EQ(MeasureShaderText(text, GL_FRAGMENT_SHADER).depth, kMaxShaderExpressionDepth);
  return text;
}

TEST_P(ShaderTextBounds, TextAtTheBoundCompilesWhereAScriptHasRecursedAsDeepAsItMay) {
  // Each getter draws until the engine refuses one more level; then the draws come back out, the
  // deepest first, and that one builds the program.
  // Sanitizer frames are larger: the engine stops a script's recursion sooner there.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kDeepScript = 2;
#else
  constexpr int kDeepScript = 20;
#endif
  const std::string script = AttemptingScript("RenderNonFace", "var S = '" + ShaderAtTheDepthBound() + R"JS(';
    var u = {}, depth = 0, deepest = 0, going = true;
    Object.defineProperty(u, 'gain', { enumerable: true, get: function () {
      if (!going) return 0.5;
      depth++; deepest = Math.max(deepest, depth);
      try { Vantelisk.RenderScreenQuad(S, u, {}); } catch (e) { going = false; }
      depth--; return 0.5; } });
    attempt('drawn', function () { Vantelisk.RenderScreenQuad(S, u, {}); return deepest > )JS" +
                                                           std::to_string(kDeepScript) + "; });");
  OnStack(egl(), kRenderThreadStack, [&] {
    const int item = CreateItem({{"script.js", script}});
    ASSERT_GT(item, 0);
    RenderRgba(input_, kW, kH, {item});
    EXPECT_EQ(ItemText(item, "drawn"), "true");
    EXPECT_TRUE(InvertingItemIsRight());
    vkDestroyItem(item);
  });
}

TEST_P(ShaderTextBounds, WhatTheDriverKeepsOfShadersCountsAgainstTheItem) {
  // Shaders of a long text within the bounds, kept until the item's storage is used up; deleting
  // one gives its share back.
  const std::string text =
      "void main(){ float x = 1.0; float y = 0.0; " + [] {
        std::string s;
        for (int i = 0; i < 1000; ++i) s += "y = y * x + 1.0; ";
        return s;
      }() + "gl_FragColor = vec4(y); }";
  const ShaderTextMeasure m = MeasureShaderText(text, GL_FRAGMENT_SHADER);
  ASSERT_EQ(m.refusal, "");
  // What the driver compiles of the text, and the text it keeps.
  const uint64_t fit = kMaxItemGLBytes / (CompiledShaderBytes(m.tokens) + text.size());
  ASSERT_GT(fit, 4u);
  ASSERT_LT(fit, 200u);
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", "var TEXT = '" + text + R"JS(';
    this.shaders = this.shaders || [];
    var self = this;
    attempt('kept', function () {
      for (var i = 0; i < 400; i++) {
        var s = gl.createShader(gl.FRAGMENT_SHADER); self.shaders.push(s); gl.shaderSource(s, TEXT);
      }
      return 'all';
    });
    attempt('count', function () { return self.shaders.length - 1; });
    attempt('again', function () {
      gl.deleteShader(self.shaders[0]); gl.shaderSource(self.shaders[self.shaders.length - 1], TEXT); return 'kept';
    });)JS")}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {item});
  const std::string kept = ItemText(item, "kept");
  EXPECT_EQ(kept.find("error: gl.shaderSource: "), 0u) << kept;
  EXPECT_NE(kept.find("at most " + std::to_string(kMaxItemGLBytes)), std::string::npos) << kept;
  EXPECT_EQ(ItemText(item, "count"), std::to_string(fit));
  EXPECT_EQ(ItemText(item, "again"), "kept");
  EXPECT_TRUE(InvertingItemIsRight());
}

TEST_P(ShaderTextBounds, TheProgramsOfAnItemsScreenQuadsAreItsOwnAndGoWithIt) {
  // Texts the driver reads quickly that are long in tokens, each new one a program of its own.
  const auto text = [](const std::string& k) {
    std::string t;
    for (int i = 0; i < 2400; ++i) t += "float f" + std::to_string(i) + "(float x){ return x * " + std::to_string(i) + ".0; }\n";
    return t + "vec4 shader_main(){ return vec4(f1(st.x) + " + k + ".0); }";
  };
  const ShaderTextMeasure m = MeasureShaderText(text("0"), GL_FRAGMENT_SHADER);
  ASSERT_EQ(m.refusal, "");
  const uint64_t fit = kMaxItemGLBytes / LinkedProgramBytes(m.tokens);
  ASSERT_GE(fit, 2u);
  ASSERT_TRUE(InvertingItemIsRight());
  const size_t before = EveryTechnique().size();
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    var made = 0;
    var text = function (k) {
      var t = '';
      for (var i = 0; i < 2400; i++) t += 'float f' + i + '(float x){ return x * ' + i + '.0; }\n';
      return t + 'vec4 shader_main(){ return vec4(f1(st.x) + ' + k + '.0); }';
    };
    attempt('drawn', function () { for (var k = 0; k < 20; k++) { Vantelisk.RenderScreenQuad(text(k), {}, {}); made++; } });
    attempt('made', function () { return made; });)JS")}});
  ASSERT_GT(item, 0);
  {
    // What fits is counted by storage, not time: the budget leaves room for every build.
    const ScopedScriptBudget roomy(kRoomyBudget);
    RenderRgba(input_, kW, kH, {item, InvertingItem()});
  }
  const std::string drawn = ItemText(item, "drawn");
  EXPECT_EQ(drawn.find("error: Vantelisk.RenderScreenQuad: "), 0u) << drawn;
  EXPECT_NE(drawn.find("at most " + std::to_string(kMaxItemGLBytes)), std::string::npos) << drawn;
  EXPECT_EQ(ItemText(item, "made"), std::to_string(fit));
  EXPECT_EQ(EveryTechnique().size(), before + fit);
  vkDestroyItem(item);
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_EQ(EveryTechnique().size(), before);
}

TEST_P(ShaderTextBounds, TheProgramsANativeBuildsFromAnItemsTextsCountAgainstTheItem) {
  // GreenScreen builds a program of its own for each new pair of texts it is given, here long in
  // tokens and quick for the driver. Once they fill the item's storage each further build is
  // refused with a line of its own; the next item has its own storage.
  constexpr int kTexts = 12;
  const std::string script = AttemptingScript("RenderNonFace", "var n = " + std::to_string(kTexts) + R"JS(;
    var body = '';
    for (var i = 0; i < 2400; i++) body += 'float f' + i + '(float x){ return x * ' + i + '.0; }\n';
    var vs = 'void main(){ st = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }';
    attempt('drawn', function () {
      for (var k = 0; k < n; k++)
        Vantelisk.GreenScreen(8, 8, vs, body + 'void main(){ gl_FragColor = texture2D(tex_src, st) * f1(' + k + '.0); }', {});
      return 'all';
    });)JS");
  ASSERT_TRUE(InvertingItemIsRight());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int item = CreateItem({{"script.js", script}});
    ASSERT_GT(item, 0);
    LogCapture log;
    {
      // What fits is counted by storage, not time: the budget leaves room for every build.
      const ScopedScriptBudget roomy(kRoomyBudget);
      RenderRgba(input_, kW, kH, {item, InvertingItem()});
    }
    const size_t refused = log.Count("a technique's program: ");
    EXPECT_GT(refused, 0u) << log.text().substr(0, 600);
    EXPECT_LT(refused, size_t(kTexts - 2));
    EXPECT_TRUE(log.Has("at most " + std::to_string(kMaxItemGLBytes))) << log.text().substr(0, 600);
    EXPECT_EQ(ItemText(item, "drawn"), "all");
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

TEST_P(ShaderTextBounds, ACompileTheDriverIsSlowOverEndsTheItemsPartOfTheCall) {
  // Chains of sines are slow for the driver to compile for drawing while the text is short; a
  // number of the moment keeps the driver from having it compiled already. What the script does
  // after the draw, a moment's work that reaches the engine's next time checks, is not done once
  // the draw outlasted the item's budget.
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
  const auto item = [&](int statements) {
    const std::string head = "vec4 shader_main(){ float y = " + std::to_string(++seed) + ".0 * st.x; ";
    const std::string step = "y = sin(y * st.y) + cos(y); ";
    std::string text = head;
    for (int i = 0; i < statements; ++i) text += step;
    EXPECT_EQ(MeasureShaderText(text + "return vec4(y); }", GL_FRAGMENT_SHADER).refusal, "");
    return CreateItem({{"script.js", "({ after: 0, RenderNonFace: function () { var s = '" + head + "' + new Array(" +
                                         std::to_string(statements + 1) + ").join('" + step +
                                         "') + 'return vec4(y); }'; Vantelisk.RenderScreenQuad(s, {}, {});"
                                         " for (var i = 0; i < 300000; i++) {} this.after = 1; },"
                                         " GetParam: function (n) { return this[n]; } })"}});
  };
  // How long the draw takes under the default budget, the text made longer within the bounds
  // until the draw is long enough to set a budget well below it.
  constexpr auto kLongEnough = std::chrono::milliseconds(80);
  constexpr int kBudgetPart = 8;
  const auto measure = [&](int statements) {
    const int measured = item(statements);
    EXPECT_GT(measured, 0);
    const auto start = std::chrono::steady_clock::now();
    RenderRgba(input_, kW, kH, {measured});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(vkItemGetParamd(measured, "after"), 1.0) << "the draw did not end within the default budget";
    vkDestroyItem(measured);
    return took;
  };
  int statements = 0;
  for (const int n : {12, 24, 48}) {
    statements = n;
    if (measure(n) >= kLongEnough) break;
  }
  // A busy machine's load comes and goes, and a draw measured in a busy moment can outlast the
  // next one by far: each try sets its budget from a draw measured just before it.
  constexpr int kTries = 3;
  bool stopped = false;
  std::string said;
  for (int attempt = 0; attempt < kTries && !stopped; ++attempt) {
    const auto compile = measure(statements);
    const int slow = item(statements);
    ASSERT_GT(slow, 0);
    LogCapture log;
    {
      const ScopedScriptBudget part(std::max(std::chrono::milliseconds(1),
                                             std::chrono::duration_cast<std::chrono::milliseconds>(compile / kBudgetPart)));
      RenderRgba(input_, kW, kH, {slow});
    }
    stopped = vkItemGetParamd(slow, "after") == 0.0 && log.Has(kBudgetStopEnd);
    said = log.text().substr(0, 400);
    vkDestroyItem(slow);
  }
  EXPECT_TRUE(stopped) << said;
  EXPECT_TRUE(InvertingItemIsRight());
}

KELO_ISOLATION_CONTEXTS(ShaderTextBounds);

}  // namespace
}  // namespace kelo::test
