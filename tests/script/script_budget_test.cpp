// The time budget of calls into scripts: an endless script is stopped once its budget is spent,
// whichever way it was entered, nested calls share the outermost budget, each new call has a
// budget of its own, and within an exported call each realm has one budget for all of its work,
// its finalizers included. The engine's built-ins that loop in C over what a script gives are stopped
// too, but only in a budgeted call, never inside the library's own native functions, and one
// string or buffer never grows past the engine's size limit.
#include "script/script_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "script/duk_exception.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/register_class.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "tests/script/script_fixture.h"
#include "tests/support/promised_bounds.h"
#include "utils/count_limits.h"

namespace kelo {
namespace {

using Clock = std::chrono::steady_clock;
using test::EndedWithin;
using test::Interval;
using test::kAtOnce;
using test::kPromisedOverrun;
using test::kRoomyBudget;
using test::kTreeFactor;
using test::PromisedBound;
using test::Stopwatch;
using test::TimeOf;
constexpr std::chrono::milliseconds kBudget{150};
constexpr test::TimeBound kBound = PromisedBound(kBudget);

class ScriptBudgetTest : public kelo::test::ScriptTest {
 protected:
  void SetUp() override { SetScriptTimeBudget(kBudget); }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    ScriptTest::TearDown();
  }
};

std::string ErrorOf(duk_context* ctx, const char* text) {
  try {
    dukglue_peval<DukValue>(ctx, text);
  } catch (const DukErrorException& e) {
    return e.what();
  }
  return "";
}

TEST_F(ScriptBudgetTest, EndlessScriptsAreStoppedUncatchably) {
  for (const char* text : {"while (true) {}", "for (;;) { try { for (;;) {} } catch (e) {} }",
                           "(function f(n) { return f(n + 1); })(0)",
                           "try { while (true) {} } finally { while (true) {} }"}) {
    SCOPED_TRACE(text);
    const Interval took = TimeOf([&] { EXPECT_NE(ErrorOf(ctx, text).find("RangeError: execution timeout"), std::string::npos); });
    // The budget reads the coarse clock, which may stop it up to one of its ticks early.
    timespec tick{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &tick);
    EXPECT_GE(took.wall + std::chrono::nanoseconds(tick.tv_nsec), kBudget);
    EXPECT_TRUE(EndedWithin(took, kBound));
  }
  // The next call has a budget of its own.
  EXPECT_EQ(dukglue_peval<DukValue>(ctx, "1 + 2").as_double(), 3.0);
}

TEST_F(ScriptBudgetTest, NativeCallsBackIntoScriptsShareTheOutermostBudget) {
  duk_push_c_function(
      ctx,
      [](duk_context* ctx) -> duk_ret_t {
        // A native function that calls back into the script: an inner budgeted call.
        try {
          dukglue_peval<void>(ctx, "while (true) {}");
        } catch (const DukErrorException&) {
        }
        return 0;
      },
      0);
  duk_put_global_string(ctx, "callBack");
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            EXPECT_NE(ErrorOf(ctx, "for (var i = 0; i < 100; i++) callBack();").find("execution timeout"),
                                      std::string::npos);
                          }),
                          kBound));
}

TEST_F(ScriptBudgetTest, ScriptsThatEndAreUntouched) {
  // Scripts that end run untouched, however many calls follow one another.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(Eval("var s = 0; for (var k = 0; k < 1000; k++) s += k; s").as_double(), 499500.0);
}

// A built-in's stop is no more catchable than the executor's: a script that catches it and goes
// on is stopped at its next instruction.
TEST_F(ScriptBudgetTest, BuiltInsAreStoppedUncatchably) {
  for (const char* text : {"try { Array.prototype.indexOf.call({length: 1e9}, 5); } catch (e) {} 'went on'",
                           "for (;;) { try { Array.prototype.shift.call({length: 1e9}); } catch (e) {} }",
                           "try { 'a'.repeat(1e7).split('a'.repeat(5e6) + 'b'); } finally { 'went on'; }"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(EndedWithin(
        TimeOf([&] { EXPECT_NE(ErrorOf(ctx, text).find("RangeError: execution timeout"), std::string::npos); }), kBound));
  }
  EXPECT_EQ(dukglue_peval<DukValue>(ctx, "[3, 1, 2].sort().join()").as_string(), "1,2,3");
}

// Outside a budgeted call (library code reading script values) a built-in runs to its end, however
// long the budget has been spent.
TEST_F(ScriptBudgetTest, BuiltInsRunToTheirEndOutsideABudget) {
  SetScriptTimeBudget(std::chrono::milliseconds(1));
  const auto start = Clock::now();
  ASSERT_EQ(duk_peval_string(ctx, "Array.prototype.indexOf.call({length: 3e5}, 5)"), 0) << duk_safe_to_string(ctx, -1);
  EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(1));
  EXPECT_EQ(duk_get_int(ctx, -1), -1);
  duk_pop(ctx);
}

