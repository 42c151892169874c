// What a native, or the library reading an item's answer, takes from an item's values is read by one
// reader: a count is bounded before anything is made for it, the walk looks at the item's budget as
// it goes, and what it copies into the host counts against the item's memory limit while the library
// holds it. A uniforms object of a million entries ends its call at once, under a short budget and
// under the default one with most of it spent; pass keys a Preprocess returns are bounded in number
// and length, and the host's memory stays within the item's limits and comes back when it goes. Its
// own test program, so that the memory it reads is this test's.
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
// What the process may hold above what it held before the item: its script and GL storage, and
// 200 MB; and what may stay once it is gone.
constexpr uint64_t kAllowed = kMaxRealmScriptBytes + kMaxItemGLBytes + 200'000'000;
constexpr uint64_t kKeptAfter = 20'000'000;

class ValueReader : public IsolationTest {
 protected:
  // The item made and its values set up under the untimed budget; then its frames under `budget`.
  int MakeItem(const std::string& script) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const int item = CreateItem({{"script.js", script}});
    if (item > 0) RenderRgba(input_, kW, kH, {item});  // its first frame builds what it draws with
    return item;
  }
};

// Draws with the uniforms `U` names once set-up has made them; before that it makes them, then
// draws an inverted frame once so that the program is built. `work` milliseconds of its own come
// first in each timed frame.
std::string UniformsItem(const std::string& make, int work) {
  return "var U = null, made = false;\n"
         "({ RenderNonFace: function () {\n"
         "  if (!made) { made = true; U = " + make + ";\n"
         "    Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }',"
         " {tex_in: Vantelisk.m_texid_raw_input}, {}); return; }\n"
         "  var start = Date.now(); while (Date.now() - start < " + std::to_string(work) + ") {}\n"
         "  Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }', U, {});\n"
         "} })";
}

struct UniformsCase {
  const char* name;
  const char* make;  // the script expression of the uniforms
  std::chrono::milliseconds budget;
  int work_ms;  // the item's own work in the frame before its draw
};

// The million numbers, and a million references to one string (which took twenty seconds a call
// when each was read in full), at a short budget the item spends on nothing else and at the
// library's default with nearly all of it spent by the item's own work first; the other shapes of a
// million entries at the short budget.
constexpr std::chrono::milliseconds kShort{250};
const UniformsCase kUniforms[] = {
    {"an array of 2^20 numbers", "Array.prototype.slice.call(new Uint8Array(1 << 20))", kShort, 0},
    {"an array of 2^20 numbers", "Array.prototype.slice.call(new Uint8Array(1 << 20))", kDefaultScriptTimeBudget,
     2800},
    {"2^20 references to a 1 MiB string", "(function () { var a = ['u'.repeat(1 << 20)];"
     " while (a.length < (1 << 20)) a = a.concat(a); return a; })()", kShort, 0},
    {"2^20 references to a 1 MiB string", "(function () { var a = ['u'.repeat(1 << 20)];"
     " while (a.length < (1 << 20)) a = a.concat(a); return a; })()", kDefaultScriptTimeBudget, 2800},
    {"an object of 2^20 own keys",
     "(function () { var o = {}; for (var i = 0; i < (1 << 20); i++) o['k' + i] = i; return o; })()", kShort, 0},
    {"a Float32Array of the largest buffer", "new Float32Array(1 << 22)", kShort, 0},
    {"a proxy whose ownKeys gives 2^20 keys",
     "(function () { var keys = Object.keys(Array.prototype.slice.call(new Uint8Array(1 << 20)));"
     " return new Proxy({}, { ownKeys: function () { return keys; },"
     " getOwnPropertyDescriptor: function () { return { value: 1, enumerable: true, configurable: true }; } }); })()",
     kShort, 0},
};

