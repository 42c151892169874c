// An item sees one view of each object of another item's, whatever route brings it: identity,
// isPrototypeOf and instanceof across views answer as the maker's own objects do, a bind after an
// unbind gives the same view, and an item's own object that comes back to it through another item
// arrives as itself. The views are kept weakly, and go with either item. A name deleted inside
// `with (view)` is refused as every write through a view is.
#include <string>

#include "core/kelo_context.h"
#include "script/script_realm.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/support/item_packages.h"

namespace kelo::test {
namespace {

// The questions, asked by the maker of its own objects (o of the maker itself) and by a target of
// its view.
constexpr char kQuestions[] = R"JS(
function ask(s) {
  return [s.p === s.q, Object.getPrototypeOf(s.o) === s.K.prototype,
    Object.prototype.isPrototypeOf.call(s.K.prototype, s.o), Function.prototype[Symbol.hasInstance].call(s.K, s.o),
    Object.getOwnPropertyDescriptor(s, 'p').value === s.p, s.o.constructor === s.K, s.list[0] === s.list[1],
    Object.getPrototypeOf(s.made()) === s.K.prototype].join();
}
)JS";

const std::string kMaker = std::string(kQuestions) + R"JS(
var p = { n: 'p' };
function K() { this.k = 1; }
K.prototype.get = function () { return this.k; };
var self = { p: p, q: p, o: new K(), K: K, list: [p, p], kept: null,
  made: function () { return new K(); },
  keep: function (x) { this.kept = x; return 1; },
  back: function () { return this.kept; },
  many: function () { var a = []; for (var i = 0; i < 1000; i++) a.push({ i: i }); return a; },
  GetParam: function () { return ask(self); } };
self
)JS";

const std::string kAsker = std::string(kQuestions) + R"JS(
({ s: null, first: null, mine: { n: 'mine' },
  OnBind: function (s) { if (!this.first) this.first = s; this.s = s; return 1; },
  GetParam: function (n) {
    var s = this.s;
    if (n === 'ask') return ask(s);
    if (n === 'rebind') return String(this.first === s);
    if (n === 'calls') { var o = s.o, sum = 0, call = function () { return o.get(); };
      for (var i = 0; i < 20000; i++) sum += call(); Duktape.gc(); return String(sum); }
    if (n === 'back') { s.keep(this.mine); return [s.back() === this.mine, s.kept === this.mine].join(); }
    if (n === 'read many') { var a = s.many(); for (var i = 0; i < a.length; i++) a[i].i; a = null; Duktape.gc();
      return 'read'; }
    try { with (s.p) { return String(delete n); } } catch (e) { return e.name + ': ' + e.message; }
  } })
)JS";

class ViewIdentity : public IsolationTest {
 protected:
  size_t Views() { return HeapStateOf(g_context.m_jscontext.get())->views().size(); }
};

TEST_P(ViewIdentity, OneViewOfEachObjectAnswersAsTheMakersOwn) {
  const int s = CreateItem({{"script.js", kMaker}}), t = CreateItem({{"script.js", kAsker}});
  ASSERT_GT(s, 0);
  ASSERT_GT(t, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  const std::string own = ItemText(s, "");
  EXPECT_EQ(own, "true,true,true,true,true,true,true,true");
  EXPECT_EQ(ItemText(t, "ask"), own);
  EXPECT_EQ(ItemText(t, "back"), "true,true") << "its own object comes back as itself";
  EXPECT_EQ(vkUnbindItems(t, sources, 1), 0);
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  EXPECT_EQ(ItemText(t, "rebind"), "true") << "a bind after an unbind gives the same view";
  EXPECT_EQ(ItemText(t, "ask"), own);
}

TEST_P(ViewIdentity, ANamesDeleteInsideWithAViewIsRefused) {
  const int s = CreateItem({{"script.js", kMaker}}), t = CreateItem({{"script.js", kAsker}});
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  EXPECT_EQ(ItemText(t, "with"), "TypeError: another item's object is read-only: cannot delete n");
  EXPECT_EQ(ItemText(s, ""), "true,true,true,true,true,true,true,true") << "the maker's object is whole";
}

TEST_P(ViewIdentity, TheViewsAreKeptWeaklyAndGoWithEitherItem) {
  const int s = CreateItem({{"script.js", kMaker}}), t = CreateItem({{"script.js", kAsker}});
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  ASSERT_EQ(ItemText(t, "ask"), "true,true,true,true,true,true,true,true");
  const size_t asked = Views();
  EXPECT_GT(asked, 0u);
  EXPECT_EQ(ItemText(t, "read many"), "read");
  EXPECT_LT(Views(), asked + 100) << "the views of the objects no one holds went";
  vkDestroyItem(t);
  RenderRgba(input_, kW, kH, {s});  // destroys it
  EXPECT_EQ(Views(), 0u) << "the views of a gone item's realm went with it";
  const int u = CreateItem({{"script.js", kAsker}});
  ASSERT_EQ(vkBindItems(u, sources, 1), 1);
  ASSERT_EQ(ItemText(u, "ask"), "true,true,true,true,true,true,true,true");
  EXPECT_GT(Views(), 0u);
  vkDestroyItem(s);
  RenderRgba(input_, kW, kH, {u});  // destroys it
  EXPECT_EQ(Views(), 0u) << "the views of a gone item's objects went with it";
}

// A method read from a view and called on it runs on the maker's object, and reading it again finds
// the same view of it: twenty thousand calls keep no more than a few.
TEST_P(ViewIdentity, AMethodCalledAgainAndAgainThroughAViewKeepsOneView) {
  const int s = CreateItem({{"script.js", kMaker}}), t = CreateItem({{"script.js", kAsker}});
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  ASSERT_EQ(ItemText(t, "calls"), "20000");
  const uint64_t before = HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes();
  ASSERT_EQ(ItemText(t, "calls"), "20000");
  EXPECT_LT(HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes(), before + (uint64_t{256} << 10));
}

// The membrane does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, ViewIdentity, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
