// An item's code runs only in a call the library makes for that item: its finalizers, whatever
// callable they are, wait for such a call (or its destruction) and never run in another item's
// call, nor at all once it is gone; a gl call from an item's code while the library works for
// another item, or from a gone item's code, is refused with a script error. So an item in no frame,
// or gone, neither paints, binds nor stalls the frames of the items shown, nor keeps memory, and
// one budget serves an item's whole creation.
#include <chrono>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr std::chrono::milliseconds kBudget{100};
constexpr TimeBound kSlack = kOverrun;
constexpr const char* kStop = kBudgetStopEnd;

// Collects in every frame, so whatever garbage any item left is found in its call.
constexpr char kCollecting[] = "({ RenderNonFace: function () { Duktape.gc(); } })";

// Collects, clears the frame green and collects again: what another item's finalizer did in either
// collection would show.
constexpr char kClearing[] =
    "({ RenderNonFace: function () { Duktape.gc(); gl.clearColor(0, 0.5, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
    " Duktape.gc(); } })";

// A finalizer of each kind of callable around `body`: the code of the item that sets it.
struct FinalizerKind {
  const char* name;
  std::string (*wrap)(const std::string& body);
};

const FinalizerKind kKinds[] = {
    {"a plain function", [](const std::string& body) { return "function () { " + body + " }"; }},
    {"a bound function", [](const std::string& body) { return "(function () { " + body + " }).bind(null)"; }},
    {"a proxy", [](const std::string& body) {
       return "new Proxy(function () {}, { apply: function () { " + body + " } })";
     }},
    {"a bound native", [](const std::string& body) {
       return "Function.prototype.call.bind(function () { " + body + " })";
     }},
};

// script.js that leaves one garbage cycle whose finalizer (of `kind`, around `body`) makes another
// such cycle, and whatever `before` keeps.
std::string ArmingScript(const FinalizerKind& kind, const std::string& before, const std::string& body) {
  return before + "\nfunction arm() { var o = {}; o.self = o; Duktape.fin(o, " + kind.wrap(body + " arm();") +
         "); }\narm();\n({})";
}

// The inverting item draws in most frames: every call has the short budget, or room for its frame
// where that is more.
class ItemCodeCalls : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    ASSERT_GT(InvertingItem(), 0);
    SetScriptTimeBudget(BudgetBeside(FrameTimeOf({invert_}), kBudget));
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }

  struct Timed {
    std::vector<uint8_t> frame;
    Interval took;
  };
  Timed Frame(const std::vector<int>& items) {
    Timed timed;
    timed.took = TimeOf([&] { timed.frame = RenderRgba(input_, kW, kH, items); });
    return timed;
  }
};

// Items made and destroyed in turn, each keeping 200 MiB and leaving a garbage cycle whose finalizer
// (which keeps what the item kept) paints the frame red, is busy a while and arms another cycle:
// none of that runs once the item is gone, later frames of the items shown are their own, what it
// kept is freed (five such items would hold the whole heap), and another item still keeps 64 MiB.
TEST_P(ItemCodeCalls, NoCodeOfAGoneItemRuns) {
  SetScriptTimeBudget(kRoomyBudget);  // filling 200 MiB takes longer than the short one
  const int collecting = CreateItem({{"script.js", kCollecting}});
  ASSERT_GT(collecting, 0);
  const std::string keep = "var held = []; for (var i = 0; i < 200; i++) held.push(new ArrayBuffer(1 << 20));";
  const std::string paint =
      "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); var t = Date.now(); while (Date.now() - t < 20) {}";
  for (const FinalizerKind& kind : kKinds) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(kind.name) + ", round " + std::to_string(round));
      const int gone = CreateItem({{"script.js", ArmingScript(kind, keep, paint)}});
      ASSERT_GT(gone, 0) << "an item is made in every round";
      // The collection comes after the inverted input is drawn: a red clear would show.
      EXPECT_TRUE(FrameGives({invert_, collecting}, Inverted(input_)));
      vkDestroyItem(gone);
      RenderRgba(input_, kW, kH, {invert_, collecting});  // destroys it
      for (int frame = 0; frame < 2; ++frame) {
        const Timed later = Frame({invert_, collecting});
        EXPECT_LE(MaxDifference(later.frame, Inverted(input_)), 1) << "frame " << frame << " after it went";
        EXPECT_TRUE(EndedWithin(later.took, kSlack));
      }
    }
    const int keeper = CreateItem(
        {{"script.js", "var keep = []; for (var i = 0; i < 64; i++) keep.push(new ArrayBuffer(1 << 20));\n({})"}});
    EXPECT_GT(keeper, 0) << kind.name << ": after five rounds another item keeps 64 MiB";
    vkDestroyItem(keeper);
  }
}