// Refused by its count before any of it is set, or stopped by the budget while the item's own
// traps answer: one line either way.
TEST_P(ValueReader, AUniformsObjectOfAMillionEntriesEndsItsCallWithinTheBudget) {
  for (const UniformsCase& row : kUniforms) {
    SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.budget.count()) + " ms");
    const int item = MakeItem(UniformsItem(row.make, row.work_ms));
    ASSERT_GT(item, 0);
    const ScopedScriptBudget budget(row.budget);
    LogCapture log(4, true);
    const Interval frame = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
    EXPECT_TRUE(EndedWithin(frame, PromisedBound(row.budget)));
    std::printf("[ figures  ] %s at %lld ms: the frame took %lld ms\n", row.name,
                static_cast<long long>(row.budget.count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(frame.wall).count()));
    const std::string lines = log.text();
    EXPECT_EQ(log.Count("vkRenderItemsEx2: "), 1u) << lines;
    EXPECT_TRUE(lines.find("uniforms: ") != std::string::npos || lines.find("stopped, its") != std::string::npos)
        << lines;
    vkDestroyItem(item);
  }
  EXPECT_TRUE(InvertingItemIsRight());
}

// Calls `call` with V, a value `make` made in the item's first frame (which draws once more, so the
// program is built); each later frame does `work` milliseconds of its own first. GetParam("took")
// is how long the call took, -1 while none ended; GetParam("error") what it threw.
std::string CallingItem(const std::string& make, const std::string& call, int work) {
  return "var V = null, took = -1, error = '';\n"
         "({ RenderNonFace: function () {\n"
         "  if (V === null) { V = " + make + ";\n"
         "    Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }',"
         " {tex_in: Vantelisk.m_texid_raw_input}, {}); return; }\n"
         "  var start = Date.now(); while (Date.now() - start < " + std::to_string(work) + ") {}\n"
         "  var t = Date.now();\n"
         "  try { " + call + "; error = 'taken'; } catch (e) { error = e.message; }\n"
         "  took = Date.now() - t;\n"
         "}, GetParam: function (n) { return n === 'took' ? String(took) : error; } })";
}

constexpr char kUniformsCall[] =
    "Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }', V, {})";
constexpr char kMap2ArrayCall[] = "Vantelisk.Map2Array(V)";

struct MadeOfCase {
  const char* name;
  const char* make;
  const char* call;
  const char* refusal;  // what the call's error says
};

// Values whose size is what they are made of, not what they answer: a Proxy of a list whose
// `length` says 0, a String object whose every index is a key, an object whose prototype is a
// list or a typed array of millions, a function and a Date of a million own properties.
const MadeOfCase kMadeOf[] = {
    {"a Proxy of 2^21 numbers whose length is 0",
     "new Proxy(Array.prototype.slice.call(new Uint8Array(1 << 21)),"
     " { get: function (t, k) { return k === 'length' ? 0 : t[k]; } })",
     kUniformsCall, "uniforms: 2097153 properties, above the limit of 4096"},
    {"a String object of 16 MiB", "new String('x'.repeat(1 << 24))", kUniformsCall,
     "uniforms: 16777216 properties, above the limit of 4096"},
    {"a function of 10^6 own properties",
     "(function () { var f = function () {}; for (var i = 0; i < 1e6; i++) f['k' + i] = i; return f; })()",
     kUniformsCall, "uniforms: 1000000 properties, above the limit of 4096"},
    {"a Date of 10^6 own properties",
     "(function () { var d = new Date(0); for (var i = 0; i < 1e6; i++) d['k' + i] = i; return d; })()",
     kUniformsCall, "uniforms: 1000000 properties, above the limit of 4096"},
    {"a String object of 16 MiB", "new String('x'.repeat(1 << 24))", kMap2ArrayCall,
     "Map2Array: more than 2097152 properties"},
    {"an object whose prototype is a Uint8Array of 16 MiB", "Object.create(new Uint8Array(1 << 24))", kMap2ArrayCall,
     "Map2Array: more than 2097152 properties"},
    {"an object whose prototype is a list of 2^22 numbers",
     "Object.create(Array.prototype.slice.call(new Uint8Array(1 << 22)))", kMap2ArrayCall,
     "Map2Array: more than 2097152 properties"},
    {"a Proxy of 2^22 numbers whose length is 0",
     "new Proxy(Array.prototype.slice.call(new Uint8Array(1 << 22)),"
     " { get: function (t, k) { return k === 'length' ? 0 : t[k]; } })",
     kMap2ArrayCall, "Map2Array: more than 2097152 properties"},
};

