// An item sees one view of each object of another item's, whatever route brings it: identity,
// isPrototypeOf and instanceof across views answer as the maker's own objects do, a bind after an
// unbind gives the same view, and an item's own object that comes back to it through another item
// arrives as itself. The views are kept weakly, and go with either item. A name deleted inside
// `with (view)` is refused as every write through a view is.
#include <string>
#include <utility>
#include <vector>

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

// A method read from a view of an object and called with a view of that same object as `this` runs
// on the maker's object, by every form of calling it and however the asker's expression holds the
// views: the same one throughout, a new one read for each use, or a new one read after a collection
// that frees the first. The verdict is the maker's: its `n` as the call set it and what `this` was.
constexpr char kFormsMaker[] = R"JS(
var st = { n: 'B' }, other = { n: 'O' }, seen = 'none';
function saw(self) { seen = self === st ? 'own' : self === other ? 'the other' : 'a view'; }
st.write = function (v) { saw(this); this.n = v; return 'wrote'; };
st.read = function () { saw(this); return this.n; };
st.compare = function () { saw(this); return this === st ? 'own' : 'other'; };
other.poke = function (v) { saw(this); this.n = v; return 'wrote'; };
({ st: st, other: other,
  GetParam: function () { var r = st.n + ' ' + other.n + ' ' + seen; seen = 'none'; return r; } })
)JS";

// How the asker holds the views: the expression a method is read from and the one given as `this`,
// of the object and of the other object, and what runs between the read and the call in a form
// whose `this` is the object it was read from.
struct Hold {
  const char* name;
  const char* prelude;
  const char* read;
  const char* self;
  const char* read_other;
  const char* self_other;
  const char* before_call;
};

const Hold kHolds[] = {
    {"held", "var v = s.st, o = s.other;", "v", "v", "o", "o", ""},
    {"temporary", "", "s.st", "s.st", "s.other", "s.other", ""},
    {"read again after a collection", "", "s.st", "(Duktape.gc(), s.st)", "s.other", "(Duktape.gc(), s.other)",
     "Duktape.gc(), "},
};

// A form of calling method $M read from $R with $T as `this` and $A its argument.
struct Form {
  const char* name;
  const char* code;
};

const Form kForms[] = {
    {"direct", "return $R.$M(($G$A));"},
    {"call", "return $R.$M.call($T, $A);"},
    {"apply", "return $R.$M.apply($T, [$A]);"},
    {"Reflect.apply", "return Reflect.apply($R.$M, $T, [$A]);"},
    {"kept in a variable", "var f = $R.$M; return f.call($T, $A);"},
    {"read by a descriptor", "return Object.getOwnPropertyDescriptor($R, '$M').value.call($T, $A);"},
};

std::string RowCode(const Form& form, const Hold& hold, const std::string& method, const std::string& arg,
                    const std::string& read, const std::string& self) {
  std::string code = form.code;
  const std::pair<std::string, std::string> parts[] = {
      {"$R", read}, {"$T", self}, {"$M", method}, {"$G", hold.before_call}, {"$A", "'" + arg + "'"}};
  for (const auto& [from, to] : parts) {
    for (size_t at = code.find(from); at != std::string::npos; at = code.find(from, at + to.size()))
      code.replace(at, from.size(), to);
  }
  return std::string(hold.prelude) + " " + code;
}

struct FormRow {
  std::string name, code, gives, maker_sees;
};

std::string AskerOf(const std::vector<FormRow>& rows) {
  std::string script = "var rows = [\n";
  for (const FormRow& row : rows) script += "  function (s) { " + row.code + " },\n";
  return script + "];\n"
                  "({ s: null, OnBind: function (s) { this.s = s; return 1; },\n"
                  "  GetParam: function (n) { try { return String(rows[Number(n)](this.s)); }"
                  " catch (e) { return 'error: ' + e.message; } } })";
}

class ViewMethodForms : public IsolationTest {
 protected:
  // Each row run by an asker bound to the maker, answering as it should and leaving the maker as it
  // should.
  void RunRows(const std::vector<FormRow>& rows) {
    const int maker = CreateItem({{"script.js", kFormsMaker}}), asker = CreateItem({{"script.js", AskerOf(rows)}});
    ASSERT_GT(maker, 0);
    ASSERT_GT(asker, 0);
    int sources[] = {maker};
    ASSERT_EQ(vkBindItems(asker, sources, 1), 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].name);
      EXPECT_EQ(ItemText(asker, std::to_string(i).c_str()), rows[i].gives);
      EXPECT_EQ(ItemText(maker, ""), rows[i].maker_sees);
    }
  }
};

TEST_P(ViewMethodForms, AMethodRunsOnTheObjectItWasReadFromWhicheverViewOfItItIsGiven) {
  std::vector<FormRow> rows;
  std::string n = "B";
  for (const Hold& hold : kHolds) {
    for (const Form& form : kForms) {
      const std::string name = std::string(form.name) + ", " + hold.name;
      const std::string arg = "w" + std::to_string(rows.size());
      const auto row = [&](const char* method, const std::string& gives, const std::string& set) {
        rows.push_back({name + ", " + method, RowCode(form, hold, method, arg, hold.read, hold.self), gives,
                        set + " O own"});
      };
      row("write", "wrote", arg);
      n = arg;
      row("read", n, n);
      row("compare", "own", n);
    }
  }
  RunRows(rows);
}