// A loaded item in no frame whose garbage's finalizer draws, binds its own framebuffer or never
// ends: each frame of the item shown is what it is without it, within its own time and the
// bound, and no budget runs out.
TEST_P(ItemCodeCalls, AnItemInNoFrameLeavesTheShownItemsFramesAlone) {
  struct Row {
    const char* name;
    const char* before;
    const char* body;
  };
  const Row rows[] = {
      {"draws", "", "gl.clearColor(0, 0, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT);"},
      {"binds its framebuffer", "var fb = gl.createFramebuffer();", "gl.bindFramebuffer(gl.FRAMEBUFFER, fb);"},
      {"never ends", "", "arm(); for (;;) {}"},
  };
  const int shown = CreateItem({{"script.js", kClearing}});
  ASSERT_GT(shown, 0);
  SetScriptTimeBudget(BudgetBeside(FrameTimeOf({shown}), kBudget));
  const Timed alone = Frame({shown});
  for (const Row& row : rows) {
    for (const FinalizerKind& kind : kKinds) {
      SCOPED_TRACE(std::string(row.name) + ", " + kind.name);
      const int idle = CreateItem({{"script.js", ArmingScript(kind, row.before, row.body)}});
      ASSERT_GT(idle, 0);
      LogCapture log;
      for (int frame = 0; frame < 3; ++frame) {
        const Timed with = Frame({shown});
        EXPECT_LE(MaxDifference(with.frame, alone.frame), 1) << "frame " << frame;
        EXPECT_TRUE(EndedWithin(with.took, alone.took.wall + kSlack));
      }
      EXPECT_EQ(log.Count(kStop), 0u) << log.text();
      vkDestroyItem(idle);
      Frame({shown});
    }
  }
}

// K items that each left a garbage cycle with an endless finalizer: a frame of two other items that
// collect takes their own time, and the frame is theirs.
TEST_P(ItemCodeCalls, EndlessGarbageOfOtherItemsHoldsNoFrame) {
  // The collecting items' own collections must fit in it on a busy machine.
  constexpr std::chrono::milliseconds kRoomier = kPromisedOverrun * kTreeFactor;
  const ScopedScriptBudget budget(kRoomier);
  const int first = CreateItem({{"script.js", kCollecting}});
  const int second = CreateItem({{"script.js", kClearing}});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  Frame({first, second});
  const Timed own = Frame({first, second});
  std::vector<int> idle;
  for (int k = 0; k < 5; ++k) {
    idle.push_back(CreateItem({{"script.js",
                                "var o = {}; o.self = o; Duktape.fin(o, function () { for (;;) {} }); o = null;\n"
                                "({ GetParam: function () { return 1; } })"}}));
    ASSERT_GT(idle.back(), 0);
  }
  LogCapture log;
  for (int frame = 0; frame < 2; ++frame) {
    const Timed with = Frame({first, second});
    EXPECT_LE(MaxDifference(with.frame, own.frame), 1);
    EXPECT_TRUE(EndedWithin(with.took, own.took.wall + kSlack));
  }
  EXPECT_EQ(log.Count(kStop), 0u) << log.text();
  // Each item's own call runs what it left, under its own budget alone.
  for (int item : idle) {
    LogCapture spent;
    EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(vkItemGetParamd(item, "x"), 0.0); }), kRoomier + kSlack));
    EXPECT_EQ(spent.Count(kStop), 1u) << spent.text();
    vkDestroyItem(item);
  }
}

// A finalizer an item left waits for the item's own call, and runs there.
TEST_P(ItemCodeCalls, AFinalizerRunsInACallOfItsOwnItem) {
  const int collecting = CreateItem({{"script.js", kCollecting}});
  ASSERT_GT(collecting, 0);
  for (const FinalizerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const int item = CreateItem(
        {{"script.js", "var ran = 0; (function () { var o = {}; o.self = o; Duktape.fin(o, " +
                           kind.wrap("ran++;") + "); })();\n({ GetParam: function () { return ran; } })"}});
    ASSERT_GT(item, 0);
    EXPECT_TRUE(FrameGives({collecting, invert_}, Inverted(input_)));
    // Found by the other item's collection, the finalizer runs in this call before GetParam.
    EXPECT_EQ(vkItemGetParamd(item, "ran"), 1.0);
    vkDestroyItem(item);
  }
}