// What a refusal by the count takes: nothing that grows with the value (the engine's listing of
// any of these keys takes 0.2-1.9 s).
constexpr TimeBound kAtOnce{std::chrono::milliseconds(20 * kTreeFactor)};

// Each such value is refused by what it is made of before any of its keys is listed, whatever it
// answers: at once, at a short budget and at the library's default with nearly all of it spent by
// the item's own work first, and the frame within the budget and a second.
TEST_P(ValueReader, AValueIsCountedByWhatItIsMadeOfBeforeAnyOfItsKeysIsListed) {
  for (const MadeOfCase& row : kMadeOf) {
    for (const auto& [budget, work] : {std::pair(kShort, 0), std::pair(kDefaultScriptTimeBudget, 2800)}) {
      SCOPED_TRACE(std::string(row.name) + " to " + row.call + " at " + std::to_string(budget.count()) + " ms");
      const int item = MakeItem(CallingItem(row.make, row.call, work));
      ASSERT_GT(item, 0);
      const ScopedScriptBudget in(budget);
      const Interval frame = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
      EXPECT_TRUE(EndedWithin(frame, PromisedBound(budget)));
      const int took = std::stoi(ItemText(item, "took"));
      std::printf("[ figures  ] %s to %.18s at %lld ms: the call took %d ms, the frame %lld ms\n", row.name, row.call,
                  static_cast<long long>(budget.count()), took,
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(frame.wall).count()));
      if (took >= 0) {
        EXPECT_TRUE(EndedWithin(frame.Part(std::chrono::milliseconds(took)), kAtOnce));
        const std::string error = ItemText(item, "error");
        EXPECT_NE(error.find(row.refusal), std::string::npos) << error;
      } else {
        ADD_FAILURE() << "the call did not end before the budget stopped the item";
      }
      vkDestroyItem(item);
    }
  }
  EXPECT_TRUE(InvertingItemIsRight());
}

// What no count can tell before the walk, the chain past a Proxy's trap (here a String object of
// 16 MiB, every index of which is a key the engine's listing makes before the walk's first step),
// is listed by the engine inside Map2Array until the item's budget ends it, as its own for-in's
// listing ends: at a short budget, and at the default with nearly all of it spent first.
TEST_P(ValueReader, TheEnginesListingInsideANativeEndsAtTheBudget) {
  constexpr char kBehindATrap[] =
      "(function () { var s = new String('x'.repeat(1 << 24));"
      " return Object.create(new Proxy({}, { ownKeys: function () { return []; },"
      " getPrototypeOf: function () { return s; } })); })()";
  for (const auto& [budget, work] : {std::pair(kShort, 0), std::pair(kDefaultScriptTimeBudget, 2800)}) {
    SCOPED_TRACE(std::to_string(budget.count()) + " ms");
    const int item = MakeItem(CallingItem(kBehindATrap, kMap2ArrayCall, work));
    ASSERT_GT(item, 0);
    const ScopedScriptBudget in(budget);
    LogCapture log(4, true);
    const Interval frame = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
    std::printf("[ figures  ] Map2Array past a trap at %lld ms: the frame took %lld ms\n",
                static_cast<long long>(budget.count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(frame.wall).count()));
    EXPECT_TRUE(EndedWithin(frame, PromisedBound(budget)));
    EXPECT_EQ(log.Count("stopped, its"), 1u) << log.text();
    vkDestroyItem(item);
  }
  EXPECT_TRUE(InvertingItemIsRight());
}

// Preprocess hands back `keys` (an expression); the frame draws the inverted input all the same.
std::string KeysItem(const std::string& keys) {
  return "var s = 'k'.repeat(1 << 20);\nvar keys = " + keys +
         ";\n({ Preprocess: function () { return keys; }, RenderNonFace: function () {\n"
         "  Vantelisk.RenderScreenQuad('" + std::string(kInvertShader) +
         "', {tex_in: Vantelisk.m_texid_raw_input}, {}); } })";
}