// Every other `this` stays a view, however it is held: a method of one object of the maker's called
// on another, either way round, writes nothing.
TEST_P(ViewMethodForms, AMethodCalledOnAnotherObjectOfTheMakersRunsOnAView) {
  constexpr char kRefused[] = "error: another item's object is read-only: cannot set n";
  std::vector<FormRow> rows;
  for (const Hold& hold : kHolds) {
    for (const Form& form : kForms) {
      if (std::string(form.code).find("$T") == std::string::npos) continue;  // `this` is what it was read from
      const std::string name = std::string(form.name) + ", " + hold.name;
      rows.push_back({name + ", read from one, called on the other",
                      RowCode(form, hold, "write", "x", hold.read, hold.self_other), kRefused, "B O a view"});
      rows.push_back({name + ", read from the other, called on one",
                      RowCode(form, hold, "poke", "x", hold.read_other, hold.self), kRefused, "B O a view"});
    }
  }
  RunRows(rows);
}

// What an asker bound to the maker answers in its OnBind(s): each of `answers`, a script expression
// over s, where tell(f) is what f returns or the name and message of what it throws, and caught(f)
// what f throws. Empty when the asker is not made or its bind fails.
std::vector<std::string> AnswersInOnBind(int maker, const std::string& answers) {
  const int asker = CreateItem({{"script.js", R"JS(
    function caught(f) { try { f(); } catch (e) { return e; } }
    function tell(f) { try { return String(f()); } catch (e) { return e.name + ': ' + e.message; } }
    ({ r: [], OnBind: function (s) { this.r = [)JS" + answers + R"JS(]; return 1; },
      GetParam: function (n) { return n === 'count' ? String(this.r.length) : String(this.r[Number(n)]); } })
  )JS"}});
  int sources[] = {maker};
  if (asker <= 0 || vkBindItems(asker, sources, 1) != 1) return {};
  std::vector<std::string> got(std::stoul(ItemText(asker, "count")));
  for (size_t i = 0; i < got.size(); ++i) got[i] = ItemText(asker, std::to_string(i).c_str());
  return got;
}

// An error the maker threw converts through a view to text and to a number as its own toString()
// reads, from its name and message as data: no getter of the maker's runs, and an OnBind that turns
// it into text binds. A call of the maker's toString, or a conversion of a view of any other object
// (whose valueOf and toString are the maker's natives), stays refused.
TEST_P(ViewIdentity, AViewOfTheMakersErrorConvertsAsItsTextReadsAsData) {
  const int maker = CreateItem({{"script.js", R"JS(
    var gets = 0;
    function named() { var e = new TypeError('m');
      Object.defineProperty(e, 'name', { get: function () { gets++; return 'X'; } }); throw e; }
    ({ st: { n: 'B' },
      fail: function () { throw new RangeError('bad 1'); },
      number: function () { var e = new Error('42'); e.name = ''; throw e; },
      named: named,
      GetParam: function () { return String(gets); } })
  )JS"}});
  ASSERT_GT(maker, 0);
  const std::vector<std::string> gives = {"threw RangeError: bad 1",
                                          "RangeError: bad 1",
                                          "RangeError: bad 11",
                                          "42",
                                          "Error: m",
                                          "TypeError: toString: another item's native function cannot be called",
                                          "TypeError: valueOf: another item's native function cannot be called"};
  EXPECT_EQ(AnswersInOnBind(maker, "'threw ' + caught(function () { s.fail(); }), String(caught(function () { s.fail(); })),"
                                   " caught(function () { s.fail(); }) + 1, +caught(function () { s.number(); }),"
                                   " '' + caught(function () { s.named(); }),"
                                   " tell(function () { return caught(function () { s.fail(); }).toString(); }),"
                                   " tell(function () { return '' + s.st; })"),
            gives)
      << "an OnBind that turns the maker's error into text binds";
  EXPECT_EQ(ItemText(maker, ""), "0") << "the maker's getter of its error's name did not run";
}

// A view is a Proxy, and the engine makes no Proxy whose target or handler is one: an item's own
// Proxy of a view is refused by that rule's name, as its Proxy of its own Proxy is.
TEST_P(ViewIdentity, AProxyOfAViewIsRefusedByTheRule) {
  const int maker = CreateItem({{"script.js", "({ st: { n: 'B' } })"}});
  ASSERT_GT(maker, 0);
  const std::string refused =
      "TypeError: Proxy: a Proxy's target or handler cannot be a Proxy, and a view of another item's object is one";
  EXPECT_EQ(AnswersInOnBind(maker, "tell(function () { return new Proxy(s.st, {}); }),"
                                   " tell(function () { return new Proxy({}, s.st); }),"
                                   " tell(function () { return new Proxy(new Proxy({}, {}), {}); }), s.st.n"),
            std::vector<std::string>({refused, refused, refused, "B"}));
}

INSTANTIATE_TEST_SUITE_P(Contexts, ViewMethodForms, ::testing::Values(GLVariant::Compat33), VariantLabel);

// The membrane does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, ViewIdentity, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