// One budget for the whole of an item's creation: an evaluation stopped at its budget, with an
// endless finalizer on what every object of its realm inherits, is refused within the budget and
// the bound. The budget is long enough here to tell one from two.
TEST_P(ItemCodeCalls, CreationHasOneBudget) {
  constexpr std::chrono::milliseconds kLonger = 2 * kPromisedOverrun * kTreeFactor;
  SetScriptTimeBudget(kLonger);
  LogCapture log;
  const Interval took = TimeOf([] {
    EXPECT_EQ(
        CreateItemInBudget({{"script.js", "Duktape.fin(Object.prototype, function () { for (;;) {} });\nfor (;;) {}"}}), 0);
  });
  EXPECT_GE(took.wall, kLonger);
  EXPECT_TRUE(EndedWithin(took, kLonger + kSlack));
  EXPECT_TRUE(log.Has(kStop)) << log.text();
  EXPECT_TRUE(InvertingItemIsRight());
}

// A source item's code that its bound target calls in the target's frame: its gl calls are refused
// with a script error, and the frame is the target's. Once the source is gone the target's view of
// it is empty, so none of its code runs at all, and a gone source's coroutine is out of the
// target's reach.
TEST_P(ItemCodeCalls, GLCallsOfAnItemTheLibraryIsNotWorkingForAreRefused) {
  const char* paint = "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);";
  const int source = CreateItem(
      {{"script.js", std::string("({ paint: function () { ") + paint + " return 'painted'; },\n" +
                         "  co: new Duktape.Thread(function () { " + paint + " }) })"}});
  const int target = CreateItem(
      {{"script.js",
        "({ src: null, r: {}, steps: [],\n"
        "  OnBind: function (s) { this.src = s; return 1; },\n"
        "  RenderNonFace: function () { var self = this; this.steps.forEach(function (n) {\n"
        "    try { self.r[n] = String(n == 'paint' ? self.src.paint() : Duktape.Thread.resume(self.src.co)); }\n"
        "    catch (e) { self.r[n] = 'error: ' + e.message; } }); },\n"
        "  SetParam: function (n) { this.steps.push(n); return 1; },\n"
        "  GetParam: function (n) { return this.r[n] === undefined ? '' : this.r[n]; } })"}});
  ASSERT_GT(source, 0);
  ASSERT_GT(target, 0);
  int sources[] = {source};
  ASSERT_EQ(vkBindItems(target, sources, 1), 1);
  ASSERT_EQ(vkItemSetParamd(target, "paint", 0), 1);
  EXPECT_TRUE(FrameGives({target, invert_}, Inverted(input_))) << "the source loaded";
  EXPECT_NE(ItemText(target, "paint").find("error: glClearColor: refused"), std::string::npos)
      << ItemText(target, "paint");
  vkDestroyItem(source);
  RenderRgba(input_, kW, kH, {invert_});
  ASSERT_EQ(vkItemSetParamd(target, "resume", 0), 1);
  EXPECT_TRUE(FrameGives({target, invert_}, Inverted(input_))) << "the source gone";
  EXPECT_EQ(ItemText(target, "paint"), "error: an object of a gone item cannot be read");
  // The target's view of the source hands it no thread of the source's to resume.
  EXPECT_EQ(ItemText(target, "resume").rfind("error: ", 0), 0u) << ItemText(target, "resume");
}

// An item asked through StoryBoard answers and draws nothing: its gl calls are refused in the
// asker's frame, which stays the asker's, while the answer itself comes back.
TEST_P(ItemCodeCalls, AnAnswerDrawsNothing) {
  constexpr uint32_t kEntity = 4343;
  const int owner = CreateItem(
      {{"script.js",
        "({ GetVariable: function () { try { gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
        " return 'drew'; } catch (e) { return e.message; } } })"}});
  const int asker = CreateItem(
      {{"script.js",
        "({ said: '', RenderNonFace: function () { this.said = String(StoryBoard.GetVariableValue(" +
            std::to_string(kEntity) + ", 'x')); },\n"
        "  GetParam: function () { return this.said; } })"}});
  ASSERT_GT(owner, 0);
  ASSERT_GT(asker, 0);
  g_context.m_entity_handles[Entity(kEntity)] = owner;
  EXPECT_TRUE(FrameGives({asker, invert_}, Inverted(input_)));
  EXPECT_EQ(ItemText(asker, "x"), "glClearColor: refused, the item's code answers another item's call and draws nothing");
  g_context.m_entity_handles.erase(Entity(kEntity));
}

// The finalizers and refusals do not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, ItemCodeCalls, ::testing::Values(GLVariant::Compat33), VariantLabel);
}  // namespace
}  // namespace kelo::test