// Refs(n): an array of n references to the one 1 MiB string.
constexpr char kRefs[] = "(function (n) { var a = []; for (var i = 0; i < n; i++) a.push(s); return a; })";

struct KeysCase {
  const char* name;
  std::string keys;
  const char* line;  // what the one line says; null for keys that are taken
};

TEST_P(ValueReader, PassKeysAreBoundedInNumberAndLengthAndTheHostKeepsNothingOfThem) {
  const KeysCase cases[] = {
      {"1,000 references to a 1 MiB string", std::string(kRefs) + "(1000)", "1000 elements, above the limit of 64"},
      {"20,000 references to a 1 MiB string", std::string(kRefs) + "(20000)", "20000 elements, above the limit of 64"},
      {"one key a byte too long", "['x'.repeat(257)]", "pass key of 257 bytes, above the limit of 256"},
      {"64 keys of 256 bytes", "(function () { var a = []; for (var i = 0; i < 64; i++)"
                               " a.push(('0' + i).slice(-2) + 'x'.repeat(254)); return a; })()",
       nullptr},
  };
  // A first such item and its program come and go before the host's memory is read.
  vkDestroyItem(MakeItem(KeysItem("['a']")));
  RenderRgba(input_, kW, kH, {});
  const uint64_t before = ProcessMemoryInUse();
  for (const KeysCase& row : cases) {
    SCOPED_TRACE(row.name);
    const int item = MakeItem(KeysItem(row.keys));
    ASSERT_GT(item, 0);
    for (int frame = 0; frame < 2; ++frame) {
      LogCapture log(4, true);
      EXPECT_TRUE(FrameGives({item}, Inverted(input_)));
      if (row.line) {
        EXPECT_EQ(log.Count(row.line), 1u) << log.text();
        EXPECT_EQ(log.Count("vkRenderItemsEx2: "), 1u) << log.text();
      } else {
        EXPECT_EQ(log.text(), "");
      }
      const uint64_t now = ProcessMemoryInUse();
      EXPECT_LT(now, before + kAllowed) << (now - before) / kMiB << " MiB more";
    }
    const uint64_t during = ProcessMemoryInUse();
    vkDestroyItem(item);
    RenderRgba(input_, kW, kH, {});  // the destroyed item goes at the end of a frame
    const uint64_t after = ProcessMemoryInUse();
    std::printf("[ figures  ] %s: the host held %+lld MiB with the item, %+lld MiB once it was gone\n", row.name,
                (static_cast<long long>(during) - static_cast<long long>(before)) / (1 << 20),
                (static_cast<long long>(after) - static_cast<long long>(before)) / (1 << 20));
    EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more once it is gone";
  }
}

// What a native copies counts against the item while the native runs: a console line longer than
// what is left of the item's memory is refused with one line naming the call, and one that fits is
// taken as often as it comes, its copy given back each time.
TEST_P(ValueReader, ANativesCopiesCountAgainstTheItemWhileItRuns) {
  const int item = MakeItem(
      "var s = 'c'.repeat(1 << 20), many = [], some = [];\n"
      "for (var i = 0; i < 300; i++) many.push(s);\n"
      "for (var i = 0; i < 100; i++) some.push(s);\n"
      "({ task: '', SetParam: function (n, v) { this[n] = v; }, RenderNonFace: function () {\n"
      "  if (this.task === 'many') console.debug.apply(console, many);\n"
      "  if (this.task === 'some') for (var k = 0; k < 5; k++) console.debug.apply(console, some);\n"
      "} })");
  ASSERT_GT(item, 0);
  const ScopedScriptBudget untimed(kRoomyBudget);
  {
    vkItemSetParams(item, "task", "many");
    LogCapture log(4, true);
    RenderRgba(input_, kW, kH, {item});
    EXPECT_EQ(log.Count("console.debug: refused: the item's memory limit is reached"), 1u) << log.text().substr(0, 400);
    EXPECT_EQ(log.Count("vkRenderItemsEx2: "), 1u) << log.text().substr(0, 400);
  }
  {
    vkItemSetParams(item, "task", "some");
    LogCapture log(4, true);
    RenderRgba(input_, kW, kH, {item});
    EXPECT_EQ(log.text(), "");
  }
  vkDestroyItem(item);
}

