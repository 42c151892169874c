// Scripts that never end: a callback, an item's script.js, tail recursion and a script that
// catches the stop all come back within the (lowered) budget with a logged script error; the
// global mutex is given back, so another thread's locked call proceeds, and later frames are right.
// So do the engine's built-ins that loop in C over a length, a count or a size a script gives.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "script/script_budget.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kBudget{300};
// Far above the budget, far below a hang.
constexpr std::chrono::seconds kLimit{10};

class ScriptBudget : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    SetScriptTimeBudget(kBudget);
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }
};

std::string EndlessCallback(const std::string& body) {
  return "({ RenderNonFace: function (f) { " + body + " }, SetParam: function (n, v) { this.v = v; return 1; },"
         " GetParam: function (n) { return this.v; } })";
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
    const int endless = CreateItem({{"script.js", EndlessCallback(c.body)}});
    ASSERT_GT(endless, 0);
    ASSERT_TRUE(InvertingItemIsRight());
    LogCapture log;
    const auto start = Clock::now();
    // The endless item draws nothing; the inverting item after it still draws.
    EXPECT_TRUE(FrameGives({endless, invert_}, Inverted(input_)));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, kBudget);
    EXPECT_LT(took, kLimit);
    EXPECT_TRUE(log.Has("duk error:RangeError: execution timeout")) << log.text();
    EXPECT_TRUE(NoItemFrameIsRight());
    EXPECT_EQ(vkItemSetParamd(endless, "v", 3.0), 1);
    vkDestroyItem(endless);
  }
}

TEST_P(ScriptBudget, AnEndlessScriptJsMakesNoItem) {
  for (const char* script : {"while (true) {}", "(function f() { return f(); })()",
                             "({ a: (function () { for (;;) {} })() })"}) {
    SCOPED_TRACE(script);
    LogCapture log;
    const auto start = Clock::now();
    EXPECT_EQ(CreateItem({{"script.js", script}}), 0);
    EXPECT_LT(Clock::now() - start, kLimit);
    EXPECT_TRUE(log.Has("execution timeout")) << log.text();
  }
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_TRUE(NoItemFrameIsRight());
}

TEST_P(ScriptBudget, AnotherThreadsLockedCallProceedsAfterTheStop) {
  const int endless = CreateItem({{"script.js", EndlessCallback("while (true) {}")}});
  const int other = CreateItem({{"script.js", EndlessCallback("")}});
  ASSERT_GT(endless, 0);
  ASSERT_GT(other, 0);
  std::atomic<bool> frame_started{false};
  std::atomic<int64_t> waited_ms{-1};
  int set_result = 0;
  std::thread caller([&] {
    while (!frame_started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the frame holds the mutex by now
    const auto start = Clock::now();
    set_result = vkItemSetParamd(other, "v", 7.0);  // takes the global mutex
    waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  });
  frame_started = true;
  const auto start = Clock::now();
  RenderRgba(input_, kW, kH, {endless});
  const auto frame = Clock::now() - start;
  caller.join();
  EXPECT_EQ(set_result, 1);
  EXPECT_GE(waited_ms.load(), 0);
  EXPECT_LT(std::chrono::milliseconds(waited_ms.load()), kLimit);
  EXPECT_LT(frame, kLimit);
  EXPECT_EQ(vkItemGetParamd(other, "v"), 7.0);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
}

KELO_ISOLATION_CONTEXTS(ScriptBudget);

// A call into a built-in whose work grows with what the script gives, and a part of the error it
// ends with: stopped past the budget, or refused at once past the engine's size limits.
struct BuiltInCall {
  const char* call;
  const char* error;
};
constexpr char kStopped[] = "RangeError: execution timeout";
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

// The bound on each call: the budget and a second. The sanitizer builds run the engine several
// times slower between two time checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kSlack{4000};
#else
constexpr std::chrono::milliseconds kSlack{1000};
#endif

class BuiltInBudget : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    SetScriptTimeBudget(budget_);
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }

  // script.js makes the call: no item, the error logged, and a good item's frame is right after.
  void ExpectStoppedAtEvaluation(const BuiltInCall& c) {
    LogCapture log;
    const auto start = Clock::now();
    EXPECT_EQ(CreateItem({{"script.js", std::string(c.call) + "\n({})"}}), 0);
    EXPECT_LT(Clock::now() - start, budget_ + kSlack);
    EXPECT_TRUE(log.Has(c.error)) << log.text();
    EXPECT_TRUE(InvertingItemIsRight());
  }

  // A frame callback makes the call while another thread asks another item for a parameter: the
  // frame and the other thread's wait end within the bound, the error is logged, the inverting
  // item after the failing one still draws, and the next frame is right.
  void ExpectStoppedInAFrame(const BuiltInCall& c) {
    const int item = CreateItem({{"script.js", EndlessCallback(c.call)}});
    const int other = CreateItem({{"script.js", EndlessCallback("")}});
    ASSERT_GT(item, 0);
    ASSERT_GT(other, 0);
    ASSERT_EQ(vkItemSetParamd(other, "v", 5.0), 1);
    ASSERT_TRUE(InvertingItemIsRight());
    std::atomic<bool> frame_started{false};
    Clock::duration waited{};
    double read = 0;
    std::thread caller([&] {
      while (!frame_started.load()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the frame holds the mutex by now
      const auto start = Clock::now();
      read = vkItemGetParamd(other, "v");
      waited = Clock::now() - start;
    });
    LogCapture log;
    frame_started = true;
    const auto start = Clock::now();
    EXPECT_TRUE(FrameGives({item, invert_}, Inverted(input_)));
    const auto frame = Clock::now() - start;
    caller.join();
    EXPECT_LT(frame, budget_ + kSlack);
    EXPECT_LT(waited, budget_ + kSlack);
    EXPECT_EQ(read, 5.0);
    EXPECT_TRUE(log.Has(c.error)) << log.text();
    EXPECT_TRUE(InvertingItemIsRight());
    vkDestroyItem(other);
    vkDestroyItem(item);
  }

  std::chrono::milliseconds budget_{100};
};

TEST_P(BuiltInBudget, LongBuiltInCallsInScriptJsEndWithAScriptError) {
  for (const BuiltInCall& c : kBuiltInCalls) {
    SCOPED_TRACE(c.call);
    ExpectStoppedAtEvaluation(c);
  }
}

TEST_P(BuiltInBudget, LongBuiltInCallsInAFrameEndWithAScriptErrorAndTheFrameGoesOn) {
  for (const BuiltInCall& c : kBuiltInCalls) {
    SCOPED_TRACE(c.call);
    ExpectStoppedInAFrame(c);
  }
}

// The bound holds at the budget items run under: a call stopped after 3 s is back within 4 s.
class BuiltInDefaultBudget : public BuiltInBudget {
 protected:
  BuiltInDefaultBudget() { budget_ = kDefaultScriptTimeBudget; }
};

TEST_P(BuiltInDefaultBudget, ALongBuiltInCallIsBackWithinTheBudgetAndASecond) {
  const BuiltInCall c{"Array.prototype.shift.call({length: 4294967295})", kStopped};
  ExpectStoppedAtEvaluation(c);
  ExpectStoppedInAFrame(c);
}

// The budget does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, BuiltInBudget, ::testing::Values(GLVariant::Compat33), VariantLabel);
INSTANTIATE_TEST_SUITE_P(Contexts, BuiltInDefaultBudget, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
