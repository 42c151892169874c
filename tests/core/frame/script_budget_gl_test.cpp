// Scripts that never end: a callback, an item's script.js, tail recursion and a script that
// catches the stop all come back within the (lowered) budget with a logged script error; the
// global mutex is given back, so another thread's locked call proceeds, and later frames are right.
#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace kelo::test
