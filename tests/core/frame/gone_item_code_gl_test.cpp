// No code of a gone item runs, even where another item kept its functions: a bound target that
// calls what it kept of its source after the source is destroyed (a method, a getter, a function
// or Proxy either of them made around one, a callback of a built-in) gets a TypeError in its own
// frame before any of the source's code runs, and goes on: its views of the source are empty, the
// source's code logs nothing, clears nothing, and the frame is the target's. A coroutine of the
// source is out of its reach. What the source kept goes with it.
#include <cstdint>
#include <string>

#include "core/kelo_context.h"
#include "script/script_realm.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Everything of the source's code notes itself in a log line (the target's objects are read-only to
// it), then clears the frame.
constexpr char kSource[] =
    "function note(n) { console.info('the source ran: ' + n);"
    " gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); return n; }\n"
    "function make() {\n"
    "  var paint = function () { return note('paint'); };\n"
    "  return { paint: paint, bound: paint.bind(null),\n"
    "    trapped: new Proxy(function () {}, { apply: function () { return note('trap'); } }),\n"
    "    get painted() { return note('getter'); },\n"
    "    co: new Duktape.Thread(function () { for (;;) Duktape.Thread.yield(note('co')); }) };\n"
    "}\n"
    "({ make: make })";

struct Way {
  const char* name;
  const char* body;     // the target's code with k: a set of the source's, and a method of it read before
  const char* living;   // what it gives while the source lives (the start of it)
  const char* refused;  // and once the source is gone
};

// The source's code ran up to its first gl call, which is not for the target's frame.
constexpr char kRan[] = "error: glClearColor: refused";
// What the target kept of the gone source is empty: a read of it is refused, and so is a call of a
// function of it the target read while the source lived.
constexpr char kRefusedRead[] = "error: an object of a gone item cannot be read";
constexpr char kRefusedCall[] = "error: a function of a gone item cannot be called";
// A view hands the target no thread to resume.
constexpr char kNoThread[] = "error: thread required";

const Way kWays[] = {
    {"a method of the source's object", "return k.set.paint();", kRan, kRefusedRead},
    {"a method the target kept", "var m = k.kept; return m();", kRan, kRefusedCall},
    {"a function the target binds around it", "return Function.prototype.bind.call(k.set.paint, null)();", kRan,
     kRefusedRead},
    {"a bound function the target kept", "return k.keptBound();", kRan, kRefusedCall},
    {"a Proxy the target makes around it", "return new Proxy(function () {}, { apply: k.set.paint })();", kRan,
     kRefusedRead},
    {"a function the source bound", "return k.set.bound();", kRan, kRefusedRead},
    {"a Proxy the source made", "return k.set.trapped();", kRan, kRefusedRead},
    {"a getter of the source's object", "return k.set.painted;", kRan, kRefusedRead},
    {"a callback of a built-in", "return ['x'].map(k.kept)[0];", kRan, kRefusedCall},
    {"a coroutine of the source", "return Duktape.Thread.resume(k.set.co);", kNoThread, kRefusedRead},
};

// The target: keeps two sets of its source's (one to try while the source lives, one after it
// went) and tries every way of the phase SetParam names in its frame, each in its own try.
std::string TargetScript() {
  std::string ways;
  for (const Way& way : kWays) ways += "    \"" + std::string(way.name) + "\": function (k) { " + way.body + " },\n";
  return "var ways = {\n" + ways +
         "};\n"
         "({ r: {}, sets: [], phase: -1,\n"
         "  OnBind: function (s) {\n"
         "    this.sets = [s.make(), s.make()].map(function (set) {\n"
         "      return { set: set, kept: set.paint, keptBound: Function.prototype.bind.call(set.paint, null) }; });\n"
         "    return 1; },\n"
         "  SetParam: function (n, v) { this.phase = v; return 1; },\n"
         "  RenderNonFace: function () {\n"
         "    if (this.phase < 0) return;\n"
         "    var k = this.sets[this.phase];\n"
         "    for (var n in ways) {\n"
         "      try { this.r[n] = String(ways[n](k)); } catch (e) { this.r[n] = 'error: ' + e.message; }\n"
         "    }\n"
         "    this.phase = -1;\n"
         "  },\n"
         "  GetParam: function (n) { return String(this.r[n]); } })";
}

uint64_t ScriptHeapBytes() { return HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes(); }

class GoneItemCode : public IsolationTest {};

TEST_P(GoneItemCode, ATargetCallingWhatItKeptOfAGoneSourceRunsNoneOfIt) {
  ASSERT_GT(InvertingItem(), 0);
  const int source = CreateItem({{"script.js", kSource}});
  const int target = CreateItem({{"script.js", TargetScript()}});
  ASSERT_GT(source, 0);
  ASSERT_GT(target, 0);
  int sources[] = {source};
  ASSERT_EQ(vkBindItems(target, sources, 1), 1);

  // While the source lives, every way runs its code (which may not draw in the target's frame).
  LogCapture log;
  ASSERT_EQ(vkItemSetParamd(target, "phase", 0), 1);
  EXPECT_TRUE(FrameGives({target, invert_}, Inverted(input_)));
  for (const Way& way : kWays)
    EXPECT_EQ(ItemText(target, way.name).rfind(way.living, 0), 0u) << way.name << ": " << ItemText(target, way.name);
  EXPECT_EQ(log.Count("the source ran: paint"), 7u) << log.text();
  EXPECT_EQ(log.Count("the source ran: trap"), 1u);
  EXPECT_EQ(log.Count("the source ran: getter"), 1u);

  vkDestroyItem(source);
  RenderRgba(input_, kW, kH, {invert_});  // destroys it

  log.Clear();
  ASSERT_EQ(vkItemSetParamd(target, "phase", 1), 1);
  EXPECT_TRUE(FrameGives({target, invert_}, Inverted(input_)));
  for (const Way& way : kWays)
    EXPECT_EQ(ItemText(target, way.name).rfind(way.refused, 0), 0u) << way.name << ": " << ItemText(target, way.name);
  EXPECT_EQ(log.Count("the source ran"), 0u) << "no code of the gone source ran";
  // The target's frames go on as its own.
  EXPECT_TRUE(FrameGives({target, invert_}, Inverted(input_)));
}

// What a gone source kept is freed though its target was handed a view of it: the library keeps
// nothing of it for the target.
TEST_P(GoneItemCode, TheLibraryKeepsNothingOfAGoneSourceForItsTargets) {
  constexpr uint64_t kKept = uint64_t{32} << 20;
  const int target = CreateItem({{"script.js", "({ OnBind: function (s) { return s.size(); } })"}});
  ASSERT_GT(target, 0);
  RenderRgba(input_, kW, kH, {target});
  const uint64_t before = ScriptHeapBytes();
  const int source = CreateItem({{"script.js",
                                  "var held = []; for (var i = 0; i < 32; i++) held.push(new ArrayBuffer(1 << 20));\n"
                                  "({ size: function () { return held.length; } })"}});
  ASSERT_GT(source, 0);
  int sources[] = {source};
  EXPECT_EQ(vkBindItems(target, sources, 1), 32);
  EXPECT_GT(ScriptHeapBytes(), before + kKept);
  vkDestroyItem(source);
  RenderRgba(input_, kW, kH, {target});  // destroys it
  EXPECT_LT(ScriptHeapBytes(), before + kKept / 4);
}

// The refusal does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, GoneItemCode, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
