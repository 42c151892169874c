// One time budget per item per exported call, counted across all of that item's work in the call:
// its callbacks in every stage, the library's reads of its properties and its finalizers, however
// the call interleaves items. Once the budget runs out the item's part of the call ends with one
// line naming the call and the item, and the call goes on with the other items: a frame over one
// endless item and any number of good items ends within one budget and a second, and draws what
// the good items draw; so do parameter calls, and another thread's call waits no longer.
// Finalizers that throw or never end on what every object of the realm inherits, and garbage
// cycles with endless finalizers, hold no call past its bound either.
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr std::chrono::milliseconds kBudget{100};
// The sanitizer builds run the engine several times slower between two time checks.
constexpr TimeBound kSlack = kOverrun;

// Counts its callbacks: "updates" and "draws" through GetParam.
constexpr char kHarmless[] =
    "({ updates: 0, draws: 0, OnUpdate: function () { this.updates++; },"
    " RenderNonFace: function () { this.draws++; }, GetParam: function (n) { return this[n]; } })";

// The harmless and inverting items run beside each stopped one: every call has the short budget,
// or room for their frame where that is more.
class ItemBudget : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    for (int& item : harmless_) {
      item = CreateItem({{"script.js", kHarmless}});
      ASSERT_GT(item, 0);
    }
    ASSERT_GT(InvertingItem(), 0);
    budget_ = BudgetBeside(FrameTimeOf({harmless_[0], harmless_[1], harmless_[2], invert_}), kBudget);
    SetScriptTimeBudget(budget_);
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }

  // How the one line of an item whose budget ran out in the call begins.
  static std::string LineOf(const char* call, int item) { return std::string(call) + ": item " + std::to_string(item); }

  // Runs call while another thread asks a harmless item for a parameter: how long the other
  // thread waited for the global mutex.
  Interval OtherThreadWaitDuring(const std::function<void()>& call) {
    std::atomic<bool> started{false};
    Interval waited{};
    std::thread other([&] {
      while (!started.load()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the call holds the mutex by now
      waited = TimeOf([&] { vkItemGetParamd(harmless_[0], "updates"); });
    });
    started = true;
    call();
    other.join();
    return waited;
  }

  // The bound on a call whose items have `budgets` budgets each.
  TimeBound Bound(int budgets = 1) const { return budgets * budget_ + kSlack; }

  int harmless_[3] = {};
  std::chrono::milliseconds budget_{kBudget};
};

struct EndlessItem {
  const char* name;
  const char* script;
};

#define KELO_ENDLESS "function () { for (;;) {} }"
#define KELO_CATCHING "function () { for (;;) { try { for (;;) {} } catch (e) {} } }"

const EndlessItem kEndlessItems[] = {
    {"endless in every stage",
     "({ dynamic_aitype: 1, NewFaceTrack: 1, GetParam: " KELO_ENDLESS ", BeautifyImage: " KELO_ENDLESS
     ", OnGeneralExtraDetector: " KELO_ENDLESS ", OnGeneralSSDDetector: " KELO_ENDLESS
     ", FilterEntireImage: " KELO_ENDLESS ", OnUpdate: " KELO_ENDLESS ", Preprocess: " KELO_ENDLESS
     ", VideoFilters: " KELO_ENDLESS ", MakeupBeautifyBody: " KELO_ENDLESS ", RenderNonFace: " KELO_ENDLESS " })"},
    {"catching the stop in every stage",
     "({ FilterEntireImage: " KELO_CATCHING ", OnUpdate: " KELO_CATCHING ", RenderNonFace: " KELO_CATCHING " })"},
    {"a FilterType getter beside its filters", "({ VideoFilters: function () {}, get FilterType() { for (;;) {} } })"},
    {"getters of its callbacks", "({ get OnUpdate() { for (;;) {} }, get RenderNonFace() { for (;;) {} } })"},
    {"a proxy whose traps never end", "new Proxy({}, { get: " KELO_ENDLESS ", has: function () { return true; } })"},
    {"an endless GetParam the frame asks for enableVwarp",
     "({ BeautifyImage: function () {}, GetParam: " KELO_ENDLESS " })"},
};

