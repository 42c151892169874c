// Scripts that never end: a callback, an item's script.js, tail recursion and a script that
// catches the stop all come back within the (lowered) budget with a logged script error; the
// global mutex is given back, so another thread's locked call proceeds, and later frames are right.
// So do the engine's built-ins that loop in C over a length, a count or a size a script gives.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>

#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kBudget{300};
// Far above the budget, far below a hang.
constexpr std::chrono::seconds kLimit{10};

// The inverting item draws beside each stopped one: every call has the short budget, or room for
// the inverting item's frame where that is more.
class ScriptBudget : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    budget_ = BudgetBeside(FrameTimeOf({InvertingItem()}), kBudget);
    SetScriptTimeBudget(budget_);
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }

  std::chrono::milliseconds budget_{kBudget};
};

std::string EndlessCallback(const std::string& body) {
  return "({ RenderNonFace: function (f) { " + body + " }, SetParam: function (n, v) { this.v = v; return 1; },"
         " GetParam: function (n) { return this.v; } })";
}

// A call another thread makes `after` into a frame, which holds the global mutex by then: what the
// call gave, how long it waited, and how long the frame took.
template <class Gave>
struct CallBeside {
  Gave gave{};
  Interval waited{};
  Interval frame{};
};
template <class Call, class Frame>
auto CallDuringFrame(std::chrono::milliseconds after, Call&& call, Frame&& frame) {
  CallBeside<decltype(call())> beside;
  std::atomic<bool> frame_started{false};
  std::thread caller([&] {
    while (!frame_started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(after);
    const Stopwatch stopwatch;
    beside.gave = call();
    beside.waited = stopwatch.Read();
  });
  frame_started = true;
  beside.frame = TimeOf(frame);
  caller.join();
  return beside;
}

TEST_P(ScriptBudget, EndlessCallbacksAreStoppedAndTheFrameGoesOn) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"loop", "while (true) {}"},
      {"tail recursion", "'use strict'; var f = function (n) { return f(n + 1); }; return f(0);"},
      {"catching the stop", "while (true) { try { while (true) {} } catch (e) {} }"},
      {"finally", "try { while (true) {} } finally { while (true) {} }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithRoomLeft(budget_, [&](std::chrono::milliseconds budget, WorkEnded& ended) {
      SetScriptTimeBudget(budget);
      const int endless = CreateItem({{"script.js", EndlessCallback(c.body)}});
      ASSERT_GT(endless, 0);
      ended.Expect("the inverting item's frame before it", InvertingItemIsRight());
      LogCapture log;
      const Stopwatch stopwatch;
      // The endless item draws nothing; the inverting item after it still draws.
      ended.Expect("the inverting item's frame beside it", FrameGives({endless, invert_}, Inverted(input_)));
      const Interval took = stopwatch.Read();
      EXPECT_GE(took.wall, budget);
      EXPECT_TRUE(EndedWithin(took, budget + kLimit));
      EXPECT_TRUE(log.Has(BudgetStopText())) << log.text();
      EXPECT_TRUE(NoItemFrameIsRight());
      ended.Expect("its SetParam after the stop", Gave(vkItemSetParamd(endless, "v", 3.0), 1));
      vkDestroyItem(endless);
    });
  }
}

TEST_P(ScriptBudget, AnEndlessScriptJsMakesNoItem) {
  for (const char* script : {"while (true) {}", "(function f() { return f(); })()",
                             "({ a: (function () { for (;;) {} })() })",
                             "for (;;) { try { for (;;) {} } catch (e) {} }"}) {
    SCOPED_TRACE(script);
    LogCapture log;
    const Stopwatch stopwatch;
    EXPECT_EQ(CreateItemInBudget({{"script.js", script}}), 0);
    EXPECT_TRUE(EndedWithin(stopwatch.Read(), budget_ + kLimit));
    // One line says why the item is not made.
    EXPECT_EQ(log.Count(BudgetStopText()), 1u) << log.text();
  }
  WithRoomLeft(budget_, [&](std::chrono::milliseconds budget, WorkEnded& ended) {
    SetScriptTimeBudget(budget);
    ended.Expect("the inverting item's frame after them", InvertingItemIsRight());
  });
  EXPECT_TRUE(NoItemFrameIsRight());
}

