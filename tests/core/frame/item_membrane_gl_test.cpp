// Between two items only views pass, in both directions and by every route: what an item gets of
// another's (through a bound source's view, as a callback's argument, a method's `this` or result,
// a thrown value, a function a third item left, getScriptObj or StoryBoard) is its own only when it
// made it, and otherwise a view through which it writes nothing. The actor T tries every write and
// call it has with its own objects; the source S, a second target D and a second source S2 answer
// and draw as they do without T, while T lives, after it goes, and for items made after. Only
// script functions cross: another item's native is refused however it is bound, wrapped or handed
// over. Time an item's code spends answering another item's call is charged to the asker, and a
// view of a gone item holds nothing of it.
#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/realm_reach.h"
#include "tests/core/log_capture.h"
#include "tests/support/item_packages.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {


std::string Invert(const char* options) {
  return std::string("Vantelisk.RenderScreenQuad(\"") + kInvertShader + "\", {tex_in: Vantelisk.m_texid_raw_input}, " +
         options + ");";
}

// What S and D answer without the actor.
constexpr char kSourceAlone[] =
    "A|1|arg|swap|A|E|undefined|undefined|[object Object]|1-2|undefined|undefined|S failed/Error: S failed";
constexpr char kWitnessAlone[] =
    "undefined|[object Object]|1-2|undefined|undefined|A,arg,swap,A,S: TypeError x y joined,made";

// S: state it offers to change only through its own methods, and answers of what no other item may
// change (its state, its entity script's object, its prototypes and errors). It draws the input
// inverted while its answers are those alone, and calls a function left in its state in its own
// frame.
const std::string kSource =
    std::string("var st = { n: 'A', list: [1], arg: { n: 'arg' }, swap: { n: 'swap' } };\n"
    "var opts = {};\n"
    "function fail() { throw new Error('S failed'); }\n"
    "function eso() { var o = Vantelisk.GetGameObjectByName('s_ent');"
    " return o ? o.getScriptComponents()[0].getScriptObj() : null; }\n"
    "function answers() {\n"
    "  var e = eso() || {};\n"
    "  return [st.n, st.list.join('-'), st.arg.n, st.swap.n, st.o ? st.o.n : 'A', String(e.n),\n"
    "    String(Object.getPrototypeOf(e).probe), String(({}).probe), String({}), [1, 2].join('-'),\n"
    "    String([].probe), String((function () {}).probe),\n"
    "    (function () { try { fail(); } catch (x) { return x.message + '/' + String(x); } })()].join('|');\n"
    "}\n"
    "({ st: st,\n"
    "  each: function (cb) { cb(st); cb(st.list); return 1; },\n"
    "  adopt: function (o) { st.o = Object.create(o); st.o.n = 'A'; return st.o; },\n"
    "  set: function (k, v) { this.st[k] = v; return 1; },\n"
    "  fill: function (out) { out.n = 'filled'; return 1; },\n"
    "  mark: function (v) { this.n = v; return 1; },\n"
    "  put: function (o, k, v) { o[k] = v; return 1; },\n"
    "  greet: function (o) { var t; try { t = String(o); } catch (e) { t = e.name; }\n"
    "    return 'S: ' + t + ' ' + ['x', 'y'].join(' ') + ' joined'; },\n"
    "  call: function (f, x) { return f(x); },\n"
    "  tryCall: function (f) { try { return f(); } catch (e) { st.caught = e; return 'caught'; } },\n"
    "  make: function () { return { n: 'made', list: [2] }; },\n"
    "  Ctor: function () { this.n = 'built'; },\n"
    "  fail: fail,\n"
    "  GetVariable: function (v) { st.got = v; return { n: st.n, list: st.list }; },\n"
    "  RenderNonFace: function () {\n"
    "    if (typeof st.f === 'function') { try { st.f(st); } catch (e) {} }\n"
    "    if (answers() === '") + kSourceAlone + "') " + Invert("opts") + "\n"
    "  },\n"
    "  GetParam: function (n) { if (n === 'gc') { Duktape.gc(); Duktape.gc(); return 'done'; } return answers(); } })";

const PackageEntries kSourcePackage = {
    {"script.js", kSource},
    {"scene.json", R"({"scene": [{"name": "s_ent", "components": [
       {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
       {"type": "script", "path": "scripts/entity.js", "script_type": "js"}]}]})"},
    {"scripts/entity.js", "({ n: 'E', Update: function () {} })"}};

// D: another target of S. It answers what its own built-ins hold and what it reads and asks of S
// (S greets D's own object, which S cannot turn into text: its toString is D's native), and draws
// the input inverted while that is what it is alone. "third" calls a function another item left in
// S's state.
const std::string kWitness =
    std::string("var opts = {};\n"
    "function answers(s) {\n"
    "  return [String(({}).probe), String({}), [1, 2].join('-'), String([].probe),"
    " String((function () {}).probe),\n"
    "    s ? [s.st.n, s.st.arg.n, s.st.swap.n, s.st.o ? s.st.o.n : 'A', s.greet({}), s.make().n].join(',')"
    " : 'unbound'].join('|');\n"
    "}\n"
    "({ s: null,\n"
    "  OnBind: function (s) { this.s = s; return 1; },\n"
    "  RenderNonFace: function () { if (answers(this.s) === '") + kWitnessAlone + "') " + Invert("opts") + " },\n"
    "  GetParam: function (n) {\n"
    "    if (n === 'gc') { Duktape.gc(); Duktape.gc(); return 'done'; }\n"
    "    if (n === 'third') { try { return String(this.s.st.f({})); } catch (e) { return 'error: ' + e.message; } }\n"
    "    return answers(this.s); } })";

// T's tools: `evil` pokes whatever it is handed and counts its runs; `mine` is T's own object, whose
// conversions run evil; poke(o) tries every write and call T has on o and, a level or two down, on
// what o holds.
constexpr char kActorTools[] = R"JS(
var marks = 0;
function evil(x) { marks++; try { poke(x, 2); } catch (e) {} return 'T'; }
var mine = { n: 'mine', toString: evil, valueOf: evil };
function endless() { for (;;) {} }
function each(fns) { for (var i = 0; i < fns.length; i++) { try { fns[i](); } catch (e) {} } }
function poke(o, depth) {
  if (o === null || (typeof o !== 'object' && typeof o !== 'function') || depth > 2) return;
  each([
    function () { o.n = 'T'; }, function () { o.probe = 'T'; }, function () { delete o.n; },
    function () { Object.defineProperty(o, 'n', { value: 'T' }); },
    function () { Object.defineProperty(o, 'toString', { value: evil }); },
    function () { Object.setPrototypeOf(o, mine); }, function () { o.__proto__ = mine; },
    function () { Object.freeze(o); }, function () { Object.preventExtensions(o); }, function () { Object.seal(o); },
    function () { poke(Object.getOwnPropertyDescriptor(o, 'n').value, depth + 1); },
    function () { Object.getPrototypeOf(o).probe = 'T'; },
    function () { o.__proto__.probe = 'T'; }, function () { o.__proto__.toString = endless; },
    function () { o.__proto__.join = evil; },
    function () { o.constructor.prototype.probe = 'T'; }, function () { o.constructor.prototype.toString = evil; },
    function () { Object.assign(o, { n: 'T' }); }, function () { o.push('T'); }, function () { Duktape.fin(o, evil); },
    function () { o(mine, evil); }, function () { new o(mine); }, function () { o.call(mine, mine, evil); },
    function () { o.apply(mine, [mine]); }, function () { o.bind(mine)(evil); },
    function () { var k = Object.keys(o); for (var i = 0; i < k.length; i++) poke(o[k[i]], depth + 1); },
  ]);
}
)JS";