TEST_P(ItemBudget, AnEndlessItemEndsItsOwnPartOfTheFrameAndTheGoodItemsDraw) {
  for (const EndlessItem& row : kEndlessItems) {
    SCOPED_TRACE(row.name);
    const int endless = CreateItem({{"script.js", row.script}});
    ASSERT_GT(endless, 0);
    const std::vector<int> orders[] = {
        {endless, harmless_[0], harmless_[1], harmless_[2], invert_},
        {harmless_[0], invert_, harmless_[1], endless, harmless_[2]},
    };
    for (const std::vector<int>& items : orders) {
      double updates[std::size(harmless_)], draws[std::size(harmless_)];
      for (size_t i = 0; i < std::size(harmless_); ++i) {
        updates[i] = vkItemGetParamd(harmless_[i], "updates");
        draws[i] = vkItemGetParamd(harmless_[i], "draws");
      }
      LogCapture log;
      Interval frame{};
      const Interval waited = OtherThreadWaitDuring(
          [&] { frame = TimeOf([&] { EXPECT_TRUE(FrameGives(items, Inverted(input_))); }); });
      EXPECT_TRUE(EndedWithin(frame, Bound()));
      EXPECT_TRUE(EndedWithin(waited, Bound()));
      EXPECT_EQ(log.Count(BudgetStopText()), 1u) << log.text();
      EXPECT_TRUE(log.Has(LineOf("vkRenderItemsEx2", endless) + ": " + BudgetStopText())) << log.text();
      for (size_t i = 0; i < std::size(harmless_); ++i) {
        EXPECT_EQ(vkItemGetParamd(harmless_[i], "updates"), updates[i] + 1);
        EXPECT_EQ(vkItemGetParamd(harmless_[i], "draws"), draws[i] + 1);
      }
    }
    vkDestroyItem(endless);
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

// The budget is the item's for the whole call, not for each stage: what the item's first stage
// spends is gone for its later ones, whatever items run between them. Spent in a later stage (an
// endless callback, an endless read of its property, an endless finalizer), it leaves none for
// its last stage, which is not called; the next frame starts afresh.
TEST_P(ItemBudget, AnItemsStagesShareOneBudgetWhateverItemsRunBetweenThem) {
  struct Row {
    const char* name;
    const char* spender;
  };
  const Row rows[] = {
      {"an endless callback", "OnUpdate: " KELO_ENDLESS},
      {"an endless read of its property", "VideoFilters: function () {}, get FilterType() { for (;;) {} }"},
      {"an endless finalizer", "OnUpdate: function () { var x = {}; Duktape.fin(x, " KELO_ENDLESS "); x = null; }"},
  };
  const std::string busy_ms = std::to_string(budget_.count() * 6 / 10);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int item = CreateItem(
        {{"script.js", "({ FilterEntireImage: function () { var t = Date.now(); while (Date.now() - t < " + busy_ms +
                           ") {} this.first = 'ran'; }, " + row.spender +
                           ", RenderNonFace: function () { this.last = 'ran'; },"
                           " GetParam: function (n) { var v = this[n]; delete this[n]; return String(v); } })"}});
    ASSERT_GT(item, 0);
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      LogCapture log;
      EXPECT_TRUE(EndedWithin(
          TimeOf([&] { EXPECT_TRUE(FrameGives({harmless_[0], item, harmless_[1], invert_}, Inverted(input_))); }),
          Bound()));
      EXPECT_EQ(log.Count(BudgetStopText()), 1u) << log.text();
      EXPECT_TRUE(log.Has(LineOf("vkRenderItemsEx2", item) + ": " + BudgetStopText())) << log.text();
      EXPECT_EQ(ItemText(item, "first"), "ran");
      EXPECT_EQ(ItemText(item, "last"), "undefined");
    }
    vkDestroyItem(item);
  }
}