TEST_P(ScriptBudget, AnotherThreadsLockedCallProceedsAfterTheStop) {
  const int endless = CreateItem({{"script.js", EndlessCallback("while (true) {}")}});
  const int other = CreateItem({{"script.js", EndlessCallback("")}});
  ASSERT_GT(endless, 0);
  ASSERT_GT(other, 0);
  WithRoomLeft(budget_, [&](std::chrono::milliseconds budget, WorkEnded& ended) {
    SetScriptTimeBudget(budget);
    // The other thread's call takes the global mutex.
    const auto beside = CallDuringFrame(
        50ms, [&] { return vkItemSetParamd(other, "v", 7.0); }, [&] { RenderRgba(input_, kW, kH, {endless}); });
    ended.Expect("the other thread's call of another item", Gave(beside.gave, 1));
    EXPECT_TRUE(EndedWithin(beside.waited, budget + kLimit));
    EXPECT_TRUE(EndedWithin(beside.frame, budget + kLimit));
    ended.Expect("a read of what it set", Gave(vkItemGetParamd(other, "v"), 7.0));
    EXPECT_TRUE(NoItemFrameIsRight());
    ended.Expect("the inverting item's frame after it", InvertingItemIsRight());
  });
}

KELO_ISOLATION_CONTEXTS(ScriptBudget);

// The bound on each call: the budget and a second. The sanitizer builds run the engine several
// times slower between two time checks.
constexpr TimeBound kSlack = kOverrun;

// A call into a built-in whose work grows with what the script gives, and a part of the error it
// ends with: stopped past the budget, or refused at once past the engine's size limits.
struct BuiltInCall {
  const char* call;
  const char* error;
  // Where the step has its own set-up before it, that script: the budget leaves room for its
  // measured time, so that the stop comes in the step.
  const char* setup = nullptr;
};
constexpr const char* kStopped = kBudgetStopEnd;
constexpr char kRefused[] = "RangeError";

// Array-likes of length 1e8, 1e9 and 2^32 - 1 (holes everywhere), strings and buffers at the
// engine's size limit, and loops of calls that each walk 16 million bytes.
const BuiltInCall kBuiltInCalls[] = {
    {"Array.prototype.shift.call({length: 1e8})", kStopped},
    {"Array.prototype.reverse.call({length: 1e8})", kStopped},
    {"Array.prototype.indexOf.call({length: 1e9}, 5)", kStopped},
    {"Array.prototype.lastIndexOf.call({length: 1e9}, 5)", kStopped},
    {"Array.prototype.join.call({length: 4294967295})", kStopped},
    {"new Array(3e7).join('x')", kStopped},
    {"new Array(4294967295).join()", kStopped},
    {"String(new Array(4294967295))", kStopped},
    {"Array.prototype.toLocaleString.call({length: 1e9})", kStopped},
    {"Array.prototype.sort.call({length: 1e9, 0: 2, 1: 1})", kStopped},
    {"Array.prototype.sort.call({length: 2147483647, 5: 1}, function (a, b) { return a - b; })", kStopped},
    {"Array.prototype.splice.call({length: 1e9}, 0, 1e9)", kStopped},
    {"Array.prototype.splice.call({length: 1e9}, 1, 0, 'x')", kStopped},
    {"Array.prototype.slice.call({length: 1e9})", kStopped},
    {"[].concat(new Array(4294967294))", kStopped},
    {"Array.prototype.unshift.call({length: 1e9}, 1)", kStopped},
    {"Array.prototype.every.call({length: 4294967295}, function () { return true; })", kStopped},
    {"Array.prototype.some.call({length: 4294967295}, function () { return false; })", kStopped},
    {"Array.prototype.forEach.call({length: 4294967295}, function () {})", kStopped},
    {"Array.prototype.map.call({length: 4294967295}, function (x) { return x; })", kStopped},
    {"Array.prototype.filter.call({length: 4294967295}, function () { return true; })", kStopped},
    {"Array.prototype.reduce.call({length: 4294967295, 0: 1}, function (a, b) { return a + b; })", kStopped},
    {"Array.prototype.reduceRight.call({length: 4294967295, 4294967294: 1}, function (a, b) { return a + b; })",
     kStopped},
    {"Array.apply(null, {length: 1e9})", kRefused},
    {"new Array(4294967296)", kRefused},
    {"JSON.stringify(new Array(4294967295))", kStopped},
    {"JSON.parse('[' + '0,'.repeat(8e6) + '0]')", kStopped},
    {"'x'.repeat(4294967295)", kRefused},
    {"'x'.repeat(1e8)", kRefused},
    {"'a'.repeat(16e6).indexOf('a'.repeat(8e6) + 'b')", kStopped},
    {"'a'.repeat(16e6).split('a'.repeat(8e6) + 'b')", kStopped},
    {"'a'.repeat(16e6).replace('a'.repeat(8e6) + 'b', '')", kStopped},
    {"var a = 'a'.repeat(16e6) + 'b', b = 'a'.repeat(16e6) + 'c'; for (;;) a < b;", kStopped},
    {"new RegExp('(?:a|a)'.repeat(25) + 'b').exec('a'.repeat(25))", kStopped},
    {"eval('1;'.repeat(8e6))", kStopped},
    {"for (var k in 'x'.repeat(4e6)) {}", kStopped},
    {"Object.keys(new Uint8Array(4e6))", kStopped},
    {"new Uint8Array(4294967295)", kRefused},
    {"new Uint8Array({length: 1e9})", kRefused},
    {"new ArrayBuffer(1e9)", kRefused},
    {"new Buffer(1e9)", kRefused},
    {"var a = new Uint8Array(16e6), b = new Uint8ClampedArray(16e6); for (;;) b.set(a);", kStopped},
    {"var b = new Buffer(16e6); for (;;) b.fill('ab');", kStopped},
    {"var a = new Buffer(16e6), b = new Buffer(16e6); for (;;) a.equals(b);", kStopped},
    {"var a = new Buffer(16e6), b = new Buffer(16e6); for (;;) a.copy(b);", kStopped},
    {"var b = new Buffer(4e6); for (;;) b.toJSON();", kStopped},
};