// The uniforms an item's script sets on its techniques are kept with them and counted against the
// item: one technique set with the same thousand list uniforms frame after frame is charged once,
// while a new such technique each frame is refused, with one line, once they reach the item's limit;
// the host's memory stays within the item's limits and comes back when the item goes.
TEST_P(ValueReader, WhatAnItemsTechniquesKeepOfItsUniformsCountsAgainstIt) {
  struct Row {
    const char* name;
    const char* technique;  // the technique each frame sets the uniforms on
    bool refused;
  };
  const Row rows[] = {{"the same technique each frame", "ngl.CheckAndCreateTec('t')", false},
                      {"a new technique each frame", "ngl.CheckAndCreateTec('t' + (n++))", true}};
  vkDestroyItem(MakeItem("({})"));
  RenderRgba(input_, kW, kH, {});
  const uint64_t before = ProcessMemoryInUse();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // 1,000 uniforms of 16,384 floats: 128 MiB a technique keeps, with the copy a draw keeps aside.
    const int item = MakeItem(std::string("var a = Array.prototype.slice.call(new Float32Array(16384)), u = {}, n = 0;\n"
                                          "for (var i = 0; i < 1000; i++) u['arrfloat_' + i] = a;\n"
                                          "({ RenderNonFace: function () { ") +
                              row.technique + ".SetUniformJS(u); } })");
    ASSERT_GT(item, 0);
    const ScopedScriptBudget untimed(kRoomyBudget);
    LogCapture log(4, true);
    for (int frame = 0; frame < 4; ++frame) {
      RenderRgba(input_, kW, kH, {item});
      const uint64_t now = ProcessMemoryInUse();
      EXPECT_LT(now, before + kAllowed) << (now - before) / kMiB << " MiB more after frame " << frame;
    }
    EXPECT_EQ(log.Count("refused: the item's memory limit is reached") > 0, row.refused)
        << log.text();
    vkDestroyItem(item);
    RenderRgba(input_, kW, kH, {});
    const uint64_t after = ProcessMemoryInUse();
    EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more once it is gone";
  }
}

// What a native keeps for later frames of what it copied (a filter's uniforms and texts) counts
// against the item while it keeps it: an item that keeps a green-screen filter of 64 MiB of uniform
// values and then fills its heap holds the host to its limit, not to its limit and the filter.
TEST_P(ValueReader, WhatAFilterKeepsCountsAgainstTheItem) {
  vkDestroyItem(MakeItem("({})"));
  RenderRgba(input_, kW, kH, {});
  const uint64_t before = ProcessMemoryInUse();
  const int item = MakeItem(
      "var a = Array.prototype.slice.call(new Float32Array(16384)), u = {}, keep = [], done = false;\n"
      "for (var i = 0; i < 1000; i++) u['arrfloat_' + i] = a;\n"
      "({ RenderNonFace: function () { if (done) return; done = true;\n"
      "  Vantelisk.InsertGreenScreenFilter('', '', '', '', '', u); u = null; a = null;\n"
      "  try { for (;;) keep.push(new ArrayBuffer(4 << 20)); } catch (e) {} } })");
  ASSERT_GT(item, 0);
  const uint64_t held = ProcessMemoryInUse() - before;
  std::printf("[ figures  ] the host held %llu MiB with the filter and the item's heap full\n",
              static_cast<unsigned long long>(held / kMiB));
  EXPECT_LT(held, kMaxRealmScriptBytes + 32 * kMiB);
  vkDestroyItem(item);
  RenderRgba(input_, kW, kH, {});
  const uint64_t after = ProcessMemoryInUse();
  EXPECT_LT(after, before + kKeptAfter) << (after - before) / kMiB << " MiB more once it is gone";
}

INSTANTIATE_TEST_SUITE_P(Contexts, ValueReader, ::testing::Values(GLVariant::Compat33));

}  // namespace
}  // namespace kelo::test
