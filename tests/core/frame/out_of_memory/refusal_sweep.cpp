#include "tests/core/frame/out_of_memory/refusal_sweep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "support/promised_bounds.h"
#include "support/vkai_test_support.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {

namespace {


ScriptMemory& Memory() { return HeapStateOf(g_context.m_jscontext.get())->memory(); }

int LiveItems() {
  return int(std::count_if(g_context.m_items.begin(), g_context.m_items.end(), [](const auto& item) { return item != nullptr; }));
}

std::string ScreenQuadOfRawInputInverted() {
  return std::string("Vantelisk.RenderScreenQuad(\"") + kInvertShader +
         "\", { tex_in: Vantelisk.m_texid_raw_input }, this.opts);";
}

// A small item whose creation and frames reach the engine's error paths: errors made and caught,
// closures, built-ins that allocate, a native that draws (the raw input inverted, as the other
// item draws it).
const std::string& SweptScript() {
  static const std::string script =
      "var kept = [];\n"
      "function note(v) { kept.push(v); if (kept.length > 8) kept.shift(); }\n"
      "try { undefined.x; } catch (e) { note(e.message); }\n"
      "({ k: 1, opts: {}, RenderNonFace: function (f) {\n"
      "  try { note({ n: f.face_count, s: 'x' + kept.length }); } catch (e) { note(String(e)); }\n"
      "  try { null.x; } catch (e) { note(e.message); }\n"
      "  var self = this; [1, 2].forEach(function (v) { note(v + self.k); });\n"
      "  note(JSON.stringify({ a: [1, 2] }));\n  " +
      ScreenQuadOfRawInputInverted() + "\n} })";
  return script;
}

// The item beside the swept one: it draws the raw input inverted, and answers.
const std::string& OtherScript() {
  static const std::string script = "({ opts: {}, GetParam: function (n) { return n === 'alive' ? 1 : 0; },\n"
                                    "  RenderNonFace: function () { " +
                                    ScreenQuadOfRawInputInverted() + " } })";
  return script;
}

// An item whose frame spends its whole budget in a loop that asks for nothing: what it asks for
// after its stop comes after its budget's end.
constexpr char kSpinning[] = "({ RenderNonFace: function () { var o = { a: 1 }; for (;;) o.a++; } })";

constexpr std::chrono::milliseconds kBudget{1000};
constexpr std::chrono::milliseconds kShortBudget{30};
constexpr Phase kPhases[] = {
    {"creation", nullptr, kBudget, true, 0, false},
    {"first_frame", nullptr, kBudget, false, 0, false},
    {"warm_frame", nullptr, kBudget, false, 2, false},
    {"frame_past_its_budget", kSpinning, kShortBudget, false, 0, false},
    // The library reads the item for its destruction after the item's budget is spent.
    {"last_frame_past_its_budget", kSpinning, kShortBudget, false, 0, true},
};

constexpr uint64_t kRunOfRefusals = 48;
// How many swept creations come between two looks at the other item's frame and at the heap,
// which take many creations' time: what a step kept is still there at the next look.
constexpr uint64_t kLookEvery = 32;
// What the heap may hold more than before the sweep: the names the library pinned meanwhile.
constexpr uint64_t kHeldSlack = 64 << 10;

}  // namespace

std::vector<SweepCase> SweepCases(int creation_shards, bool by_item) {
  std::vector<SweepCase> cases;
  for (const Phase& phase : kPhases)
    for (Whose whose : {Whose::kItems, Whose::kEvery}) {
      if (whose == Whose::kItems && !by_item) continue;
      for (Refusal refusal : {Refusal::kOne, Refusal::kFromOn}) {
        const int shards = phase.creation ? creation_shards : 1;
        for (int shard = 0; shard < shards; ++shard) cases.push_back({phase, refusal, whose, shard, shards});
      }
    }
  return cases;
}

std::string SweepCaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  const SweepCase& c = info.param;
  std::string name = std::string(c.phase.name) + (c.whose == Whose::kItems ? "_items_" : "_every_") +
                     (c.refusal == Refusal::kOne ? "request" : "request_on");
  if (c.shards > 1) name += "_" + std::to_string(c.shard + 1) + "of" + std::to_string(c.shards);
  return name;
}

RefusalSweep::RefusalSweep() : GLTestBase(GLVariant::Compat33), input_(Gradient(kW, kH)) {}