// The text of blocks * 676 records, each head + a string of 64 bytes + tail, between open and close;
// head is of an odd length, head and tail together of an even one. The strings are 'a' but for bytes
// 55, 56, 61 and 62, which spell the record's number in base 26: a hash that reads only every third
// byte of a string this long (63, 60, ..., 3) cannot tell any two apart, and comparing two of them
// reads them nearly whole.
#define KELO_CRAFTED \
  "function crafted(blocks, open, head, tail, close) {" \
  " var r = head.length + 64 + tail.length, n = blocks * 676, b = new Buffer(n * r + 2), w = [];" \
  " var u = new Uint16Array(b.buffer), step = r / 2; b.fill(head + 'a'.repeat(64) + tail);" \
  " b[0] = open.charCodeAt(0); b[n * r] = close.charCodeAt(0); b[n * r + 1] = 32;" \
  " for (var j = 0; j < 676; j++) w.push(97 + j % 26 | (97 + (j / 26 | 0)) << 8);" \
  " for (var h = 0, q = (head.length + 55) / 2; h < blocks; h++)" \
  "  for (var l = 0, v = w[h]; l < 676; l++, q += step) { u[q] = w[l]; u[q + 3] = v; }" \
  " return b.toString(); }"

constexpr BuiltInCall kCraftedStrings{
    KELO_CRAFTED " var t = crafted(116, '[', ', \"', '\"', ']'); for (;;) JSON.parse(t);", kStopped};
constexpr BuiltInCall kCraftedKeys{
    KELO_CRAFTED " var o = JSON.parse(crafted(45, '{', ', \"', '\":0', '}')), k = Object.keys(o).pop(); for (;;) o[k];",
    kStopped};

// A list far deeper than the collector's recursion limit.
#define KELO_LONG_LIST "var l = {}; for (var c = l, i = 0; i < 4e5; i++) { c.n = {}; c = c.n; }"