// A native function of the library that reads a script array past the deadline reads all of it,
// and a value it holds is released: no stop is thrown into native code. The script is stopped at
// its next instruction.
TEST_F(ScriptBudgetTest, NativeFunctionsPastTheBudgetAreNotStopped) {
  static int reads;
  reads = 0;
  ASSERT_EQ(duk_peval_string(ctx, "var values = []; for (var i = 0; i < 3e5; i++) values[i] = i; 0"), 0);
  duk_pop(ctx);
  duk_push_c_function(
      ctx,
      [](duk_context* c) -> duk_ret_t {
        std::this_thread::sleep_for(kBudget + std::chrono::milliseconds(50));
        DukValue held = DukValue::copy_from_stack(c, 0);
        const duk_size_t length = duk_get_length(c, 0);
        for (duk_uarridx_t i = 0; i < length; ++i) {
          duk_get_prop_index(c, 0, i);
          if (duk_get_int(c, -1) == static_cast<int>(i)) ++reads;
          duk_pop(c);
        }
        return 0;
      },
      1);
  duk_put_global_string(ctx, "readAll");
  EXPECT_NE(ErrorOf(ctx, "readAll(values); 'went on'").find("execution timeout"), std::string::npos);
  EXPECT_EQ(reads, 300000);
}

// The largest string and buffer are made; one byte more is refused with a RangeError.
TEST_F(ScriptBudgetTest, StringsAndBuffersStopAtTheSizeLimit) {
  SetScriptTimeBudget(kRoomyBudget);  // making 16 MiB takes a moment on a slow machine
  const std::string strings = std::to_string(kMaxEngineStringBytes);
  const std::string buffers = std::to_string(kMaxEngineBufferBytes);
  EXPECT_EQ(Eval("'x'.repeat(" + strings + ").length").as_double(), kMaxEngineStringBytes);
  EXPECT_EQ(Eval("new Uint8Array(" + buffers + ").length").as_double(), kMaxEngineBufferBytes);
  EXPECT_NE(EvalError("'x'.repeat(" + strings + " + 1)").find("RangeError"), std::string::npos);
  EXPECT_NE(EvalError("new Uint8Array(" + buffers + " + 1)").find("RangeError"), std::string::npos);
}

// A native object behind a script object, counted.
struct Held {
  static int live;
  Held() { ++live; }
  ~Held() { --live; }
};
int Held::live = 0;

// The engine's finalizers run after a script has caught its timeout, with the budget spent: the
// library's release still runs for every object dropped then, so nothing leaks.
TEST_F(ScriptBudgetTest, ObjectsDroppedWhileAScriptCatchesItsTimeoutAreReleased) {
  dukglue_register_constructor<Held>(ctx, "Held");
  Held::live = 0;
  EXPECT_NE(ErrorOf(ctx, "var hold = function () { var a = new Held(), b = new Held(); while (true) {} };"
                         " for (;;) { try { hold(); } catch (e) {} }")
                .find("execution timeout"),
            std::string::npos);
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  EXPECT_EQ(Held::live, 0);
}

// A script's finalizer run by the library's own collection or its last reference let go, outside
// any call into a script, is stopped all the same.
TEST_F(ScriptBudgetTest, FinalizersRunOutsideACallAreStopped) {
  DukValue held = Eval("(function () { var o = {}; Duktape.fin(o, function () { for (;;) {} }); return o; })()");
  Eval("var plain = {}; Duktape.fin(plain, function () { for (;;) {} }); 0");
  ASSERT_TRUE(held.is_object());
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            held = DukValue();
                            duk_gc(ctx, 0);  // the finalizer holds the object in a cycle through its scope
                          }),
                          kBound));
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            duk_push_global_object(ctx);
                            duk_del_prop_string(ctx, -1, "plain");  // no cycle: the finalizer runs as the reference goes
                            duk_pop(ctx);
                          }),
                          kBound));
  EXPECT_EQ(Eval("1 + 1").as_double(), 2.0);
}