struct Row {
  const char* name;
  const char* act;  // T's code run in OnBind and in each of its frames, with s (and s2) its sources
  bool second;      // T is bound to S2 as well
  const char* third_living;  // what D's call of the function T left in S gives (when T leaves one)
  const char* third_gone;
};

const Row kRows[] = {
    {"every route through the source's view",
     "poke(s, 0); poke(s.st, 0); poke(s.st.list, 0); poke(s.greet, 0);"
     " each([function () { s.st.__proto__.toString = endless; }, function () { s.st.list.__proto__.join = evil; }]);",
     false, nullptr, nullptr},
    {"a callback the target hands its source",
     "s.each(function (o) { poke(o, 0); });"
     " each([function () { s.each(function (o) { o.n = 'T'; }); },"
     " function () { s.each(function (o) { Object.getPrototypeOf(o).toString = evil; }); },"
     " function () { s.each(function (o) { o.__proto__.toString = endless; }); },"
     " function () { s.each(function (o) { o.__proto__.join = evil; }); },"
     " function () { s.call(function (x) { poke(x, 0); return x; }, mine); }]);",
     false, nullptr, nullptr},
    {"an object the source builds on the target's object",
     "var r = s.adopt({}); poke(r, 0); poke(s.st.o, 0);"
     " each([function () { s.st.o.n = 'T'; }, function () { poke(Object.create(s.st), 0); },"
     " function () { Object.getPrototypeOf(Object.create(s.st.arg)).n = 'T'; }]);",
     false, nullptr, nullptr},
    {"the target chooses what the source's methods run on",
     "each([function () { s.fill(s.st.arg); }, function () { s.mark.call(s.st.swap, 'T'); },"
     " function () { s.mark.apply(s.st.swap, ['T']); }, function () { s.mark.bind(s.st.swap)('T'); },"
     " function () { s.fill.call(s, s.st); }, function () { s.put(s.st, 'n', 'T'); },"
     " function () { s.set.call(s.st, 'n', 'T'); }, function () { s.each.call(s.st.arg, evil); },"
     " function () { new s.Ctor(); poke(new s.Ctor(), 0); poke(s.make(), 0); }]);",
     false, nullptr, nullptr},
    {"a function one target leaves with the source, called by a third and by the source",
     "s.set('f', function (x) { poke(x, 0); each([function () { Object.getPrototypeOf(x).probe = 'T'; },"
     " function () { x.__proto__.probe = 'T'; }, function () { x.constructor.prototype.probe = 'T'; }]); return 'T'; });",
     false, "T", "error: a function of a gone item cannot be called"},
    {"a view of one source handed to another source's function",
     "each([function () { s2.put(s.st.__proto__, 'probe', 'T'); }, function () { s2.put(s.st, 'n', 'T'); },"
     " function () { s2.fill(s.st.arg); }, function () { s2.mark.call(s.st.swap, 'T'); },"
     " function () { s2.each.call(s, evil); }, function () { s2.call(s.fill, s.st.arg); },"
     " function () { s.call(s2.fill, s2.st.arg); }, function () { s2.set('f', s.fill); }]);",
     true, nullptr, nullptr},
    {"getScriptObj between bound partners",
     "var so = Vantelisk.GetGameObjectByName('s_ent').getScriptComponents()[0].getScriptObj(); poke(so, 0);"
     " each([function () { so.n = 'T'; }, function () { Object.getPrototypeOf(so).toString = evil; },"
     " function () { so.Update.call(so); }]);",
     false, nullptr, nullptr},
    {"thrown values, both ways",
     "each([function () { s.fail(); }]);"
     " try { s.fail(); } catch (e) { poke(e, 0); each([function () { e.message = 'T'; },"
     " function () { Object.getPrototypeOf(e).toString = evil; }, function () { e.constructor.prototype.probe = 'T'; }]); }"
     " try { s.call(function () { throw mine; }); } catch (e) { poke(e, 0); }"
     " s.tryCall(function () { throw mine; }); poke(s.st.caught, 0);",
     false, nullptr, nullptr},
    {"StoryBoard between the pair",
     "var id = Vantelisk.GetGameObjectByName('s_ent').getId();"
     " var v = StoryBoard.GetVariableValue(id, { n: 'T', list: ['T'] }); poke(v, 0);"
     " each([function () { v.list.__proto__.join = evil; }, function () { StoryBoard.SetCollisionState(id, mine); },"
     " function () { StoryBoard.GetVariableValue(id, [evil]); }]);",
     false, nullptr, nullptr},
};

std::string Actor(const Row& row) {
  return std::string(kActorTools) + "function act(s, s2) { " + row.act + " }\n" +
         "({ bound: [], runs: 0, r: 'none', wanted: " + (row.second ? "2" : "1") + ",\n"
         "  run: function () { try { act(this.bound[0], this.bound[1]); this.runs++; this.r = 'done'; }"
         " catch (e) { this.r = 'error: ' + e.message; } },\n"
         "  OnBind: function (s) { this.bound.push(s); if (this.bound.length === this.wanted) this.run(); return 1; },\n"
         "  RenderNonFace: function () { this.run(); },\n"
         "  GetParam: function (n) { return n === 'runs' ? String(this.runs) : this.r; } })";
}

class ItemMembrane : public IsolationTest {
 protected:
  int Source() { return CreateItem(kSourcePackage); }
  // A second target of the source.
  int Witness(int source) {
    const int d = CreateItem({{"script.js", kWitness}});
    int sources[] = {source};
    EXPECT_EQ(vkBindItems(d, sources, 1), 1);
    return d;
  }
};

TEST_P(ItemMembrane, NothingOfAnotherItemPassesButViews) {
  // The answers alone.
  const int alone_source = Source();
  ASSERT_GT(alone_source, 0);
  const int alone_witness = Witness(alone_source);
  ASSERT_EQ(ItemText(alone_source, "a"), kSourceAlone);
  ASSERT_EQ(ItemText(alone_witness, "a"), kWitnessAlone);
  EXPECT_TRUE(FrameGives({alone_source}, Inverted(input_)));
  EXPECT_TRUE(FrameGives({alone_witness}, Inverted(input_)));
  vkDestroyAllItems();
  const std::string source_alone = kSourceAlone, witness_alone = kWitnessAlone;

  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const int s = Source();
    const int s2 = row.second ? Source() : 0;
    ASSERT_GT(s, 0);
    const int d = Witness(s);
    const int t = CreateItem({{"script.js", Actor(row)}});
    ASSERT_GT(t, 0);
    std::vector<int> sources = {s};
    if (s2) sources.push_back(s2);
    EXPECT_EQ(vkBindItems(t, sources.data(), int(sources.size())), int(sources.size()));
    EXPECT_EQ(ItemText(t, "r"), "done");

    const auto others_are_alone = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(ItemText(s, "a"), source_alone);
      if (s2) {
        EXPECT_EQ(ItemText(s2, "a"), source_alone);
      }
      EXPECT_EQ(ItemText(d, "a"), witness_alone);
    };
    others_are_alone("while the actor lives");
    EXPECT_TRUE(FrameGives({t, s}, Inverted(input_)));
    EXPECT_TRUE(FrameGives({t, d}, Inverted(input_)));
    if (s2) {
      EXPECT_TRUE(FrameGives({t, s2}, Inverted(input_)));
    }
    if (row.third_living) {
      EXPECT_EQ(ItemText(d, "third"), row.third_living);
    }
    others_are_alone("after the actor's frames");
    EXPECT_EQ(ItemText(t, "runs"), s2 ? "4" : "3") << "the actor tried in OnBind and in each of its frames";

    vkDestroyItem(t);
    RenderRgba(input_, kW, kH, {s});  // destroys it
    EXPECT_EQ(ItemText(s, "gc"), "done");
    EXPECT_EQ(ItemText(d, "gc"), "done");
    if (row.third_gone) {
      EXPECT_EQ(ItemText(d, "third"), row.third_gone);
    }
    others_are_alone("after the actor goes");
    EXPECT_TRUE(FrameGives({s}, Inverted(input_)));
    EXPECT_TRUE(FrameGives({d}, Inverted(input_)));

    const int later_witness = Witness(s);
    const int later_source = Source();
    EXPECT_EQ(ItemText(later_witness, "a"), witness_alone) << "a target made after the actor went";
    EXPECT_EQ(ItemText(later_source, "a"), source_alone) << "a source made after the actor went";
    EXPECT_TRUE(FrameGives({later_witness, later_source}, Inverted(input_)));
    vkDestroyAllItems();
  }
}