// Single steps whose work grows with what the script gives: a class of a million ranges, a
// backreference to a long capture, a case-insensitive class (compiled by the constructor and in eval
// text), patterns of many alternatives, case conversion outside ASCII, numbers to text, date text,
// deep prototype chains, bound arguments, the scope record and registers of a function of many
// variables, the arguments .apply() unpacks and a chain of .call()s moves once a link, the slots of
// an emptied array part that enumeration looks at, collections over a list far deeper than the
// collector's recursion limit (under a budget that leaves time to make it), and strings made to
// share a hash: JSON text of 78,416 of them (5 MB, made in a Buffer), and an object of 30,420 such
// keys.
const BuiltInCall kEngineSteps[] = {
    {"new RegExp('[' + 'b'.repeat(1e6) + ']').exec('c'.repeat(3e4));", kStopped},
    {"/(a*)\\1c/.exec('a'.repeat(3e5));", kStopped},
    {"new RegExp('[' + '\\\\u0000-\\\\uffff'.repeat(20000) + ']', 'i');", kStopped},
    {"eval('/[' + '\\\\u0000-\\\\uffff'.repeat(20000) + ']/i');", kStopped},
    {"for (;;) new RegExp('|'.repeat(3e5));", kStopped},
    {"for (;;) eval('/' + '|'.repeat(3e5) + '/');", kStopped},
    {"var p = '|'.repeat(3000); for (;;) new RegExp(p);", kStopped},
    {"for (;;) /x/i.exec('\\uffff'.repeat(1e5));", kStopped},
    {"var s = '\\u00df'.repeat(5e6); for (;;) s.toUpperCase();", kStopped},
    {"for (;;) (1.7976931348623157e308).toString(3);", kStopped},
    {"for (;;) (5e-324).toString(2);", kStopped},
    {"var s = ' '.repeat(16e6); for (;;) Date.parse(s);", kStopped},
    {"var o = {}; for (var i = 0; i < 9990; i++) o = Object.create(o); for (;;) o instanceof Array;", kStopped},
    {"var g = Function.prototype.bind.apply(function () {}, [null].concat(new Array(5e5))); for (;;) g.bind(null);",
     kStopped},
    {"var v = Array.apply(null, {length: 60000}).map(function (x, i) { return 'a' + i; });"
     " var f = new Function('var ' + v.join(',') + '; eval(\"1\"); return 1;'); for (;;) f();",
     kStopped},
    {"var v = Array.apply(null, {length: 60000}).map(function (x, i) { return 'a' + i; });"
     " var f = new Function('var ' + v.join(',') + '; return 1;'); for (;;) f();",
     kStopped},
    {"var a = [0]; while (a.length < 1e5) a = a.concat(a); var f = function () {}; for (;;) f.apply(null, a);",
     kStopped},
    {"var c = Function.prototype.call, a = [c]; while (a.length < 3e4) a = a.concat(a); a.push(function () {});"
     " for (;;) c.apply(c, a);",
     kStopped},
    {"var a = [0]; while (a.length < 1e5) a = a.concat(a); a.length = 0; for (;;) Object.keys(a);", kStopped},
    {KELO_LONG_LIST " for (;;) Duktape.gc();", kStopped, KELO_LONG_LIST},
    kCraftedStrings,
    kCraftedKeys,
};