// Script text evaluated in a realm of the heap.
DukValue EvalIn(const ScriptRealm& realm, const std::string& text) {
  return dukglue_peval<DukValue>(realm.context(), text.c_str());
}

// Finalizers a realm's script set run while the native call `finalized` counts them.
int g_finalized = 0;
duk_ret_t CountFinalized(duk_context*) {
  ++g_finalized;
  return 0;
}

// A realm's finalizers are its own work: a collection in another realm's call leaves them waiting,
// and the realm's next call runs them first, under that realm's budget, whatever callable they are.
// Within one exported call what they spent is gone for that realm's own calls. A realm that keeps
// dropping objects with endless finalizers is stopped within one budget, its finalizers' time
// included.
TEST_F(ScriptBudgetTest, FinalizersWaitForACallOfTheirOwnRealm) {
  const std::shared_ptr<ScriptRealm> left = ScriptRealm::Make(ctx);
  const std::shared_ptr<ScriptRealm> caller = ScriptRealm::Make(ctx);
  ASSERT_TRUE(left && caller);
  duk_push_c_function(left->context(), CountFinalized, 0);
  duk_put_global_string(left->context(), "finalized");
  for (const char* finalizer :
       {"function () { finalized(); }", "new Proxy(function () {}, { apply: function () { finalized(); } })",
        "finalized.bind(null)"}) {
    SCOPED_TRACE(finalizer);
    g_finalized = 0;
    EvalIn(*left, std::string("var o = {}; o.self = o; Duktape.fin(o, ") + finalizer + "); o = null; 0");
    EvalIn(*caller, "Duktape.gc(); 0");
    EXPECT_EQ(g_finalized, 0) << "run in another realm's call";
    EvalIn(*left, "0");
    EXPECT_EQ(g_finalized, 1) << "not run in its own realm's call";
  }
  const char* leave = "var o = {}; o.self = o; Duktape.fin(o, function () { finalized(); for (;;) {} }); o = null; 0";
  g_finalized = 0;
  EvalIn(*left, leave);
  {
    const ExportBudgetScope call;
    const Stopwatch stopwatch;
    EXPECT_EQ(EvalIn(*caller, "Duktape.gc(); var s = 0; for (var i = 0; i < 1000; i++) s += i; s").as_double(),
              499500.0);
    EXPECT_EQ(g_finalized, 0) << "the other realm's finalizer ran in this call";
    EXPECT_NE(ErrorOf(left->context(), "1 + 1").find("execution timeout"), std::string::npos);
    EXPECT_EQ(g_finalized, 1);
    EXPECT_TRUE(EndedWithin(stopwatch.Read(), kBound));
  }
  EXPECT_EQ(EvalIn(*left, "1 + 1").as_double(), 2.0);
  // A budget long enough that its promised bound tells one budget from two, whatever the build.
  constexpr std::chrono::milliseconds kLonger = 2 * kPromisedOverrun * kTreeFactor;
  SetScriptTimeBudget(kLonger);
  const Interval took = TimeOf([&] {
    EXPECT_NE(ErrorOf(left->context(), "for (;;) { var x = {}; Duktape.fin(x, function () { for (;;) {} }); x = null; }")
                  .find("execution timeout"),
              std::string::npos);
  });
  EXPECT_GE(took.wall, kLonger);
  EXPECT_TRUE(EndedWithin(took, PromisedBound(kLonger)));
}

// A finalizer of a realm that is gone never runs, and what it kept is freed.
TEST_F(ScriptBudgetTest, AGoneRealmsFinalizersAreDropped) {
  SetScriptTimeBudget(kRoomyBudget);  // making 32 MiB takes a moment on a slow machine
  std::shared_ptr<ScriptRealm> gone = ScriptRealm::Make(ctx);
  const std::shared_ptr<ScriptRealm> caller = ScriptRealm::Make(ctx);
  ASSERT_TRUE(gone && caller);
  duk_push_c_function(gone->context(), CountFinalized, 0);
  duk_put_global_string(gone->context(), "finalized");
  g_finalized = 0;
  // Two wait when the realm goes (found by the other realm's collection), one is found only after.
  EvalIn(*gone,
         "var kept = []; for (var i = 0; i < 32; i++) kept.push(new ArrayBuffer(1 << 20)); var fin = new Proxy(function () {}, { apply: function () {"
         " finalized(); arm(); } });"
         " function arm() { var o = { kept: kept }; o.self = o; Duktape.fin(o, fin); }"
         " arm(); arm(); var live = { kept: kept }; Duktape.fin(live, fin); kept = null; 0");
  EvalIn(*caller, "Duktape.gc(); 0");
  const uint64_t before = HeapStateOf(ctx)->memory().TotalBytes();
  g_finalized = 0;
  gone.reset();
  for (int i = 0; i < 3; ++i) EvalIn(*caller, "Duktape.gc(); 0");
  EXPECT_EQ(g_finalized, 0);
  EXPECT_LT(HeapStateOf(ctx)->memory().TotalBytes() + (32 << 20), before);
}

