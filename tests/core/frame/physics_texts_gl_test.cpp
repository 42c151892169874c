// The physics natives' texts are bounded by what they describe and parsed under the item's budget:
// a text longer than a world of bodies or a skeleton takes, or of more values, is refused at once
// with one line and adds nothing, even handed in the last moments of the item's budget; one within
// the bounds is parsed whole and its bodies made.
#include <chrono>
#include <cstdint>
#include <string>

#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

using PhysicsTexts = IsolationTest;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// After `spend` ms of its own work in the frame, the item hands the natives the text `kind` makes:
// 16 MiB of eight million zeros, or 2 MiB of a million (within the length, past the values).
constexpr char kScript[] = R"JS(
function zeros(n) { return '{"a": [0' + ',0'.repeat(n - 1) + ']}'; }
({
  task: '', spend: 0,
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return n === 'inited' ? String(Vantelisk.IsPhysicsInited()) : String(this[n]); },
  RenderNonFace: function () {
    if (!this.task) return;
    var t0 = Date.now(), text = this.task === 'long' ? zeros((8 << 20) - 4) : zeros(1 << 20);
    while (Date.now() - t0 < this.spend) {}
    Vantelisk.InitPhysics(text, text, 'item', [0, 0, 0]);
    var f = { skeletonData: text };
    Vantelisk.UpdatePhysics(f, 0);
  }
})
)JS";

TEST_P(PhysicsTexts, TextsPastWhatTheyDescribeAreRefusedAtOnceAtTheBudgetsEnd) {
  const int item = CreateItem({{"script.js", kScript}});
  ASSERT_GT(item, 0);
  const uint64_t before = ProcessMemoryInUse();
  struct Case {
    const char* task;
    const char* line;
  };
  for (const Case& c : {Case{"long", "the physics JSON: 16777216 bytes, above the limit of 4194304"},
                        Case{"many", "the physics JSON: more than 131072 values, the limit"}}) {
    SCOPED_TRACE(c.task);
    vkItemSetParams(item, "task", c.task);  // set again: a frame the budget ended keeps it
    // Time enough left for the calls, whatever the machine's load: a text parsed whole takes seconds.
    vkItemSetParamd(item, "spend", double((kDefaultScriptTimeBudget - std::chrono::milliseconds(500)).count()));
    LogCapture log;
    const Interval took = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
    EXPECT_TRUE(EndedWithin(took, PromisedBound(kDefaultScriptTimeBudget) + std::chrono::milliseconds(500)));
    vkItemSetParams(item, "task", "");
    EXPECT_EQ(ItemText(item, "inited"), "0");  // no world was made
    // The bodies' text, and the joints' where the budget left time for it.
    EXPECT_GE(log.Count(c.line), 1u) << log.text();
    const uint64_t now = ProcessMemoryInUse();
    EXPECT_LT(now, before + 200'000'000) << (now - before) / kMiB << " MiB more";
  }
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(PhysicsTexts);

}  // namespace
}  // namespace kelo::test