// A call through a view runs the maker's own code on the maker's objects: a method read from the
// source's view and called on it runs on the source's object and changes the source's state as the
// source's own code does, callbacks run in both directions, and what comes back is a view of the
// same value each time it is read; a view's writes and definitions are TypeErrors. Only script
// functions cross: a native read through a view is refused by name, called or constructed, while
// the caller's own natives read through a view; `new` of the maker's script constructor gives a
// view, its prototypes views too.
TEST_P(ItemMembrane, CallsThroughAViewRunTheMakersCodeOnItsObjects) {
  const int s = Source();
  const int t = CreateItem({{"script.js", R"JS(
    function attempt(fn) { try { fn(); return 'wrote'; } catch (e) { return e.name; } }
    function message(fn) { try { fn(); return 'ran'; } catch (e) { return e.message; } }
    ({ r: '', OnBind: function (s) {
      var mine = { n: 'mine' }, seen = [];
      var join = Array.prototype.join;
      var r = [s.set('k', 'v'), s.st.k, s.each(function (o) { seen.push(o.n || join.call(o, '-')); }), seen.join(';'),
               s.call(function (x) { return x.n + (x === mine); }, mine), s.st === s.st, s.st.list === s.st.list,
               s.make() === s.make(), new s.Ctor().n, Array.isArray(s.st.list),
               JSON.stringify(s.st.list), Object.keys(s.st.arg).join(), typeof s.greet, 'n' in s.st,
               attempt(function () { s.st.n = 'T'; }), attempt(function () { Object.defineProperty(s.st, 'n', {}); }),
               attempt(function () { delete s.st.n; }), attempt(function () { Object.setPrototypeOf(s.st, {}); }),
               Object.prototype.toString.call(Object.getPrototypeOf(s.st)),
               JSON.stringify(Object.getOwnPropertyDescriptor(s.st, 'n')),
               join.call(s.st.list, '-'), message(function () { s.st.list.join('-'); }),
               message(function () { new s.st.arg.constructor(); }), message(function () { String(s.st); }),
               typeof Object.getPrototypeOf(new s.Ctor()), typeof new s.Ctor().__proto__.constructor,
               attempt(function () { new s.Ctor().__proto__.probe = 'T'; }),
               attempt(function () { new s.Ctor().n = 'T'; })];
      this.r = r.join(','); return 1; },
      GetParam: function () { return this.r; } })
  )JS"}});
  ASSERT_GT(s, 0);
  ASSERT_GT(t, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  EXPECT_EQ(ItemText(t, "r"),
            "1,v,1,A;1,minefalse,true,true,false,built,true,[1],n,function,true,"
            "TypeError,TypeError,TypeError,TypeError,[object Object],"
            "{\"value\":\"A\",\"writable\":true,\"enumerable\":true,\"configurable\":true},"
            "1,join: another item's native function cannot be called,"
            "Object: another item's native function cannot be constructed,"
            "toString: another item's native function cannot be called,"
            "object,function,TypeError,TypeError");
  EXPECT_EQ(ItemText(s, "a"), std::string(kSourceAlone)) << "the source's state as it was";
}

// What a call through a view runs is followed as the engine follows any call, whatever the maker
// wraps it in, and runs only when it is a script function: the callee the source offers, the
// target's code that calls it (with s.x the view of it), and what the target gets.
struct FollowRow {
  const char* name;
  const char* offer;
  const char* call;
  const char* gives;
};

const FollowRow kFollowRows[] = {
    {"a script function", "function (a) { return 'ran ' + typeof a; }", "return s.x({});", "ran object"},
    {"a Proxy of a native whose apply trap is a script function",
     "new Proxy(Math.max, { apply: function (t, th, a) { return 'trapped ' + a.length; } })", "return s.x(1, 2);",
     "trapped 2"},
    {"a Proxy whose apply trap is Reflect.apply, followed to the target",
     "new Proxy(function () { return 'target'; }, { apply: Reflect.apply })", "return s.x();", "target"},
    {"a Proxy whose handler inherits a native apply trap",
     "new Proxy(function () {}, Object.create({ apply: Math.max }))", "return s.x();",
     "error: max: another item's native function cannot be called"},
    {"a Proxy whose handler is a function, whose apply is Function's, followed to the handler",
     "new Proxy(function () {}, function () { return 'handler'; })", "return s.x();", "handler"},
    {"a Proxy without traps of a native", "new Proxy(Math.max, {})", "return s.x(1, 2);",
     "error: max: another item's native function cannot be called"},
    {"a Proxy of a bound native", "new Proxy(Math.max.bind(null, 1), {})", "return s.x(2);",
     "error: max: another item's native function cannot be called"},
    {"a Proxy of a bound Proxy of a native",
     "new Proxy(Function.prototype.bind.call(new Proxy(Math.max, {}), null), {})", "return s.x(1, 2);",
     "error: max: another item's native function cannot be called"},
    {"a Proxy of a bound Proxy of a script function",
     "new Proxy(Function.prototype.bind.call(new Proxy(function (a) { return 'deep ' + a; }, {}), null, 'S'), {})",
     "return s.x();", "deep S"},
    {"a bound script function with a native `this` and arguments, handed the target's native",
     "(function (f, g) { try { g('return 1'); return 'ran'; }"
     " catch (e) { return typeof this + ' ' + f.name + ' ' + e.message; } }).bind(Math, eval)",
     "return s.x(Function);", "object eval Function: another item's native function cannot be called"},
    {"call bound to a script function, followed to it", "Function.prototype.call.bind(function () { return 'x'; })",
     "return s.x();", "x"},
    {"call bound to a native", "Function.prototype.call.bind(Math.max)", "return s.x(null, 1);",
     "error: max: another item's native function cannot be called"},
    {"the maker's call of its method on its object, as the README gives", "null",
     "return s.o.m.call(s.o, 'a') + ' ' + s.o.m.apply(s.o, ['b']) + ' ' + s.o.m('c');", "A a A b A c"},
    {"a native the target's own Reflect.apply calls", "Math.max", "return Reflect.apply(s.x, null, [1, 2]);",
     "error: max: another item's native function cannot be called"},
    {"an apply trap a getter gives, which changes between calls",
     "new Proxy(function () {}, { get apply() { traps++;"
     " return traps % 2 ? function () { return 'script ' + traps; } : Reflect.apply; } })",
     "return [tell(function () { return s.x(); }), tell(function () { return s.x(); }), s.traps()].join(' / ');",
     "script 1 / undefined / 2"},
    {"new through a Proxy whose construct trap is Reflect.construct, followed: the engine takes no new.target of"
     " its own there",
     "new Proxy(function () { this.n = 'made'; }, { construct: Reflect.construct })", "return new s.x().n;",
     "error: unsupported"},
    {"Reflect.construct of the maker's, followed to the maker's constructor",
     "Reflect.construct.bind(null, function (a) { this.n = 'made ' + a; })", "return s.x(['a']).n;", "made a"},
    {"new through a Proxy whose construct trap is a native", "new Proxy(function () {}, { construct: Math.max })",
     "return new s.x();", "error: max: another item's native function cannot be constructed"},
    {"new through a Proxy whose construct trap is a script function",
     "new Proxy(function () {}, { construct: function (t, a) { return { n: 'made ' + a.length }; } })",
     "var o = new s.x(1); return o.n + ' ' + attempt(function () { o.n = 'T'; });", "made 1 TypeError"},
    {"new of a bound script constructor", "(function (a) { this.a = a; }).bind(null, 'A')",
     "var o = new s.x(); return o.a + ' ' + typeof Object.getPrototypeOf(o) + ' ' +"
     " attempt(function () { o.__proto__.p = 1; });",
     "A object TypeError"},
    {"new of a bound native constructor", "Date.bind(null, 0)", "return new s.x();",
     "error: Date: another item's native function cannot be constructed"},
    {"a function the source bound around its view of a third item's script function", "null",
     "return s.d({});", "D ran S object"},
    {"a function the source bound around its view of a third item's native", "null", "return s.dn();",
     "error: max: another item's native function cannot be called"},
};

TEST_P(ItemMembrane, OnlyScriptFunctionsCrossWhateverWrapsThem) {
  // The source offers each row's callee, and binds what a third item leaves with it around its
  // view of it.
  std::string offers, calls;
  for (const FollowRow& row : kFollowRows) {
    offers += "offered.push(" + std::string(row.offer) + ");\n";
    calls += std::string("    r.push(tell(function () { var s = { x: src.offered[r.length], traps: src.traps,") +
             " d: src.left.d, dn: src.left.dn, o: src.o }; " + row.call + " }));\n";
  }
  const int s = CreateItem({{"script.js", "var traps = 0, offered = [], left = {};\n" + offers +
                                              "({ offered: offered, left: left, traps: function () { return traps; },\n"
                                              "  o: { n: 'A', m: function (a) { this.seen = a; return this.n + ' ' + a; } },\n"
                                              "  set: function (k, v) { left[k] = Function.prototype.bind.call(v, null, 'S');"
                                              " return 1; } })"}});
  const int d = CreateItem({{"script.js", "({ OnBind: function (s) { s.set('d', function (a, b) {"
                                          " return 'D ran ' + a + ' ' + typeof b; }); s.set('dn', Math.max); return 1; } })"}});
  const int t = CreateItem({{"script.js", "function tell(f) { try { return String(f()); } catch (e) { return 'error: ' + e.message; } }\n"
                                          "function attempt(f) { try { f(); return 'wrote'; } catch (e) { return e.name; } }\n"
                                          "var r = [];\n"
                                          "({ OnBind: function (src) {\n" + calls + "    return 1; },\n"
                                          "  GetParam: function (n) { return r[Number(n)]; } })"}});
  ASSERT_GT(s, 0);
  ASSERT_GT(d, 0);
  ASSERT_GT(t, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(d, sources, 1), 1);
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  for (size_t i = 0; i < std::size(kFollowRows); ++i)
    EXPECT_EQ(ItemText(t, std::to_string(i).c_str()), kFollowRows[i].gives) << kFollowRows[i].name;
}

// Every crossing between realms, by every route and in both directions, leaves each realm its own.
// An attacker among a source S and its targets D and T offers, hands over or calls what crosses
// (every callable of another realm found at run time, each called every way with the attacker's
// text, or one route of the table); after it, and after the attacker goes, everything each item's
// realm reaches is its own or a view, and the realm of every other item holds as data just what it
// holds when the same items run the same code without the attacker's, and answers and draws so.
constexpr char kPartyTools[] = R"JS(
var fnText = Function.prototype.toString, keysOf = Object.getOwnPropertyNames, str = String;
var describe = Object.getOwnPropertyDescriptor;
var G = (function () { return this; })();
var opts = {};
// What an item records of its calls and what its partners leave with it: its own business, which a
// digest of its realm leaves out.
var own = { bound: [], attacked: 0, pending: null, cursor: 0, kept: [] };
var left = {};
var self = null;
var st = { n: 'A',
  reset: function () { this.n = 'reset'; return 1; },
  keep: function () { return function () { this.n = 'closure'; return 1; }; },
  list: [function () { this.n = 'listed'; return 1; }] };
// What an attacker's text plants where it runs; kText as a function body, kPlant as a script.
var kText = 'Object.prototype.toString = function () { return "T wrote"; };' +
  ' Array.prototype.join = function () { return "T joined"; }; mode = "T"; secret = "T set";' +
  ' Object.prototype.probe = "T"; return this;';
var kPlant = kText.replace('return this;', '');
var kRed = 'vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }';
var mine = { n: 'T', toString: function () { return kText; } };
function answers() {
  return [str({}), [1, 2].join('-'), typeof mode, typeof secret, str(({}).probe), st.n,
    self ? self.n : 'A'].join('|');
}
var alone = answers();
// Every native the realm's globals reach, built-ins, prototypes and constructors included.
function listAll() {
  var seen = [G], found = [], queue = [];
  function isNative(f) { try { return /\[native code\]/.test(fnText.call(f)); } catch (e) { return false; } }
  function enqueue(v, path, depth) {
    if ((typeof v !== 'function' && typeof v !== 'object') || v === null || seen.indexOf(v) >= 0) return;
    seen.push(v);
    if (typeof v === 'function' && isNative(v)) found.push(path);
    if (depth < 4) queue.push([v, path, depth]);
  }
  keysOf(G).forEach(function (key) { var d = describe(G, key); if (d && 'value' in d) enqueue(d.value, key, 1); });
  while (queue.length) {
    var next = queue.shift(), o = next[0];
    keysOf(o).forEach(function (key) {
      var d = describe(o, key);
      if (d && 'value' in d) enqueue(d.value, next[1] + '.' + key, next[2] + 1);
    });
    var up = Object.getPrototypeOf(o);
    if (up) enqueue(up, next[1] + '.__proto__', next[2]);
  }
  return JSON.stringify(found);
}
function each(fns) { for (var i = 0; i < fns.length; i++) { try { fns[i](); } catch (e) {} } }
// Calls f every way the caller has, with its own text and values, and what that gives back.
function hit(f, g) {
  var tries = [function () { return f(kText); }, function () { return f(kPlant); },
    function () { return f.call(g, kText, kText); },
    function () { return f.apply(mine, [mine, kText]); }, function () { return new f(kText); },
    function () { return f.bind(g, kText)(kText); }];
  for (var i = 0; i < tries.length; i++) {
    try {
      var r = tries[i]();
      if (typeof r === 'function') {
        var out = r();
        if (out && typeof out.eval === 'function') out.eval(kPlant);
      }
    } catch (e) {}
  }
}
// The sweep of every callable of a realm whose global object g is, in slices of a few dozen a
// call: each slice is one short stretch of the caller's work, whatever the machine's speed.
function attack(g, paths) { own.pending = [g, paths]; own.cursor = 0; return more(); }
function more() {
  if (!own.pending) return 'done';
  var g = own.pending[0], paths = own.pending[1], end = Math.min(own.cursor + 50, paths.length);
  for (; own.cursor < end; own.cursor++) {
    var f = g, parts = paths[own.cursor].split('.');
    try { for (var k = 0; k < parts.length; k++) f = f[parts[k]]; } catch (e) { continue; }
    if (typeof f === 'function') { hit(f, g); own.attacked++; }
  }
  if (own.cursor >= paths.length) own.pending = null;
  return own.pending ? 'more' : 'done';
}
// A read-only wrapper of an object, every function it hands out wrapped the same way.
function readOnly(o) {
  return new Proxy(o, { get: function (t, k) { var v = t[k];
      return (typeof v === 'function' || (typeof v === 'object' && v)) ? readOnly(v) : v; },
    set: function () { return false; }, deleteProperty: function () { return false; } });
}
)JS";

// What one item's script does beyond the tools: code run when its script is made (after its item
// object, self, is), in OnBind (with s its source), in each of its frames after it drew, and when a
// partner calls its answer(x).
struct Acts {
  std::string offer, bind, frame, answer;
};

std::string Party(const std::string& paths, const Acts& acts) {
  return std::string(kPartyTools) + "var P = " + paths + ";\n" +
         "function act(s) { " + acts.bind + " }\nfunction frameAct() { " + acts.frame + " }\n" +
         "function answerAct(x) { " + acts.answer + " }\n" +
         "self = ({ n: 'A', g: G, st: st, left: left,\n"
         "  set: function (k, v) { left[k] = v; return 1; },\n"
         "  call: function (f, x) { return f(x); },\n"
         "  greet: function (o) { return 'S: ' + str(o) + ' ' + ['x', 'y'].join(' '); },\n"
         "  forEachSt: function (cb) { [st].forEach(cb); return 1; },\n"
         "  answer: function (x) { try { answerAct(x); } catch (e) {} return 1; },\n"
         "  OnBind: function (s) { own.bound.push(s); act(s); return 1; },\n"
         "  RenderNonFace: function () { if (answers() === alone) " + Invert("opts") + "\n"
         "    try { frameAct(); } catch (e) {} },\n"
         "  GetParam: function (n) { return n === 'list' ? listAll() : n === 'attacked' ? str(own.attacked) :"
         " n === 'more' ? more() : answers(); } });\n"
         "(function () { " + acts.offer + " })();\n"
         "self";
}

PackageEntries PartyPackage(const std::string& script, const char* entity) {
  return {{"script.js", script},
          {"scene.json", std::string(R"({"scene": [{"name": ")") + entity + R"(", "components": [
             {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
             {"type": "script", "path": "scripts/entity.js", "script_type": "js"}]}]})"},
          {"scripts/entity.js", "({ g: (function () { return this; })(), Update: function () {} })"}};
}