// A finalizer on what every object or error of its realm inherits, that fails or never ends, is
// not handed back the error it leaves: the call that drops an object ends (at once, or stopped
// within the budget), having run the finalizer no more than once for each object it dropped.
TEST_F(ScriptBudgetTest, AFinalizerIsNotHandedTheErrorItLeaves) {
  struct Row {
    const char* name;
    const char* script;
    bool stopped;
  };
  const Row rows[] = {
      {"throws, on Object.prototype",
       "Duktape.fin(Object.prototype, function () { runs++; null.x; }); var x = {}; x = null;", false},
      {"never ends, on Object.prototype",
       "Duktape.fin(Object.prototype, function () { runs++; for (;;) {} }); var x = {}; x = null;", true},
      {"throws, on Error.prototype",
       "Duktape.fin(Error.prototype, function () { runs++; null.x; }); (function () { try { null.y; } catch (e) {} "
       "})();",
       false},
      {"never ends, on Error.prototype",
       "Duktape.fin(Error.prototype, function () { runs++; for (;;) {} });"
       " (function () { try { null.y; } catch (e) {} })();",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::shared_ptr<ScriptRealm> realm = ScriptRealm::Make(ctx);
    ASSERT_TRUE(realm);
    EvalIn(*realm, "var runs = 0; 0");
    std::string error;
    const Interval took = TimeOf([&] { error = ErrorOf(realm->context(), (std::string(row.script) + " 'went on'").c_str()); });
    if (row.stopped) {
      EXPECT_NE(error.find("execution timeout"), std::string::npos) << error;
      EXPECT_TRUE(EndedWithin(took, kBound));
    } else {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(EndedWithin(took, kAtOnce));
    }
    // The object dropped, and the function the evaluated text compiled to, dropped at its end.
    EXPECT_LE(EvalIn(*realm, "runs").as_double(), 2.0);
  }
}

// Every realm has one budget for all of its work in an exported call, however the call interleaves
// realms: a realm's second call has what its first left, while another realm's calls between them
// are untouched, and once the budget is spent a call into the realm is refused at once. The next
// exported call starts every realm afresh.
TEST_F(ScriptBudgetTest, EachRealmHasOneBudgetForAllItsCallsInAnExportedCall) {
  // Long enough that what a first call leaves is told from a whole budget on a busy machine.
  constexpr int kMs = 600 * kTreeFactor;
  SetScriptTimeBudget(std::chrono::milliseconds(kMs));
  const std::string most = "busy(" + std::to_string(kMs * 6 / 10) + ")";
  const std::string some = "busy(" + std::to_string(kMs * 2 / 10) + ")";
  const std::shared_ptr<ScriptRealm> slow = ScriptRealm::Make(ctx);
  const std::shared_ptr<ScriptRealm> quick = ScriptRealm::Make(ctx);
  ASSERT_TRUE(slow && quick);
  for (const auto& realm : {slow, quick})
    EvalIn(*realm, "function busy(ms) { var t = Date.now(); while (Date.now() - t < ms) {} return 'done'; } 0");
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    const ExportBudgetScope exported;
    EXPECT_EQ(EvalIn(*slow, most).as_string(), "done");
    EXPECT_EQ(EvalIn(*quick, most).as_string(), "done");
    // Endless calls: the first has what the realm's first call left and the others nothing, where a
    // budget for each call would take twelve times the bound.
    EXPECT_TRUE(EndedWithin(TimeOf([&] {
                              for (int i = 0; i < 12; ++i)
                                EXPECT_NE(ErrorOf(slow->context(), "for (;;) {}").find("execution timeout"),
                                          std::string::npos);
                            }),
                            std::chrono::milliseconds(kMs)))
        << "what its first call left";
    EXPECT_EQ(EvalIn(*quick, some).as_string(), "done");
    EXPECT_TRUE(EndedWithin(
        TimeOf([&] { EXPECT_NE(ErrorOf(slow->context(), "1 + 1").find("execution timeout"), std::string::npos); }),
        kAtOnce))
        << "refused";
  }
}

