// An item out of memory after its budget is spent ends its frame like any other item stopped by
// its budget: the error it ends with is read where no request can fail for good, so the call
// returns within the budget and a second, the other item draws, and the host goes on.
#include <chrono>
#include <string>

#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {


using ItemOutOfMemory = UntimedTest;

TEST_P(ItemOutOfMemory, AnItemOutOfMemoryPastItsBudgetEndsItsFrames) {
  ASSERT_TRUE(InvertingItemIsRight());
  const struct Row {
    const char* name;
    const char* script;
    bool at_limit;  // its frames surely meet its memory limit, however fast the machine
  } rows[] = {
      {"small objects kept in every frame",
       "var keep = []; ({ RenderNonFace: function () {"
       " for (var i = 0; i < 250000; i++) keep.push({ i: i, s: 'x' }); } })",
       false},
      {"a realm filled at its creation, refused in a caught loop until its budget ends",
       "var keep = []; try { for (;;) keep.push(new ArrayBuffer(1 << 20)); } catch (e) {}\n"
       "({ RenderNonFace: function () { for (;;) { try { keep.push({ i: keep.length, s: 'x' }); } catch (e) {} } } })",
       true},
  };
  // The other item draws beside the filling one: room for its frame, where that is more.
  const std::chrono::milliseconds budget = BudgetBeside(FrameTimeOf({invert_}), std::chrono::milliseconds(150));
  const auto heap_bytes = [] { return HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes(); };
  const uint64_t held = heap_bytes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int filler = CreateItem({{"script.js", row.script}});
    ASSERT_GT(filler, 0);
    LogCapture log;
    for (int frame = 0; frame < 12; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const Watchdog hang(std::chrono::seconds(60));  // a call that never returns fails the test
      const ScopedScriptBudget timed(budget);
      EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_TRUE(FrameGives({filler, invert_}, Inverted(input_))) << "the other item draws"; }),
                              PromisedBound(budget)));
    }
    if (row.at_limit) {
      EXPECT_TRUE(log.Has(kBudgetStopEnd)) << log.text();
    }
    vkDestroyItem(filler);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_LT(heap_bytes(), held + (16 << 20)) << "what the item kept, or its errors, are still held";
    const int next = CreateItem(
        {{"script.js", "var keep = []; for (var i = 0; i < 64; i++) keep.push(new ArrayBuffer(1 << 20));\n({})"}});
    EXPECT_GT(next, 0) << "an item made now keeps 64 MiB";
    vkDestroyItem(next);
  }
  vkDestroyAllItems();
}

KELO_ISOLATION_CONTEXTS(ItemOutOfMemory);

}  // namespace
}  // namespace kelo::test