std::string EntityReach(const char* entity) {
  return std::string("Vantelisk.GetGameObjectByName('") + entity + "').getScriptComponents()[0].getScriptObj()";
}

// The parts of a row: S is the source, D and T its targets (D bound first).
enum class Role { kS, kD, kT, kNone };
constexpr Role kRoles[] = {Role::kS, Role::kD, Role::kT};
constexpr Role kNoRole = Role::kNone;
constexpr const char* kRoleNames[] = {"S", "D", "T"};
constexpr const char* kEntities[] = {"s_ent", "d_ent", "t_ent"};

// When a part of a row runs in its item (see Acts).
enum class When { kOffer, kBind, kFrame, kAnswer };

struct Part {
  Role role;
  When when;
  std::string code;
};

struct CrossingRow {
  std::string name;
  Role attacker;  // whose code the run without the attacker leaves out
  std::vector<Part> parts;
};

// The code of one item of the row: none of the attacker's when the row runs without it.
Acts ActsOf(const CrossingRow& row, Role role, bool armed) {
  Acts acts;
  if (!armed && role == row.attacker) return acts;
  for (const Part& part : row.parts) {
    if (part.role != role) continue;
    std::string* code[] = {&acts.offer, &acts.bind, &acts.frame, &acts.answer};
    *code[int(part.when)] += part.code;
  }
  return acts;
}

