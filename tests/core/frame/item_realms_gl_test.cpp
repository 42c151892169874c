// Each item's script runs in a realm of its own: what one item declares at its top level, or sets
// on a built-in, on Duktape or on Vantelisk, never changes another item's answers, while it lives
// or after it is gone, and its finalizers never see another item's objects. Binding still hands a
// target the source's own script object. A library object keeps its finalizer whatever a script
// does to its prototype.
#include <malloc.h>

#include <chrono>
#include <string>

#include "core/api/kelo_c_api.h"
#include "script/script_budget.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

// What an item answers of the shared built-ins, Duktape, Vantelisk and its own top-level names.
constexpr const char kWitness[] = R"JS(function helper() { return 'B'; }
var mode = 'B';
({
  GetParam: function (n) {
    if (n === 'garbage') {
      for (var i = 0; i < 200; i++) ({ fromB: true, list: [i] });
      Duktape.gc();
      return 'made';
    }
    var seen = [];
    seen.push([1, 2].join('-'));
    seen.push((function () { return 'call ' + this.v; }).call({ v: 'b' }));
    seen.push(Object.prototype.toString.call([]));
    seen.push(JSON.stringify({ b: 1 }));
    seen.push(String(Math.max(1, 2)));
    seen.push(['fin', 'gc', 'act', 'info', 'compact', 'enc'].map(function (k) { return typeof Duktape[k]; }));
    seen.push(String(Vantelisk.fromA) + ' ' + typeof Vantelisk.HalfToFloat);
    seen.push(helper() + mode);
    return seen.join('|');
  }
}))JS";

// Everything an item can set on what the items once shared.
constexpr const char kClobberer[] = R"JS(var seenB = 0;
Duktape.fin(Object.prototype, function (o) { if (o.fromB) seenB++; });
Array.prototype.join = function () { return 'A'; };
Function.prototype.call = function () { return 'A'; };
Object.prototype.toString = function () { return 'A'; };
JSON.stringify = function () { return 'A'; };
Math.max = function () { return 'A'; };
['fin', 'gc', 'act', 'info', 'compact', 'enc'].forEach(function (k) { Duktape[k] = 'A'; });
Vantelisk.fromA = 'A';
delete Vantelisk.HalfToFloat;
function helper() { return 'A'; }
var mode = 'A';
Object.preventExtensions(this);
({ GetParam: function (n) { return String(seenB); } }))JS";

using ItemRealms = IsolationTest;

TEST_P(ItemRealms, NothingOneItemSetsReachesAnother) {
  const auto make = [](const char* script) { return CreateItem({{"script.js", script}}); };
  const int alone = make(kWitness);
  ASSERT_GT(alone, 0);
  const std::string expected = ItemText(alone, "answers");
  ASSERT_EQ(expected, "1-2|call b|[object Array]|{\"b\":1}|2|function,function,function,function,function,"
                      "function|undefined function|BB");
  vkDestroyAllItems();

  const int before = make(kWitness);
  const int clobberer = make(kClobberer);
  const int after = make(kWitness);
  ASSERT_GT(clobberer, 0);
  EXPECT_EQ(ItemText(before, "answers"), expected) << "made before the other item";
  EXPECT_EQ(ItemText(after, "answers"), expected) << "made after the other item";
  EXPECT_EQ(ItemText(after, "garbage"), "made");
  EXPECT_EQ(ItemText(clobberer, "seen"), "0") << "another item's finalizer ran on this item's objects";

  vkDestroyItem(clobberer);
  EXPECT_TRUE(InvertingItemIsRight());  // the frame destroys the queued item
  EXPECT_EQ(ItemText(after, "answers"), expected) << "after the other item is gone";
  const int later = make(kWitness);
  EXPECT_EQ(ItemText(later, "answers"), expected) << "made after the other item is gone";

  make(kClobberer);
  vkDestroyAllItems();
  vkOnDeviceLost();
  vkDestroyLibData();
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  const int reset = make(kWitness);
  EXPECT_EQ(ItemText(reset, "answers"), expected) << "after a full reset";
}

// The target's OnBind gets the source's own object and calls its method, which finds the source's
// own top-level names.
TEST_P(ItemRealms, ABoundTargetCallsTheSourcesMethods) {
  const int source = CreateItem({{"script.js", "function helper() { return 'source'; }\n"
                                               "({ whoAmI: function () { return helper() + ' ' + typeof target; } })"}});
  const int target = CreateItem({{"script.js", "var target = 1; function helper() { return 'target'; }\n"
                                               "({ got: '', OnBind: function (s) { this.got = s.whoAmI(); return 1; },"
                                               " GetParam: function () { return this.got + ' ' + helper(); } })"}});
  ASSERT_GT(source, 0);
  ASSERT_GT(target, 0);
  int sources[] = {source};
  EXPECT_EQ(vkBindItems(target, sources, 1), 1);
  EXPECT_EQ(ItemText(target, "got"), "source undefined target");
}

size_t NativeHeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Instances of the library's classes cut from their prototype are still freed with their native
// objects: three frames that make them without end leave the native heap where it was.
TEST_P(ItemRealms, LibraryObjectsCutFromTheirPrototypeAreStillFreed) {
  SetScriptTimeBudget(std::chrono::milliseconds(300));
  const int item = CreateItem(
      {{"script.js", "({ RenderNonFace: function () { for (;;) { Object.setPrototypeOf(new GLTexture(), null);"
                     " Object.setPrototypeOf(new MakeUpController(), {}); } } })"}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {item});
  const size_t before = NativeHeapInUse();
  for (int i = 0; i < 3; ++i) RenderRgba(input_, kW, kH, {item});
  vkDestroyItem(item);
  SetScriptTimeBudget(kDefaultScriptTimeBudget);
  EXPECT_TRUE(InvertingItemIsRight());
  const size_t after = NativeHeapInUse();
  EXPECT_LT(after, before + (size_t(4) << 20)) << "grew by " << (after - before) << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Contexts, ItemRealms, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