// The library's calls into an item outside a frame: each is back within the bound with its
// failure value, with one line naming the call and the item.
TEST_P(ItemBudget, ParameterCallsEndWithinTheBound) {
  struct Row {
    const char* name;
    const char* script;
    const char* call;
    std::function<void(int)> run;
  };
  const auto get_d = [](int item) { EXPECT_EQ(vkItemGetParamd(item, "x"), 0.0); };
  const Row rows[] = {
      {"an endless GetParam", "({ GetParam: " KELO_ENDLESS " })", "vkItemGetParamd", get_d},
      {"a GetParam getter that never ends", "({ get GetParam() { for (;;) {} } })", "vkItemGetParamd", get_d},
      {"a proxy whose traps never end", "new Proxy({}, { get: " KELO_ENDLESS ", has: function () { return true; } })",
       "vkItemGetParamd", get_d},
      {"an endless SetParam", "({ SetParam: " KELO_ENDLESS " })", "vkItemSetParamd",
       [](int item) { EXPECT_EQ(vkItemSetParamd(item, "x", 1.0), 0); }},
      {"an array answer whose element never reads",
       "({ GetParam: function () { var a = [1, 2]; Object.defineProperty(a, 0, { get: " KELO_ENDLESS
       " }); return a; } })",
       "vkItemGetParamdv",
       [](int item) {
         double values[4] = {};
         EXPECT_LE(vkItemGetParamdv(item, "x", values, 4), 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int item = CreateItem({{"script.js", row.script}});
    ASSERT_GT(item, 0);
    LogCapture log;
    EXPECT_TRUE(EndedWithin(TimeOf([&] { row.run(item); }), Bound()));
    EXPECT_EQ(log.Count(BudgetStopText()), 1u) << log.text();
    EXPECT_TRUE(log.Has(LineOf(row.call, item) + ": " + BudgetStopText())) << log.text();
    vkDestroyItem(item);
  }
  EXPECT_TRUE(InvertingItemIsRight());
}

// The finalizer rows, each in every place (a frame callback, a parameter call, a getter the frame
// reads, a coroutine of a frame callback, and the item's script.js): every call, and another
// thread's call during it, ends within the bound (two budgets for the garbage cycles, as for
// garbage its reference count frees), and a good item draws right after.
TEST_P(ItemBudget, FinalizersThatFailOrNeverEndHoldNoCallPastItsBound) {
  struct Body {
    const char* name;
    const char* script;
    int budgets;
  };
  const Body bodies[] = {
      {"throws, on Object.prototype", "Duktape.fin(Object.prototype, function () { null.x; }); var x = {}; x = null;",
       1},
      {"never ends, on Object.prototype",
       "Duktape.fin(Object.prototype, function () { for (;;) {} }); var x = {}; x = null;", 1},
      {"throws, on Error.prototype",
       "Duktape.fin(Error.prototype, function () { null.x; }); try { null.y; } catch (e) {}", 1},
      {"never ends, on Error.prototype",
       "Duktape.fin(Error.prototype, function () { for (;;) {} }); try { null.y; } catch (e) {}", 1},
      {"garbage cycles with endless finalizers",
       "for (;;) { var o = {}; o.o = o; Duktape.fin(o, function () { for (;;) {} }); o = null; }", 2},
      {"garbage cycles with endless finalizers, an error made each round",
       "for (;;) { var o = {}; o.o = o; Duktape.fin(o, function () { for (;;) {} }); o = null;"
       " try { null.x; } catch (e) {} }",
       2},
  };
  struct Place {
    const char* name;
    std::function<std::string(const std::string& body)> script;
    std::function<void(int item)> call;
  };
  const auto frame = [this](int item) { RenderRgba(input_, kW, kH, {item, invert_}); };
  const Place places[] = {
      {"a frame callback", [](const std::string& body) { return "({ RenderNonFace: function () { " + body + " } })"; },
       frame},
      {"a parameter call",
       [](const std::string& body) { return "({ GetParam: function () { " + body + " return 1; } })"; },
       [](int item) { vkItemGetParamd(item, "x"); }},
      {"a getter the frame reads",
       [](const std::string& body) {
         return "({ VideoFilters: function () {}, get FilterType() { " + body + " return 0; } })";
       },
       frame},
      {"a coroutine",
       [](const std::string& body) {
         return "({ RenderNonFace: function () { var t = new Duktape.Thread(function () { " + body +
                " }); Duktape.Thread.resume(t); } })";
       },
       frame},
  };
  for (const Body& body : bodies) {
    const TimeBound bound = Bound(body.budgets);
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(body.name) + " in " + place.name);
      const int item = CreateItem({{"script.js", place.script(body.script)}});
      ASSERT_GT(item, 0);
      Interval took{};
      const Interval waited = OtherThreadWaitDuring([&] { took = TimeOf([&] { place.call(item); }); });
      EXPECT_TRUE(EndedWithin(took, bound));
      EXPECT_TRUE(EndedWithin(waited, bound));
      EXPECT_TRUE(InvertingItemIsRight());
      vkDestroyItem(item);
    }
    SCOPED_TRACE(std::string(body.name) + " in script.js");
    Interval took{};
    const Interval waited = OtherThreadWaitDuring([&] {
      took = TimeOf([&] { vkDestroyItem(CreateItemInBudget({{"script.js", std::string(body.script) + "\n({})"}})); });
    });
    EXPECT_TRUE(EndedWithin(took, bound));
    EXPECT_TRUE(EndedWithin(waited, bound));
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

// The budget does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, ItemBudget, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