// The library's own realm in the heap of items is bounded by the default budget however short the
// items' is, but its work for an item without a realm of its own is that item's, in the items'.
TEST_F(ScriptBudgetTest, TheLibrarysRealmKeepsTheDefaultBudgetUnlessItWorksForAnItem) {
  const std::string busy = "(function (ms) { var t = Date.now(); while (Date.now() - t < ms) {} return 'done'; })(" +
                           std::to_string(2 * kBudget.count()) + ")";
  struct Case {
    bool for_item;
    bool stopped;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.for_item ? "for an item" : "its own");
    SetScriptBudgetRealm(ctx, 0, c.for_item);
    const ExportBudgetScope exported;
    EXPECT_EQ(ErrorOf(ctx, busy.c_str()).find("execution timeout") != std::string::npos, c.stopped);
  }
  SetScriptBudgetRealm(ctx, 0, false);
}

// A call refused for a spent budget ends with an error even where the memory for its error is
// refused, alone or with all that follows: never with an exception out of the call.
TEST_F(ScriptBudgetTest, ARefusedCallEndsWithAnErrorWhateverItsErrorMeets) {
  const ExportBudgetScope exported;
  const RealmBudgetScope work(ctx, 0);
  ASSERT_NE(ErrorOf(ctx, "for (;;) {}").find("execution timeout"), std::string::npos);
  ScriptMemory& memory = HeapStateOf(ctx)->memory();
  for (const uint64_t run : {uint64_t{1}, uint64_t{48}}) {
    SCOPED_TRACE(run);
    memory.PlanRefusals(1, run);
    std::string error;
    EXPECT_NO_THROW(error = ErrorOf(ctx, "1 + 1"));
    EXPECT_GT(memory.PlannedRefusals(), 0u);
    memory.PlanRefusals(0);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_NE(ErrorOf(ctx, "1 + 1").find("execution timeout"), std::string::npos) << "refused as before";
}

// Single engine steps over what a script made ready in a call of its own (under a budget far
// above what that takes), each stopped past the budget of the next call: a new binding of a
// function with half a million bound arguments, stopped before it allocates its own (it must never
// free a function whose count covers arguments not yet copied; tests/script/CMakeLists.txt runs
// this table again over allocations that hold no zeros, where such a free crashes), and scans of
// an object's slots that add nothing for the keys they leave out.
TEST_F(ScriptBudgetTest, LongStepsOverWhatAnEarlierCallMadeAreStopped) {
  struct Case {
    const char* setup;
    const char* step;
  };
  const Case cases[] = {
      {"var bound = Function.prototype.bind.apply(function () {}, ' '.repeat(5e5).split(''));",
       "for (;;) bound.bind(null);"},
      {"var emptied = {}; for (var i = 0; i < 3e5; i++) emptied['k' + i] = i;"
       " for (var i = 0; i < 3e5; i++) delete emptied['k' + i];",
       "for (;;) JSON.stringify(emptied);"},
      {"var hidden = {}; for (var i = 0; i < 2e5; i++) Object.defineProperty(hidden, 'k' + i, {value: i});",
       "for (;;) for (var k in hidden) {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SetScriptTimeBudget(kRoomyBudget);
    Eval(std::string(c.setup) + " 0");
    SetScriptTimeBudget(kBudget);
    EXPECT_TRUE(EndedWithin(
        TimeOf([&] { EXPECT_NE(ErrorOf(ctx, c.step).find("RangeError: execution timeout"), std::string::npos); }), kBound));
  }
  // Binding over the half a million arguments again is work, not what the budget is tested on.
  const test::ScopedScriptBudget roomy(kRoomyBudget);
  EXPECT_EQ(Eval("bound.bind(null, 1).length").as_double(), 0.0);
}

// A heap whose allocator can be told to fail once (the engine then collects the heap, runs the
// finalizers the collection finds where it may, and retries, as when memory runs out), and whose
// value stack a native function can fill.
class ScriptErrorsUnderPressure : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptTimeBudget(kBudget);
    ctx = duk_create_heap(Alloc, Realloc, Free, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    duk_push_c_function(ctx, FailNextAllocationAndThrow, 1);
    duk_put_global_string(ctx, "failNextAllocationAndThrow");
    duk_push_c_function(ctx, FillTheValueStackAndThrow, 1);
    duk_put_global_string(ctx, "fillTheValueStackAndThrow");
  }
  void TearDown() override {
    duk_destroy_heap(ctx);
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
  }

  static void* Alloc(void*, duk_size_t size) { return std::exchange(fail_next, false) ? nullptr : std::malloc(size); }
  static void* Realloc(void*, void* ptr, duk_size_t size) { return std::realloc(ptr, size); }
  static void Free(void*, void* ptr) { std::free(ptr); }
  // The engine's own type error, whose first allocation is its error object's.
  static duk_ret_t FailNextAllocationAndThrow(duk_context* c) {
    fail_next = true;
    duk_require_number(c, 0);
    return 0;
  }
  // The same error with the value stack full: making it needs one slot more, so the engine throws
  // its fixed double error instead.
  static duk_ret_t FillTheValueStackAndThrow(duk_context* c) {
    for (duk_idx_t n = 1 << 20; n > 0; n /= 2) {
      while (duk_check_stack(c, n)) {
        for (duk_idx_t i = 0; i < n; ++i) duk_push_undefined(c);
      }
    }
    duk_require_number(c, 0);
    return 0;
  }
  bool Finalizes() {
    EXPECT_EQ(duk_peval_string(ctx, "var ran = false, d = {}; d.self = d; Duktape.fin(d, function () { ran = true; });"
                                    " d = null; Duktape.gc(); ran"),
              0);
    const bool ran = duk_get_boolean(ctx, -1);
    duk_pop(ctx);
    return ran;
  }

  static inline bool fail_next = false;
  duk_context* ctx = nullptr;
};

// The collection that an error's first allocation starts finds a dropped object whose finalizer
// makes one long built-in call. The error is made all the same, and the finalizer runs after it,
// where the budget stops it.
TEST_F(ScriptErrorsUnderPressure, AFinalizerFoundWhileAnErrorIsMadeIsStopped) {
  const char* text =
      "var finalized = false, o = {}; o.self = o;"
      " Duktape.fin(o, function () { finalized = true; Array.prototype.shift.call({length: 3e7}); });"
      " o = null; failNextAllocationAndThrow();";
  std::string error;
  EXPECT_TRUE(EndedWithin(TimeOf([&] { error = ErrorOf(ctx, text); }), kBound));
  EXPECT_NE(error.find("TypeError: number required"), std::string::npos) << error;
  ASSERT_EQ(duk_peval_string(ctx, "finalized"), 0);
  EXPECT_TRUE(duk_get_boolean(ctx, -1));
  duk_pop(ctx);
  EXPECT_TRUE(Finalizes());
}

// An error that fails while it is made ends as the engine's double error, and finalizers run after
// it as before.
TEST_F(ScriptErrorsUnderPressure, FinalizersStillRunAfterAnErrorThatFailedWhileMade) {
  ASSERT_TRUE(Finalizes());
  EXPECT_NE(ErrorOf(ctx, "fillTheValueStackAndThrow()").find("DoubleError"), std::string::npos);
  EXPECT_TRUE(Finalizes());
}

// Script text is stopped while it is compiled, before any of it runs.
TEST_F(ScriptBudgetTest, CompilingIsStopped) {
  std::string ranges;
  for (int i = 0; i < 20000; ++i) ranges += "\\u0000-\\uffff";
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            EXPECT_NE(ErrorOf(ctx, ("/[" + ranges + "]/i").c_str()).find("RangeError: execution timeout"),
                                      std::string::npos);
                          }),
                          kBound));
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Calls that would each ask for gigabytes end with a RangeError, refused or stopped, having grown
// the process by far less than a gigabyte.
TEST_F(ScriptBudgetTest, NoSingleCallAllocatesGigabytes) {
  const long before = PeakResidentKiB();
  for (const char* text :
       {"'x'.repeat(Math.pow(2, 32) - 1)", "'x'.repeat(Math.pow(2, 31) - 2)", "new Uint8Array(Math.pow(2, 31))",
        "new Array(Math.pow(2, 32) - 1).join()", "JSON.stringify(new Array(Math.pow(2, 32) - 1))",
        "var s = 'x'; for (;;) s += s;", "Array.prototype.join.call({length: Math.pow(2, 32) - 1}, 'abc')"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(ErrorOf(ctx, text).find("RangeError"), std::string::npos);
  }
  EXPECT_LT(PeakResidentKiB() - before, 1024L * 1024L);
}

}  // namespace
}  // namespace kelo