void RefusalSweep::SetUp() {
#if defined(__SANITIZE_ADDRESS__)
  // What a refused request leaves behind is what the sweeps look for: the sanitizer tree runs
  // them with leak checks on (tests/CMakeLists.txt turns them off for other GL tests).
  const char* options = std::getenv("ASAN_OPTIONS");
  ASSERT_EQ(std::string(options ? options : "").find("detect_leaks=0"), std::string::npos) << options;
#endif
  GLTestBase::SetUp();
  SetUpLibraryOnThisContext();
  SetScriptTimeBudget(kRoomyBudget);
  other_ = CreateItem({{"script.js", OtherScript()}});
  ASSERT_GT(other_, 0);
  // The other item draws beside the swept one: the swept calls' budget leaves room for its frame.
  RenderRgba(input_, kW, kH, {other_});
  budget_ = BudgetBeside(SlowestOfThree([&] { RenderRgba(input_, kW, kH, {other_}); }), GetParam().phase.budget);
}

void RefusalSweep::TearDown() {
  SetScriptTimeBudget(kDefaultScriptTimeBudget);
  ReleaseLibraryGL();
  GLTestBase::TearDown();
}

::testing::AssertionResult RefusalSweep::OtherItemIsRight() {
  return FrameGives(input_, kW, kH, {other_}, Inverted(input_));
}

bool RefusalSweep::Step(Refuser& refuser, uint64_t n, uint32_t realm, const std::function<void()>& call) {
  const SweepCase& c = GetParam();
  const Watchdog hang(std::chrono::seconds(60));  // a call that never returns fails the test
  const ScopedScriptBudget timed(budget_);
  refuser.Plan(n, c.refusal == Refusal::kOne ? 1 : kRunOfRefusals, c.whose == Whose::kItems ? realm : ScriptMemory::kEveryRealm);
  const Interval took = TimeOf(call);
  const bool refused = refuser.Refused() > 0;
  refuser.Stop();
  EXPECT_TRUE(EndedWithin(took, PromisedBound(budget_)));
  return refused;
}

void RefusalSweep::Sweep(Refuser& refuser) {
  const SweepCase& c = GetParam();
  const std::string script = c.phase.script ? c.phase.script : SweptScript();
  ASSERT_TRUE(OtherItemIsRight());
  g_context.CollectScriptGarbage();
  const uint64_t held = Memory().TotalBytes();
  const int live = LiveItems();
  uint64_t steps = 0;
  for (uint64_t n = uint64_t(c.shard) + 1;; n += uint64_t(c.shards), ++steps) {
    SCOPED_TRACE("request " + std::to_string(n) + " refused");
    int item = 0;
    bool refused = false;
    if (c.phase.creation) {
      // The item has no realm yet: its requests are those of the realm made from now on.
      refused = Step(refuser, n, ScriptMemory::kNewRealms,
                     [&] { item = CreateItemInBudget(PackageEntries{{"script.js", script}}); });
    } else {
      item = CreateItem({{"script.js", script}});
      ASSERT_GT(item, 0);
      for (int i = 0; i < c.phase.warm_frames; ++i) RenderRgba(input_, kW, kH, {item, other_});
      const uint32_t realm = ItemRealmId(g_context.ItemAt(item).get());
      if (c.phase.goes_in_frame) vkDestroyItem(item);
      refused = Step(refuser, n, realm, [&] {
        const std::vector<uint8_t> out = RenderRgba(input_, kW, kH, {item, other_});
        if (c.whose == Whose::kItems) {
          EXPECT_LE(MaxDifference(out, Inverted(input_)), 1) << "the other item draws";
        }
      });
      if (c.phase.goes_in_frame) {
        // A frame the library could not make at all (its own request refused) leaves the item's
        // destruction to the next.
        if (c.whose == Whose::kItems) {
          EXPECT_FALSE(g_context.ItemAt(item)) << "the frame ends with the item";
        }
        EXPECT_TRUE(OtherItemIsRight());
        EXPECT_FALSE(g_context.ItemAt(item)) << "the next frame ends with the item";
        item = 0;
      } else {
        // The item goes on after what its frame met.
        const ScopedScriptBudget timed(budget_);
        EXPECT_TRUE(FrameGives(input_, kW, kH, {item, other_}, Inverted(input_)));
      }
    }
    // A later call works, and the other item is as it was.
    EXPECT_EQ(vkItemGetParamd(other_, "alive"), 1.0);
    if (item > 0) {
      vkDestroyItem(item);
      g_context.DestroyPendingItems();  // as the next frame would
    }
    EXPECT_EQ(LiveItems(), live) << "an item stayed behind";
    if (!c.phase.creation || steps % kLookEvery == 0 || !refused) {
      EXPECT_TRUE(OtherItemIsRight());
      g_context.CollectScriptGarbage();
      EXPECT_LE(Memory().TotalBytes(), held + kHeldSlack) << "the heap keeps what the calls made";
    }
    if (::testing::Test::HasFailure() || !refused) break;
  }
  EXPECT_GT(steps, 8u) << "the call asks for more than a few blocks";
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "what the calls made leaked";
#endif
}

}  // namespace kelo::test
