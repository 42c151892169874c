// Scripts that recurse through the engine's native code (a Proxy trap reading itself, toString
// calling String(this), a built-in's callback, deep JSON, script text and regular expressions) on
// a render thread with the least stack the library asks for: each is stopped with a RangeError,
// logged by the script-error guard, and the next frame on that thread is right.
#include <string>

#include "script/script_recursion.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/small_stack.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

std::string Nested(int depth, const char* open, const char* inner, const char* close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

using NativeRecursion = IsolationTest;

TEST_P(NativeRecursion, IsStoppedWithARangeErrorOnASmallStack) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"a Proxy trap reading itself", "var p = new Proxy({}, { get: function (t, k) { return p[k]; } }); p.x;"},
      {"toString calling String(this)", "var o = { toString: function () { return String(this); } }; String(o);"},
      {"a getter reading itself",
       "var o = {}; Object.defineProperty(o, 'x', { get: function () { return this.x; } }); o.x;"},
      {"a built-in's callback", "var g = function () { [2, 1].sort(function (a, b) { g(); return a - b; }); }; g();"},
      {"a library function reading a getter that calls it",
       "var S = 'vec4 shader_main(){ return vec4(gain); }'; var u = {};"
       "Object.defineProperty(u, 'gain', { enumerable: true, get: function () {"
       "  Vantelisk.RenderScreenQuad(S, u, {}); return 1.0; } });"
       "Vantelisk.RenderScreenQuad(S, u, {});"},
      {"deep JSON text", "JSON.parse(new Array(20000).join('[') + new Array(20000).join(']'));"},
      {"deep JSON values", "var a = []; for (var i = 0; i < 20000; i++) a = [a]; JSON.stringify(a);"},
      {"deep script text", "eval(" + std::string("'") + Nested(5000, "(", "1", ")") + "');"},
      {"deep functions", "eval('" + Nested(2000, "(function(){", "", "})") + "');"},
      {"a backtracking regular expression", "/(a|b)*c/.exec(new Array(50000).join('ab'));"},
      {"a deep regular expression", "new RegExp(new Array(20000).join('(') + new Array(20000).join(')'));"},
  };
  OnStack(egl(), kRenderThreadStack, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const int item = CreateItem({{"script.js", "({ RenderNonFace: function (f) { " + c.body + " } })"}});
      ASSERT_GT(item, 0);
      LogCapture log;
      RenderRgba(input_, kW, kH, {item});
      // A native function between the script and the limit passes the error on as its own.
      const std::string text = log.text();
      const size_t logged = text.find("duk error:");
      EXPECT_NE(logged, std::string::npos) << text.substr(0, 400);
      EXPECT_NE(text.find("RangeError", logged), std::string::npos) << text.substr(0, 400);
      EXPECT_TRUE(InvertingItemIsRight());
      vkDestroyItem(item);
    }
    // Text too deep for the compiler makes no item, and nothing else is lost.
    LogCapture log;
    EXPECT_EQ(CreateItem({{"script.js", Nested(5000, "(", "{}", ")")}}), 0);
    EXPECT_TRUE(log.Has("RangeError")) << log.text().substr(0, 400);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_TRUE(NoItemFrameIsRight());
  });
}

// Recursion within the limits still works: these are what item scripts do.
TEST_P(NativeRecursion, ModestDepthsWork) {
  OnStack(egl(), kModestStack, [&] {
    const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
      attempt('callbacks', function () {
        var f = function (n) { return n === 0 ? 0 : [n - 1].map(f)[0] + 1; }; return f(60); });
      attempt('getters', function () {
        var o = { n: 60 }; Object.defineProperty(o, 'depth', { get: function () {
          if (this.n === 0) return 0; this.n--; return this.depth + 1; } }); return o.depth; });
      attempt('json', function () {
        var a = []; for (var i = 1; i < )JS" + std::to_string(kJsonDepthLimit) + R"JS(; i++) a = [a];
        return JSON.stringify(JSON.parse(JSON.stringify(a))).length; });
      attempt('regexp', function () { return /(a|b)*c/.exec(new Array(100).join('ab') + 'c')[0].length; });
      attempt('script recursion', function () { var f = function (n) { return n === 0 ? 0 : f(n - 1) + 1; };
        return f(5000); });)JS")}});
    ASSERT_GT(item, 0);
    EXPECT_TRUE(FrameGives({item}, input_));
    EXPECT_EQ(ItemText(item, "callbacks"), "60");
    EXPECT_EQ(ItemText(item, "getters"), "60");
    EXPECT_EQ(ItemText(item, "json"), std::to_string(2 * kJsonDepthLimit));  // as deep as the limit
    EXPECT_EQ(ItemText(item, "regexp"), "199");
    EXPECT_EQ(ItemText(item, "script recursion"), "5000");
  });
}

KELO_ISOLATION_CONTEXTS(NativeRecursion);

}  // namespace
}  // namespace kelo::test