// The inverting item draws beside each stopped one, and another item answers: every call has the
// short budget, or room for the inverting item's frame where that is more.
class BuiltInBudget : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    budget_ = BudgetBeside(FrameTimeOf({InvertingItem()}), budget_);
    SetScriptTimeBudget(budget_);
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }

  // The budget the call has: the short one, or room for the step's own set-up where that is more.
  std::chrono::milliseconds BudgetOf(const BuiltInCall& c) {
    if (!c.setup) return budget_;
    // The set-up alone, as an item's script.js under the untimed budget.
    const ScopedScriptBudget untimed(kRoomyBudget);
    return BudgetBeside(SlowestOfThree([&] { vkDestroyItem(CreateItem({{"script.js", std::string(c.setup) + "\n({})"}})); }),
                        budget_);
  }

  // script.js makes the call: no item, the error logged, and a good item's frame is right after.
  void ExpectStoppedAtEvaluation(const BuiltInCall& c) {
    WithRoomLeft(BudgetOf(c), [&](std::chrono::milliseconds budget, WorkEnded& ended) {
      SetScriptTimeBudget(budget);
      LogCapture log;
      const Stopwatch stopwatch;
      EXPECT_EQ(CreateItemInBudget({{"script.js", std::string(c.call) + "\n({})"}}), 0);
      EXPECT_TRUE(EndedWithin(stopwatch.Read(), budget + kSlack));
      EXPECT_TRUE(log.Has(c.error)) << log.text();
      ended.Expect("the inverting item's frame after it", InvertingItemIsRight());
    });
  }

  // A frame callback makes the call while another thread asks another item for a parameter: the
  // frame and the other thread's wait end within the bound, the error is logged, the inverting
  // item after the failing one still draws, and the next frame is right.
  void ExpectStoppedInAFrame(const BuiltInCall& c) {
    WithRoomLeft(BudgetOf(c), [&](std::chrono::milliseconds budget, WorkEnded& ended) {
      SetScriptTimeBudget(budget);
      const int item = CreateItem({{"script.js", EndlessCallback(c.call)}});
      const int other = CreateItem({{"script.js", EndlessCallback("")}});
      ASSERT_GT(item, 0);
      ASSERT_GT(other, 0);
      ASSERT_EQ(vkItemSetParamd(other, "v", 5.0), 1);
      ended.Expect("the inverting item's frame before it", InvertingItemIsRight());
      LogCapture log;
      const auto beside = CallDuringFrame(20ms, [&] { return vkItemGetParamd(other, "v"); }, [&] {
        ended.Expect("the inverting item's frame beside it", FrameGives({item, invert_}, Inverted(input_)));
      });
      EXPECT_TRUE(EndedWithin(beside.frame, budget + kSlack));
      EXPECT_TRUE(EndedWithin(beside.waited, budget + kSlack));
      ended.Expect("the other thread's call of another item", Gave(beside.gave, 5.0));
      EXPECT_TRUE(log.Has(c.error)) << log.text();
      ended.Expect("the inverting item's frame after it", InvertingItemIsRight());
      vkDestroyItem(other);
      vkDestroyItem(item);
    });
  }

  // The library itself calls into the item: its GetParam, its Destroy, and the finalizer of its
  // script object, which runs when the library drops the item. Each returns within the bound, and
  // a good item's frame is right after.
  void ExpectStoppedInLibraryCalls(const BuiltInCall& c) {
    WithRoomLeft(BudgetOf(c), [&](std::chrono::milliseconds budget, WorkEnded& ended) {
      SetScriptTimeBudget(budget);
      const std::string call(c.call);
      const int item = CreateItem(
          {{"script.js", "var item = { GetParam: function (n) { " + call + " }, Destroy: function () { " + call +
                             " } };\nDuktape.fin(item, function () { " + call + " });\nitem"}});
      ASSERT_GT(item, 0);
      LogCapture log;
      EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(vkItemGetParamd(item, "x"), 0.0); }), budget + kSlack))
          << "GetParam";
      EXPECT_TRUE(log.Has(c.error)) << log.text();
      // The next frame destroys it: Destroy, then the finalizer once the script object is dropped.
      vkDestroyItem(item);
      EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_TRUE(NoItemFrameIsRight()); }), 2 * budget + 2 * kSlack))
          << "Destroy and the finalizer";
      EXPECT_TRUE(log.Has("vkRenderItemsEx2: item " + std::to_string(item))) << log.text();
      ended.Expect("the inverting item's frame after it", InvertingItemIsRight());
    });
  }

  std::chrono::milliseconds budget_{100};
};

TEST_P(BuiltInBudget, LongEngineStepsInTheLibrarysCallsIntoAnItemEndWithinTheBudget) {
  for (const BuiltInCall& c : kEngineSteps) {
    SCOPED_TRACE(c.call);
    ExpectStoppedInLibraryCalls(c);
  }
}

