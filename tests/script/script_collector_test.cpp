// The engine's collector over structures far deeper than its recursion limit: one collection costs
// about the same whichever way a long list was linked, and what it keeps, finalizes and frees is
// what it always was, also when it has no memory to spare for its own bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "duktape.h"
#include "script/duk_value.h"
#include "script/script_budget.h"
#include "tests/support/promised_bounds.h"
#include "tests/script/script_fixture.h"

namespace kelo {
namespace {

// Making the structures takes seconds in the sanitizer builds.
class CollectorTest : public kelo::test::ScriptTest {
 protected:
  void SetUp() override { SetScriptTimeBudget(std::chrono::seconds(60)); }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    ScriptTest::TearDown();
  }
};

// Allocations can be refused for the length of a collection, as at a heap limit.
bool g_refuse = false;
void* Alloc(void*, duk_size_t size) { return g_refuse ? nullptr : std::malloc(size); }
void* Realloc(void*, void* ptr, duk_size_t size) { return g_refuse ? nullptr : std::realloc(ptr, size); }
void Free(void*, void* ptr) { std::free(ptr); }

// What one collection of `ctx` costs, with its allocations refused where `refuse` says: the
// processor time the thread had for it, which the machine's load takes nothing from.
std::chrono::nanoseconds Collection(duk_context* ctx, bool refuse = false) {
  const auto start = test::ThreadTime();
  g_refuse = refuse;
  duk_gc(ctx, 0);
  g_refuse = false;
  return test::ThreadTime() - start;
}

// A collection against a control: the cheapest of five of each, taken in turn, so that what else
// the machine runs beside them (its caches, a shared core) weighs on both alike. About the same:
// within three times the control and 20 ms.
void ExpectAbout(const std::function<std::chrono::nanoseconds()>& collection,
                 const std::function<std::chrono::nanoseconds()>& control) {
  std::chrono::nanoseconds took = std::chrono::nanoseconds::max(), against = std::chrono::nanoseconds::max();
  for (int i = 0; i < 5; ++i) {
    took = std::min(took, collection());
    against = std::min(against, control());
  }
  EXPECT_LT(took, 3 * against + std::chrono::milliseconds(20))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms against "
      << std::chrono::duration_cast<std::chrono::milliseconds>(against).count() << " ms";
}

// A list built oldest to newest against one built newest to oldest, each in a heap of its own.
TEST_F(CollectorTest, OneCollectionOverALongListCostsTheSameWhicheverWayItIsLinked) {
  DukValue::jscontext other;
  Eval("var list = {}; for (var c = list, i = 0; i < 3e5; i++) { c.n = {}; c = c.n; } 0");
  dukglue_peval<DukValue>(other.get(), "var list = null; for (var i = 0; i < 3e5; i++) list = {n: list}; 0");
  ExpectAbout([&] { return Collection(ctx); }, [&] { return Collection(other.get()); });
  other.finish();
}

// Each shape is built from `node(i)` objects (every thousandth with a finalizer) under the global
// `root`, with a link from its far end back to the root, so only the collector (never reference
// counting) can free it. `sum` walks it and adds every node's `v`. Objects inherit finalizers, so
// down a prototype chain every object below the first finalizer has one.
struct Shape {
  const char* name;
  const char* build;
  const char* sum;
  int nodes;
  int finalized;
};

constexpr char kNodes[] =
    "var fins = 0, kept = null; function fin(o) { fins++; if (o.keep) kept = o; }"
    " function node(i, o) { o = o || {}; o.v = i; if (i % 1000 === 999) Duktape.fin(o, fin); return o; }";

const Shape kShapes[] = {
    {"a list built oldest to newest",
     "var root = node(0), c = root; for (var i = 1; i < N; i++) { c.n = node(i); c = c.n; } c.back = root;",
     "var s = 0; for (var c = root; c; c = c.n) s += c.v; s", 100000, 100},
    {"a list built newest to oldest",
     "var root = null, last; for (var i = N - 1; i >= 0; i--) { root = node(i, {n: root}); last = last || root; }"
     " last.back = root;",
     "var s = 0; for (var c = root; c; c = c.n) s += c.v; s", 100000, 100},
    {"a deep tree",
     "var root = node(0), c = root; for (var i = 1; i < N / 2; i++) { c.leaf = node(N / 2 + i - 1); c.n = node(i);"
     " c = c.n; } c.leaf = node(N - 1); c.leaf.back = root;",
     "var s = 0; for (var c = root; c; c = c.n) s += c.v + c.leaf.v; s", 100000, 100},
    {"a wide object of long lists",
     "var root = node(0); for (var k = 0; k < 400; k++) { var c = root['l' + k] = node(1 + k * 250);"
     " for (var i = 2; i <= 250; i++) { c.n = node(i + k * 250); c = c.n; } c.back = root; }",
     "var s = root.v; for (var k = 0; k < 400; k++) for (var c = root['l' + k]; c; c = c.n) s += c.v; s", 100001, 100},
    {"a cycle", "var root = node(0), c = root; for (var i = 1; i < N; i++) { c.n = node(i); c = c.n; } c.n = root;",
     "var s = 0, c = root; do { s += c.v; c = c.n; } while (c !== root); s", 100000, 100},
    {"a list through arrays",
     "var root = node(0, []), c = root; for (var i = 1; i < N; i++) { c[0] = node(i, []); c = c[0]; } c[1] = root;",
     "var s = 0; for (var c = root; c; c = c[0]) s += c.v; s", 100000, 100},
    {"closures over closures",
     "var root = null, first; for (var i = 0; i < N; i++) { root = node(i, (function (prev, v) {"
     " return function () { return [v, prev]; }; })(root, i)); first = first || root; } first.back = root;",
     "var s = 0; for (var f = root; f; f = f()[1]) s += f()[0]; s", 100000, 100},
    {"a prototype chain",
     "var root = null, first; for (var i = 0; i < N; i++) { root = node(i, Object.create(root));"
     " first = first || root; } first.back = root;",
     "var s = 0; for (var p = root; p; p = Object.getPrototypeOf(p)) s += p.v; s", 9000, 8001},
};

std::string WithN(const Shape& shape, const char* text) {
  return "var N = " + std::to_string(shape.nodes) + "; " + text;
}

double SumBelow(int nodes) { return static_cast<double>(nodes) * (nodes - 1) / 2; }

TEST_F(CollectorTest, DeepStructuresAreKeptWhileReachableAndFinalizedOnceWhenNot) {
  Eval(kNodes);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Eval(WithN(shape, shape.build) + " 0");
    duk_gc(ctx, 0);
    duk_gc(ctx, 0);
    // Every node survives, the farthest too, with its finalizer not yet run.
    EXPECT_EQ(Eval(shape.sum).as_double(), SumBelow(shape.nodes));
    EXPECT_EQ(Eval("fins").as_double(), 0);
    Eval("root = first = last = c = null; 0");
    for (int i = 0; i < 3; ++i) duk_gc(ctx, 0);
    EXPECT_EQ(Eval("fins").as_double(), shape.finalized);
    Eval("fins = 0");
  }
}