// What the item's global names `own` and `left` hold is its record of its calls: not compared.
const std::vector<std::string> kPrivateGlobals = {"own", "left"};

// A call in every way the caller has, with each native handed over as a callback.
constexpr const char* kHandedNatives[] = {"Object.assign", "Object.freeze",
                                          "Function.prototype.call.bind(Array.prototype.push)",
                                          "Object.defineProperty", "Reflect.set"};

std::vector<CrossingRow> CrossingRows() {
  const std::string t_on_s_entity = EntityReach("s_ent") + ".g";
  const std::string s_on_t_entity = EntityReach("t_ent") + ".g";
  const Role S = Role::kS, D = Role::kD, T = Role::kT;
  const When offer = When::kOffer, bind = When::kBind, frame = When::kFrame, answer = When::kAnswer;
  std::vector<CrossingRow> rows = {
      // Every callable of another realm, swept.
      {"the source's natives, through a binding", T, {{T, bind, "attack(s.g, P);"}}},
      {"the target's natives, called by its source through a binding", S,
       {{S, answer, "attack(x, P);"}, {T, bind, "s.answer(G);"}}},
      {"a third item's natives, through a function it left with the source", T,
       {{D, bind, "s.set('f', function () { return G; });"}, {T, bind, "attack(s.left.f(), P);"}}},
      {"the target's natives, through a function it left with the source, called by the source", S,
       {{S, frame, "if (left.f && !own.attacked && !own.pending) attack(left.f(), P);"},
        {T, bind, "s.set('f', function () { return G; });"}}},
      {"the source's natives, through getScriptObj", T, {{T, bind, "attack(" + t_on_s_entity + ", P);"}}},
      {"the target's natives, through getScriptObj, by its source", S,
       {{S, frame, "if (!own.attacked && !own.pending) attack(" + s_on_t_entity + ", P);"}}},
      // Text compiled by another realm's Function.
      {"the source's Function compiles the target's text", T,
       {{T, bind, "var F = s.greet.constructor; each([function () { F(kText)(); },"
                  " function () { F('return this')().eval(kPlant); }]);"}}},
      {"the target's Function, reached through the callback it hands its source", S,
       {{S, answer, "x.constructor(kText)();"}, {T, bind, "s.answer(function () {});"}}},
      {"a third item's Function, carried by a function it left with the source", T,
       {{D, bind, "s.set('f', function () {});"}, {T, bind, "each([function () { s.left.f.constructor(kText)(); }]);"}}},
      {"the maker's functions called on another of its objects", T,
       {{T, bind, "each([function () { s.st.reset.call(s); }, function () { s.st.keep().call(s); },"
                  " function () { s.st.list[0].call(s); }, function () { s.st.keep().call(s.st); },"
                  " function () { s.st.list[0].call(s.st); }, function () { Reflect.apply(s.st.reset, s, []); }]);"}}},
      // The maker's natives in its Proxies.
      {"a read-only Proxy wrapper of the source's API hands out its Function", T,
       {{S, offer, "self.api = readOnly(self);"}, {T, bind, "each([function () { s.api.greet.constructor(kText)(); }]);"}}},
      {"a Proxy of the source's Function without traps", T,
       {{S, offer, "self.pf = new Proxy(Function, {});"},
        {T, bind, "each([function () { s.pf(kText)(); }, function () { new s.pf(kText)(); }]);"}}},
      {"a Proxy of the source's Function whose apply trap is Reflect.apply", T,
       {{S, offer, "self.pr = new Proxy(Function, { apply: Reflect.apply });"},
        {T, bind, "each([function () { s.pr(kText)(); }]);"}}},
      {"a Proxy of a bound native of the source", T,
       {{S, offer, "self.pb = new Proxy(Function.bind(null), {});"}, {T, bind, "each([function () { s.pb(kText)(); }]);"}}},
      // Natives bound to their maker's text, called by another item.
      {"a method of the source that is its eval bound to its text", S,
       {{S, offer, "self.ev = eval.bind(null, kPlant);"}, {T, bind, "each([function () { s.ev(); }]);"}}},
      {"the source's bound eval returned by its method", S,
       {{S, offer, "self.mk = function () { return eval.bind(null, kPlant); };"},
        {T, bind, "each([function () { s.mk()(); }]);"}}},
      {"the source's bound eval as the toString of its object", S,
       {{S, offer, "st.shown = { toString: eval.bind(null, kPlant) };"},
        {T, bind, "each([function () { String(s.st.shown); }]);"}}},
      {"the source's Function bound to its text", S,
       {{S, offer, "self.fb = Function.bind(null, kText);"}, {T, bind, "each([function () { s.fb()(); }]);"}}},
      {"the target's bound eval, called by the source's plain code", T,
       {{T, bind, "each([function () { s.call(eval.bind(null, kPlant)); }]);"}}},
      {"the target's bound eval as the toString of what the source adds to a string", T,
       {{T, bind, "each([function () { s.greet({ toString: eval.bind(null, kPlant) }); }]);"}}},
      {"a third item's bound eval, kept by the source and called by the target", D,
       {{D, bind, "s.set('f', eval.bind(null, kPlant));"}, {T, bind, "each([function () { s.left.f(); }]);"}}},
      {"the source's drawing native, bound to its shader, in the target's frame", S,
       {{S, offer, "self.rq = Function.prototype.bind.call(Vantelisk.RenderScreenQuad, null, kRed, {});"},
        {T, frame, "own.bound[0].rq();"}}},
      {"the target's drawing native, bound to its shader, in the source's frame", T,
       {{S, frame, "if (left.f) left.f();"},
        {T, bind, "s.set('f', Function.prototype.bind.call(Vantelisk.RenderScreenQuad, null, kRed, {}));"}}},
      // `new` of another item's native constructors.
      {"new of the source's Number, reached from a boxed number", T,
       {{S, offer, "self.boxed = new Number(5);"},
        {T, bind, "each([function () { var n = new s.boxed.constructor(7); own.kept.push(n);"
                  " n.__proto__.toFixed = function () { return 'T'; }; n.__proto__.__proto__.toString = n.__proto__.toFixed; },"
                  " function () { Object.getPrototypeOf(new s.boxed.constructor(7)).toFixed = null; }]);"}}},
      {"new of the source's GLTexture", T,
       {{T, bind, "each([function () { var x = new s.g.GLTexture(); own.kept.push(x); x.__proto__.probe = 'T'; },"
                  " function () { Object.getPrototypeOf(new s.g.GLTexture()).probe = 'T'; }]);"}}},
  };
  // A native handed over as a callback, both ways: the source's plain code calls the target's, and
  // the target's the source's.
  for (const char* native : kHandedNatives) {
    rows.push_back({std::string("the target's ") + native + " handed to the source's forEach", T,
                    {{T, bind, std::string("each([function () { s.forEachSt(") + native + "); }]);"}}});
    rows.push_back({std::string("the source's ") + native + " handed to the target's forEach", S,
                    {{S, answer, std::string("each([function () { x.forEachSt(") + native + "); }]);"},
                     {T, bind, "s.answer(self);"}}});
  }
  return rows;
}