// An item that sets the engine's error hooks leaves nothing that runs for another item: the hooks
// do not take, and another item's errors take as long while it lives, and after it is gone, as
// before it came. Nothing is stopped: every call has the untimed budget, and had the hooks taken,
// each error of the other item's frame would cost a call of the slow hook, timed here.
TEST_P(BuiltInBudget, AnItemsErrorHooksNeverRunForAnotherItemsErrors) {
  const ScopedScriptBudget untimed(kRoomyBudget);
  const char* slow_work = "Array.prototype.shift.call({length: 1e5});";
  const int timer = CreateItem({{"script.js", std::string("({ GetParam: function () { ") + slow_work + " return 1; } })"}});
  ASSERT_GT(timer, 0);
  const auto hook = SlowestOfThree([&] { EXPECT_EQ(vkItemGetParamd(timer, "x"), 1.0); });
  vkDestroyItem(timer);
  const int thrower = CreateItem(
      {{"script.js", EndlessCallback("for (var i = 0; i < 50; i++) { try { null.x; } catch (e) {} }"
                                     " throw new Error('once');")}});
  ASSERT_GT(thrower, 0);
  ASSERT_TRUE(InvertingItemIsRight());
  const std::string slow_hook = std::string("function (e) { ") + slow_work + " return e; }";
  // The fastest of three frames of each, taken in turn: the machine is shared.
  Interval alone{Clock::duration::max()}, beside{Clock::duration::max()}, after{Clock::duration::max()};
  const auto frame = [&](Interval& fastest) {
    const Interval took = TimeOf([&] { EXPECT_TRUE(FrameGives({thrower, invert_}, Inverted(input_))); });
    if (took.wall < fastest.wall) fastest = took;
  };
  for (int round = 0; round < 3; ++round) {
    frame(alone);
    const int hooks = CreateItem(
        {{"script.js", "Duktape.errCreate = " + slow_hook + ";\nDuktape.errThrow = " + slow_hook +
                           ";\n({ GetParam: function () { return typeof Duktape.errCreate + ' ' + typeof Duktape.errThrow; } })"}});
    ASSERT_GT(hooks, 0);
    EXPECT_EQ(ItemText(hooks, "hooks"), "undefined undefined");
    frame(beside);
    vkDestroyItem(hooks);
    ASSERT_TRUE(InvertingItemIsRight());
    frame(after);
  }
  EXPECT_TRUE(EndedWithin(beside, 2 * alone.wall + hook));
  EXPECT_TRUE(EndedWithin(after, 2 * alone.wall + hook));
  vkDestroyItem(thrower);
}

// Script text the library compiles at evaluation, before any of it runs: the compiler is stopped.
TEST_P(BuiltInBudget, ScriptJsWhoseCompilingOutlastsTheBudgetMakesNoItem) {
  std::string ranges;
  for (int i = 0; i < 20000; ++i) ranges += "\\u0000-\\uffff";
  LogCapture log;
  const Stopwatch stopwatch;
  EXPECT_EQ(CreateItemInBudget({{"script.js", "var r = /[" + ranges + "]/i;\n({})"}}), 0);
  EXPECT_TRUE(EndedWithin(stopwatch.Read(), budget_ + kSlack));
  EXPECT_TRUE(log.Has(kStopped)) << log.text();
  EXPECT_TRUE(InvertingItemIsRight());
}

TEST_P(BuiltInBudget, LongBuiltInCallsInScriptJsEndWithAScriptError) {
  for (const auto& table : {std::span<const BuiltInCall>(kBuiltInCalls), std::span<const BuiltInCall>(kEngineSteps)}) {
    for (const BuiltInCall& c : table) {
      SCOPED_TRACE(c.call);
      ExpectStoppedAtEvaluation(c);
    }
  }
}

TEST_P(BuiltInBudget, LongBuiltInCallsInAFrameEndWithAScriptErrorAndTheFrameGoesOn) {
  for (const auto& table : {std::span<const BuiltInCall>(kBuiltInCalls), std::span<const BuiltInCall>(kEngineSteps)}) {
    for (const BuiltInCall& c : table) {
      SCOPED_TRACE(c.call);
      ExpectStoppedInAFrame(c);
    }
  }
}