// A finalizer that keeps its object keeps all it links, however far: the rest of the list is
// rescued with it, each node finalized once.
TEST_F(CollectorTest, AnObjectRescuedByItsFinalizerKeepsALongChainBehindIt) {
  Eval(kNodes);
  Eval(
      "var root = node(0), c = root; for (var i = 1; i < 100000; i++) { c.n = node(i); c = c.n; }"
      " c.back = root; root.keep = true; Duktape.fin(root, fin); root = c = null; 0");
  for (int i = 0; i < 3; ++i) duk_gc(ctx, 0);
  EXPECT_EQ(Eval("fins").as_double(), 101);
  EXPECT_EQ(Eval("var s = 0; for (var c = kept; c; c = c.n) s += c.v; s").as_double(), SumBelow(100000));
  // Rescued objects are finalized again when they are dropped again.
  Eval("kept.keep = false; kept = null; fins = 0; 0");
  for (int i = 0; i < 3; ++i) duk_gc(ctx, 0);
  EXPECT_EQ(Eval("fins").as_double(), 101);
  EXPECT_TRUE(Eval("kept === null").as_bool());
}

// With no memory to spare, the collector's bookkeeping for a long list needs none, and where more
// would have been needed (many lists pending at once) it falls back to scanning the heap. Either way
// it keeps every object.
double Number(duk_context* ctx, const char* text) {
  if (duk_peval_string(ctx, text) != 0) ADD_FAILURE() << duk_safe_to_string(ctx, -1);
  const double n = duk_get_number(ctx, -1);
  duk_pop(ctx);
  return n;
}

TEST(CollectorWithoutMemory, MarkingKeepsEveryObjectAndStaysLinearWhenNoMemoryIsLeft) {
  duk_context* raw = duk_create_heap(Alloc, Realloc, Free, nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  Number(raw,
         "var list = {v: 0}; for (var c = list, i = 1; i < 3e5; i++) { c.n = {v: i}; c = c.n; } c.back = list;"
         " var wide = {}; for (var k = 0; k < 400; k++) { c = wide[k] = {v: 0};"
         " for (var i = 1; i < 300; i++) { c.n = {v: i}; c = c.n; } c.back = wide; } 0");
  ExpectAbout([&] { return Collection(raw, true); }, [&] { return Collection(raw); });
  EXPECT_EQ(Number(raw, "var s = 0; for (var c = list; c; c = c.n) s += c.v; s"), SumBelow(300000));
  EXPECT_EQ(Number(raw, "var s = 0; for (var k = 0; k < 400; k++) for (var c = wide[k]; c; c = c.n) s += c.v; s"),
            400 * SumBelow(300));
  duk_destroy_heap(raw);
}

}  // namespace
}  // namespace kelo