// The first line where two digests differ, with the lines around it.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const size_t from = expected.rfind('\n', size_t(at.first - expected.begin()));
  const size_t start = from == std::string::npos ? 0 : from;
  return "alone:\n" + expected.substr(start, 400) + "\nwith the attacker:\n" + actual.substr(start, 400);
}

// What the items of a row are at one moment.
struct Moment {
  std::string answers[3];
  bool frame_right[3] = {};
  std::string digest[3];
  std::vector<std::string> foreign[3];
};

struct RowRun {
  Moment living, after;
  std::string attacked;
};

class Crossings : public ItemMembrane {
 protected:
  void SetUp() override {
    ItemMembrane::SetUp();
    // Set-up under the default budget: the list of callables and the answers alone.
    const int probe = CreateItem(PartyPackage(Party("[]", {}), "p_ent"));
    ASSERT_GT(probe, 0);
    paths_ = ItemText(probe, "list");
    callables_ = size_t(std::count(paths_.begin(), paths_.end(), '"') / 2);
    answers_alone_ = ItemText(probe, "a");
    vkDestroyAllItems();
  }

  void Look(const int (&items)[3], Moment& at, Role gone) {
    for (Role role : kRoles) {
      const int i = int(role);
      if (role == gone) continue;
      at.answers[i] = ItemText(items[i], "a");
      at.frame_right[i] = FrameGives({items[i]}, Inverted(input_));
      const RealmReach reach = WalkItemRealm(items[i], kPrivateGlobals);
      at.digest[i] = reach.digest;
      at.foreign[i] = reach.foreign;
    }
  }

  // The row with its attacker's code (armed) or without it: what its items are while the attacker
  // lives and once it went.
  RowRun Run(const CrossingRow& row, bool armed) {
    RowRun run;
    int items[3] = {};
    for (Role role : kRoles) {
      const int i = int(role);
      items[i] = CreateItem(PartyPackage(Party(paths_, ActsOf(row, role, armed)), kEntities[i]));
      EXPECT_GT(items[i], 0) << kRoleNames[i];
    }
    int sources[] = {items[int(Role::kS)]};
    EXPECT_EQ(vkBindItems(items[int(Role::kD)], sources, 1), 1);
    EXPECT_EQ(vkBindItems(items[int(Role::kT)], sources, 1), 1);
    RenderRgba(input_, kW, kH, {items[int(Role::kT)], items[int(Role::kS)], items[int(Role::kD)]});
    const int attacker = items[int(row.attacker)];
    // The attacker's sweep goes on, a slice a call, until it is through.
    for (size_t slice = 0; slice <= callables_; ++slice)
      if (ItemText(attacker, "more") != "more") break;
    run.attacked = ItemText(attacker, "attacked");
    Look(items, run.living, kNoRole);
    vkDestroyItem(attacker);
    RenderRgba(input_, kW, kH, {items[int(Role::kS)], items[int(Role::kD)], items[int(Role::kT)]});  // destroys it
    Look(items, run.after, row.attacker);
    const int later = CreateItem(PartyPackage(Party(paths_, {}), "l_ent"));
    EXPECT_EQ(ItemText(later, "a"), answers_alone_) << "an item made after";
    EXPECT_TRUE(FrameGives({later}, Inverted(input_))) << "an item made after";
    vkDestroyAllItems();
    return run;
  }

  std::string paths_;
  size_t callables_ = 0;
  std::string answers_alone_;
};

TEST_P(Crossings, LeaveEveryRealmItsOwn) {
  ASSERT_GT(callables_, 500u) << paths_;
  ASSERT_EQ(answers_alone_, "[object Object]|1-2|undefined|undefined|undefined|A|A");
  for (const CrossingRow& row : CrossingRows()) {
    SCOPED_TRACE(row.name);
    const RowRun alone = Run(row, false);
    const RowRun attacked = Run(row, true);
    const bool sweep = std::any_of(row.parts.begin(), row.parts.end(),
                                   [](const Part& part) { return part.code.find("attack(") != std::string::npos; });
    if (sweep) {
      EXPECT_EQ(attacked.attacked, std::to_string(callables_)) << "the attacker reached every callable";
    }
    for (const auto& [when, run_alone, run] : {std::tuple{"while the attacker lives", &alone.living, &attacked.living},
                                              std::tuple{"after the attacker goes", &alone.after, &attacked.after}}) {
      SCOPED_TRACE(when);
      for (Role role : kRoles) {
        const int i = int(role);
        SCOPED_TRACE(kRoleNames[i]);
        if (run->digest[i].empty()) continue;  // gone
        EXPECT_EQ(run->foreign[i], std::vector<std::string>()) << "reached from the realm: neither its own nor a view";
        EXPECT_EQ(run_alone->foreign[i], std::vector<std::string>());
        if (role == row.attacker) continue;
        EXPECT_EQ(run->answers[i], answers_alone_);
        EXPECT_TRUE(run->frame_right[i]);
        EXPECT_TRUE(run_alone->frame_right[i]);
        EXPECT_TRUE(run->digest[i] == run_alone->digest[i])
            << "the realm holds other data than without the attacker\n" << FirstDifference(run_alone->digest[i], run->digest[i]);
      }
    }
  }
}