// Every property the library reads of an item is a call into its script; all of one exported call
// share one budget, so an item that is a proxy whose traps never end holds no frame longer than the
// bound, and no parameter call either.
TEST_P(BuiltInBudget, AnItemWhosePropertiesNeverAnswerHoldsEachCallWithinTheBound) {
  const char* endless = "function () { for (;;) {} }";
  const std::string script = std::string("new Proxy({}, { get: ") + endless + ", has: function () { return true; } })";
  int item = 0;
  EXPECT_TRUE(EndedWithin(TimeOf([&] { item = CreateItem({{"script.js", script}}); }), budget_ + kSlack)) << "creation";
  if (item > 0) {
    InvertingItem();
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_TRUE(EndedWithin(TimeOf([&] { RenderRgba(input_, kW, kH, {item, invert_}); }), budget_ + kSlack))
          << "frame " << frame;
    }
    EXPECT_TRUE(EndedWithin(TimeOf([&] { vkItemGetParamd(item, "x"); }), budget_ + kSlack)) << "vkItemGetParamd";
    vkDestroyItem(item);
  }
  WithRoomLeft(budget_, [&](std::chrono::milliseconds budget, WorkEnded& ended) {
    SetScriptTimeBudget(budget);
    ended.Expect("the inverting item's frame after it", InvertingItemIsRight());
  });
}

// The bound holds at the budget items run under: a call stopped after 3 s is back within 4 s.
class BuiltInDefaultBudget : public BuiltInBudget {
 protected:
  BuiltInDefaultBudget() { budget_ = kDefaultScriptTimeBudget; }
};

// The strings made to share a hash too: making their 5 MB of text takes a good part of the lowered
// budget.
TEST_P(BuiltInDefaultBudget, ALongBuiltInCallIsBackWithinTheBudgetAndASecond) {
  const BuiltInCall shift{"Array.prototype.shift.call({length: 4294967295})", kStopped};
  for (const BuiltInCall& c : {shift, kCraftedStrings, kCraftedKeys}) {
    SCOPED_TRACE(c.call);
    ExpectStoppedAtEvaluation(c);
    ExpectStoppedInAFrame(c);
  }
}

// An item that kept a long list in a global and is gone leaves later items' destruction frames and
// vkDestroyAllItems about as fast as an item that kept nothing does, measured in the same run (the
// fastest of three each: the machine is shared).
TEST_P(BuiltInDefaultBudget, ALongListAGoneItemKeptLeavesLaterDestructionsFast) {
  struct Fastest {
    Interval frame{Clock::duration::max()};
    Interval destroy_all{Clock::duration::max()};
  };
  const auto faster = [](Interval& fastest, const Interval& took) {
    if (took.wall < fastest.wall) fastest = took;
  };
  // After an item that kept `keeping` is gone, a later item's destruction frame and
  // vkDestroyAllItems, each kept where it is the fastest yet.
  const auto after_an_item_that_kept = [&](const std::string& keeping, Fastest& fastest) {
    SetScriptTimeBudget(kRoomyBudget);
    const int keeper = CreateItem({{"script.js", keeping + "\n({})"}});
    SetScriptTimeBudget(budget_);
    EXPECT_GT(keeper, 0);
    vkDestroyItem(keeper);
    EXPECT_TRUE(NoItemFrameIsRight());  // the keeper's destruction frame
    const int later = CreateItem({{"script.js", InvertingScript()}});
    EXPECT_GT(later, 0);
    vkDestroyItem(later);
    faster(fastest.frame, TimeOf([&] { EXPECT_TRUE(NoItemFrameIsRight()); }));
    invert_ = 0;
    EXPECT_TRUE(InvertingItemIsRight());
    faster(fastest.destroy_all, TimeOf([] { vkDestroyAllItems(); }));
    invert_ = 0;
  };
  // Taken in turn, three of each, so that the machine's load weighs on both alike.
  Fastest control, list;
  for (int round = 0; round < 3; ++round) {
    after_an_item_that_kept("var kept = {};", control);
    after_an_item_that_kept("var kept = {}; for (var c = kept, i = 0; i < 4e5; i++) { c.n = {}; c = c.n; }", list);
  }
  // About as fast: within a tenth of a second.
  constexpr TimeBound kCloseTo{0ms, 100ms * kTreeFactor};
  EXPECT_TRUE(EndedWithin(list.frame, control.frame.wall + kCloseTo));
  EXPECT_TRUE(EndedWithin(list.destroy_all, control.destroy_all.wall + kCloseTo));
}

// The budget does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, BuiltInBudget, ::testing::Values(GLVariant::Compat33), VariantLabel);
INSTANTIATE_TEST_SUITE_P(Contexts, BuiltInDefaultBudget, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