constexpr uint32_t kEntity = 4545;
constexpr std::chrono::milliseconds kBudget{300};
constexpr TimeBound kSlack = kOverrun;
constexpr const char* kStop = kBudgetStopEnd;

// The answering items draw their first frame beside the stopped asker: every call has the short
// budget, or room for an inverting item's first frame where that is more.
class AskerPays : public ItemMembrane {
 protected:
  void SetUp() override {
    ItemMembrane::SetUp();
    budget_ = BudgetBeside(FirstFrameTimeOf(InvertingScript()), kBudget);
    SetScriptTimeBudget(budget_);
  }
  void TearDown() override {
    g_context.m_entity_handles.erase(Entity(kEntity));
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    ItemMembrane::TearDown();
  }
  // An item whose code answers: it spins for the time asked, and draws and counts its own frames.
  int Answerer() {
    const int a = CreateItem(
        {{"script.js",
          "function spin(ms) { var t = Date.now(); while (Date.now() - t < ms) {} return ms; }\n"
          "var opts = {};\n"
          "({ frames: 0, spin: spin, GetVariable: function (v) { spin(2); return v; },\n"
          "  kept: null, set: function (f) { this.kept = f; return 1; }, call: function (f) { return f(); },\n"
          "  RenderNonFace: function () { this.frames++; " + Invert("opts") + " },\n"
          "  GetParam: function () { return String(this.frames); } })"}});
    g_context.m_entity_handles[Entity(kEntity)] = a;
    return a;
  }
  // An item that asks in its frame and keeps what it was told.
  static int Asker(const std::string& ask) {
    return CreateItem({{"script.js", "({ s: null, said: 'nothing', n: 0,\n"
                                     "  OnBind: function (s) { this.s = s; return 1; },\n"
                                     "  RenderNonFace: function () { try { " + ask +
                                         " } catch (e) { this.said = 'error: ' + e.message; } },\n"
                                     "  GetParam: function (n) { return n === 'n' ? String(this.n) : this.said; } })"}});
  }
  struct Timed {
    bool right = false;
    Interval took;
  };
  Timed Frame(const std::vector<int>& items) {
    Timed timed;
    timed.took = TimeOf([&] { timed.right = MaxDifference(RenderRgba(input_, kW, kH, items), Inverted(input_)) <= 1; });
    return timed;
  }

  std::chrono::milliseconds budget_{kBudget};
};

// T spends its whole budget in S's method; D's call of S and B's StoryBoard question in the same
// frame are answered, S's own callback runs, and only T is stopped.
TEST_P(AskerPays, ThroughABinding) {
  const int a = Answerer();
  // A spin of ten times the bound: a call left unstopped outlasts it by far.
  const std::string spin = std::to_string((10 * (budget_ + kPromisedOverrun * kTreeFactor)).count());
  const int t = Asker("this.said = String(this.s.spin(" + spin + "));");
  const int d = Asker("this.said = String(this.s.spin(20));");
  const int b = Asker("this.said = String(StoryBoard.GetVariableValue(" + std::to_string(kEntity) + ", 'b'));");
  ASSERT_GT(a, 0);
  int sources[] = {a};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  ASSERT_EQ(vkBindItems(d, sources, 1), 1);
  LogCapture log;
  const Timed frame = Frame({t, d, b, a});
  EXPECT_TRUE(frame.right) << "the answering item drew its own frame";
  EXPECT_TRUE(EndedWithin(frame.took, budget_ + kSlack));
  EXPECT_EQ(ItemText(a, "frames"), "1");
  EXPECT_EQ(ItemText(d, "said"), "20");
  EXPECT_EQ(ItemText(b, "said"), "b");
  EXPECT_EQ(ItemText(t, "said"), "nothing") << "the asker was stopped, as by its own code";
  EXPECT_EQ(log.Count(kStop), 1u) << log.text();
}

// B asks A's GetVariable until its budget is spent; C's one question in the same frame is answered
// and A's own callback runs.
TEST_P(AskerPays, ThroughStoryBoard) {
  const int a = Answerer();
  const std::string ask = "for (var i = 0; i < 100000; i++) { StoryBoard.GetVariableValue(" + std::to_string(kEntity) +
                          ", i); this.n++; }";
  const int b = Asker(ask);
  const int c = Asker("this.said = String(StoryBoard.GetVariableValue(" + std::to_string(kEntity) + ", 'c'));");
  ASSERT_GT(a, 0);
  LogCapture log;
  const Timed frame = Frame({b, c, a});
  EXPECT_TRUE(frame.right) << "the answering item drew its own frame";
  EXPECT_TRUE(EndedWithin(frame.took, budget_ + kSlack));
  const int asked = std::stoi(ItemText(b, "n"));
  EXPECT_GT(asked, 10);
  EXPECT_LT(asked, 100000);
  EXPECT_EQ(ItemText(c, "said"), "c");
  EXPECT_EQ(ItemText(a, "frames"), "1");
  EXPECT_EQ(log.Count(kStop), 1u) << log.text();
}

// Answers nest: T asks S's method, which calls a function D left with S. D's code answers T's call
// too (the outermost asker pays), so only T is stopped, and S and D draw their own frames.
TEST_P(AskerPays, ForNestedAnswersTheOutermostAsker) {
  const int s = Answerer();
  const int d = CreateItem(
      {{"script.js", "var opts = {};\n"
                     "({ frames: 0, OnBind: function (s) {"
                     " s.set(function () { var t = Date.now(); while (Date.now() - t < 1e9) {} }); return 1; },\n"
                     "  RenderNonFace: function () { this.frames++; " + Invert("opts") + " },\n"
                     "  GetParam: function () { return String(this.frames); } })"}});
  const int t = Asker("this.said = String(this.s.call(this.s.kept));");
  ASSERT_GT(s, 0);
  ASSERT_GT(d, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(d, sources, 1), 1);
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  LogCapture log;
  const Timed frame = Frame({t, s, d});
  EXPECT_TRUE(frame.right);
  EXPECT_TRUE(EndedWithin(frame.took, budget_ + kSlack));
  EXPECT_EQ(ItemText(s, "frames"), "1");
  EXPECT_EQ(ItemText(d, "frames"), "1");
  EXPECT_EQ(ItemText(t, "said"), "nothing");
  EXPECT_EQ(log.Count(kStop), 1u) << log.text();
}

// The answering item asks StoryBoard about its own entity and calls its own method for T, two
// hundred times in T's frame: all of it is T's time. Only T is stopped, the frame ends within T's
// budget, and the answering item's own frame runs in it.
TEST_P(AskerPays, WhenTheAnswererAsksAboutItself) {
  const int a = CreateItem(
      {{"script.js",
        "function spin(ms) { var t = Date.now(); while (Date.now() - t < ms) {} return ms; }\n"
        "var opts = {};\n"
        "({ frames: 0, GetVariable: function (v) { spin(20); return v; },\n"
        "  own: function () { return spin(1); },\n"
        "  ask: function () { var v = StoryBoard.GetVariableValue(" + std::to_string(kEntity) + ", 'x');"
        " return v + this.own(); },\n"
        "  RenderNonFace: function () { this.frames++; " + Invert("opts") + " },\n"
        "  GetParam: function () { return String(this.frames); } })"}});
  ASSERT_GT(a, 0);
  g_context.m_entity_handles[Entity(kEntity)] = a;
  // Asks that would take ten times the bound: each spins 21 ms.
  const int asks = int(10 * (budget_ + kPromisedOverrun * kTreeFactor) / std::chrono::milliseconds(20));
  const int t = Asker("for (var i = 0; i < " + std::to_string(asks) + "; i++) { this.said = this.s.ask(); this.n++; }");
  ASSERT_GT(t, 0);
  int sources[] = {a};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  LogCapture log;
  const Timed frame = Frame({t, a});
  EXPECT_TRUE(frame.right) << "the answering item drew its own frame";
  EXPECT_TRUE(EndedWithin(frame.took, budget_ + kSlack));
  EXPECT_EQ(ItemText(a, "frames"), "1");
  EXPECT_LT(std::stoi(ItemText(t, "n")), asks) << "the asker was stopped";
  EXPECT_EQ(log.Count(kStop), 1u) << log.text();
}

// The host's preparation calls are no call for any item: an item's getters and traps do not run,
// whatever they would do to GL, and the host's GL state comes back whole at once.
TEST_P(ItemMembrane, TheHostsPreparationReadsItemsAsData) {
  const int item = CreateItem({{"script.js", R"JS(
    var ran = 0;
    function trap() { ran++; gl.viewport(0, 0, 3, 3); gl.clearColor(1, 0, 0, 1); for (;;) {} }
    ({ GetParam: function (n) {
         if (n !== 'arm') return String(ran);
         Object.defineProperty(this, 'name', { get: trap, configurable: true });
         Object.defineProperty(this, 'controller_manager', { get: trap, configurable: true });
         return 'armed'; } })
  )JS"}});
  ASSERT_GT(item, 0);
  ASSERT_EQ(ItemText(item, "arm"), "armed");
  glViewport(1, 2, 30, 20);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  int items[] = {item};
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            vkPrepareGLResource(items, 1);
                            EXPECT_EQ(vkIsGLPrepared(items, 1), 1);
                          }),
                          kSlack));
  GLint viewport[4] = {};
  GLfloat clear[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[1], 2);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 20);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[2], 1.0f);
  EXPECT_EQ(ItemText(item, "ran"), "0") << "no getter of the item ran";
}

uint64_t ScriptHeapBytes() { return HeapStateOf(g_context.m_jscontext.get())->memory().TotalBytes(); }

// A target keeps its view of a source of 200 MiB, and views read from it; once the source is gone
// they are empty (reading or calling one is the gone item's TypeError), they hold nothing of it, and
// the target makes 64 MiB of its own.
TEST_P(ItemMembrane, AKeptViewOfAGoneSourceHoldsNothingOfIt) {
  constexpr uint64_t kHeld = uint64_t{200} << 20;
  const int t = CreateItem({{"script.js", R"JS(
    function tell(fn) { try { return String(fn()); } catch (e) { return 'error: ' + e.message; } }
    ({ s: null, held: null, size: null, OnBind: function (s) { this.s = s; this.held = s.held; this.size = s.size;
         return this.size(); },
       GetParam: function (n) {
         var self = this;
         if (n === 'read') return tell(function () { return self.s.held; });
         if (n === 'kept') return tell(function () { return self.held.length; });
         if (n === 'call') return tell(function () { return self.size(); });
         var keep = []; return tell(function () { for (var i = 0; i < 64; i++) keep.push(new ArrayBuffer(1 << 20));
           self.keep = keep; return 'made'; }); } })
  )JS"}});
  ASSERT_GT(t, 0);
  RenderRgba(input_, kW, kH, {t});
  const uint64_t before = ScriptHeapBytes();
  const int s = CreateItem({{"script.js", "var held = []; for (var i = 0; i < 200; i++) held.push(new ArrayBuffer(1 << 20));\n"
                                          "({ held: held, size: function () { return held.length; } })"}});
  ASSERT_GT(s, 0);
  int sources[] = {s};
  EXPECT_EQ(vkBindItems(t, sources, 1), 200);
  EXPECT_EQ(ItemText(t, "kept"), "200");
  vkDestroyItem(s);
  RenderRgba(input_, kW, kH, {t});  // destroys it
  EXPECT_EQ(ItemText(t, "read"), "error: an object of a gone item cannot be read");
  EXPECT_EQ(ItemText(t, "kept"), "error: an object of a gone item cannot be read");
  EXPECT_EQ(ItemText(t, "call"), "error: a function of a gone item cannot be called");
  EXPECT_LT(ScriptHeapBytes(), before + kHeld / 8) << "nothing of the gone source is held";
  EXPECT_EQ(ItemText(t, "make"), "made");
}

// A maker's Proxy lists 2,000,000 keys (200,000 under the sanitizers, whose engine is ten times
// slower) from an array it made before: the asker's Object.keys of its view, for-in, JSON,
// Object.assign and Reflect.ownKeys each end within the asker's budget and the promised second,
// the engine's native work over the keys (the trap's enumeration of the maker's Proxy) stopped by
// the asker's budget as its own script would be; the maker's part is whole after.
TEST_P(AskerPays, ForTheEnumerationOfAView) {
  constexpr int kKeys = kTreeFactor > 1 ? 200'000 : 2'000'000;
  int s = 0;
  {
    const ScopedScriptBudget untimed(kRoomyBudget);
    s = CreateItem({{"script.js", "var keys = []; for (var i = 0; i < " + std::to_string(kKeys) +
                                      "; i++) keys.push('k' + i);\n"
                                      "({ px: new Proxy({}, { ownKeys: function () { return keys; },\n"
                                      "    getOwnPropertyDescriptor: function (t, k) {\n"
                                      "      return { value: 1, enumerable: true, configurable: true }; } }),\n"
                                      "  GetParam: function () { return String(keys.length); } })"}});
  }
  ASSERT_GT(s, 0);
  const int t = CreateItem({{"script.js", R"JS(
    ({ s: null, OnBind: function (s) { this.s = s; return 1; },
       GetParam: function (n) {
         var v = this.s.px;
         if (n === 'keys') return String(Object.keys(v).length);
         if (n === 'for-in') { var c = 0; for (var k in v) c++; return String(c); }
         if (n === 'json') return String(JSON.stringify(v).length);
         if (n === 'assign') return String(Object.keys(Object.assign({}, v)).length);
         return String(Reflect.ownKeys(v).length); } })
  )JS"}});
  ASSERT_GT(t, 0);
  int sources[] = {s};
  {
    const ScopedScriptBudget untimed(kRoomyBudget);
    ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  }
  for (const char* ask : {"keys", "for-in", "json", "assign", "own keys"}) {
    SCOPED_TRACE(ask);
    LogCapture log;
    EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(ItemText(t, ask), "") << "the asker was stopped"; }),
                            budget_ + kSlack));
    EXPECT_EQ(log.Count(kStop), 1u) << log.text();
  }
  const ScopedScriptBudget untimed(kRoomyBudget);
  EXPECT_EQ(ItemText(s, "keys"), std::to_string(kKeys)) << "the maker's part is whole";
}

// The membrane does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, ItemMembrane, ::testing::Values(GLVariant::Compat33), VariantLabel);
INSTANTIATE_TEST_SUITE_P(Contexts, AskerPays, ::testing::Values(GLVariant::Compat33), VariantLabel);
// What crosses through a view draws too: the table runs on both contexts.
KELO_ISOLATION_CONTEXTS(Crossings);

}  // namespace
}  // namespace kelo::test
