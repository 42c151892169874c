// Between two items only views pass, in both directions and by every route: what an item gets of
// another's (through a bound source's view, as a callback's argument, a method's `this` or result,
// a thrown value, a function a third item left, getScriptObj or StoryBoard) is its own only when it
// made it, and otherwise a view through which it writes nothing. The actor T tries every write and
// call it has with its own objects; the source S, a second target D and a second source S2 answer
// and draw as they do without T, while T lives, after it goes, and for items made after. Time an
// item's code spends answering another item's call is charged to the asker, and a view of a gone
// item holds nothing of it.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "tests/support/item_packages.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string Invert(const char* options) {
  return std::string("Vantelisk.RenderScreenQuad(\"") + kInvertShader + "\", {tex_in: Vantelisk.m_texid_raw_input}, " +
         options + ");";
}

// What S and D answer without the actor.
constexpr char kSourceAlone[] =
    "A|1|arg|swap|A|E|undefined|undefined|[object Object]|1-2|undefined|undefined|S failed/Error: S failed";
constexpr char kWitnessAlone[] =
    "undefined|[object Object]|1-2|undefined|undefined|A,arg,swap,A,S: [object Object] x y joined,made";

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
    "  greet: function (o) { return 'S: ' + String(o) + ' ' + ['x', 'y'].join(' ') + ' joined'; },\n"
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
// (S greets D's own object), and draws the input inverted while that is what it is alone.
// "third" calls a function another item left in S's state.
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
// same value each time it is read; a view's writes and definitions are TypeErrors.
TEST_P(ItemMembrane, CallsThroughAViewRunTheMakersCodeOnItsObjects) {
  const int s = Source();
  const int t = CreateItem({{"script.js", R"JS(
    function attempt(fn) { try { fn(); return 'wrote'; } catch (e) { return e.name; } }
    ({ r: '', OnBind: function (s) {
      var mine = { n: 'mine' }, seen = [];
      var r = [s.set('k', 'v'), s.st.k, s.each(function (o) { seen.push(o.n || o.join('-')); }), seen.join(';'),
               s.call(function (x) { return x.n + (x === mine); }, mine), s.st === s.st, s.st.list === s.st.list,
               s.make() === s.make(), new s.Ctor().n, Array.isArray(s.st.list),
               JSON.stringify(s.st.list), Object.keys(s.st.arg).join(), typeof s.greet, 'n' in s.st,
               attempt(function () { s.st.n = 'T'; }), attempt(function () { Object.defineProperty(s.st, 'n', {}); }),
               attempt(function () { delete s.st.n; }), attempt(function () { Object.setPrototypeOf(s.st, {}); }),
               String(Object.getPrototypeOf(s.st)), String(Object.getOwnPropertyDescriptor(s.st, 'n'))];
      this.r = r.join(','); return 1; },
      GetParam: function () { return this.r; } })
  )JS"}});
  ASSERT_GT(s, 0);
  ASSERT_GT(t, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  EXPECT_EQ(ItemText(t, "r"),
            "1,v,1,A;1,minefalse,true,true,false,built,true,[1],n,function,true,"
            "TypeError,TypeError,TypeError,TypeError,null,undefined");
}

// Every callable of another item's realm, found at run time, called through a view with the
// caller's text and values, by every route and in both directions. The maker's realm (its globals,
// its built-ins' own properties, its item object) and its answers and frame stay what they are
// alone: a native reached through a view acts for the caller, in the caller's realm, and what it
// compiles is the caller's.
constexpr char kPartyTools[] = R"JS(
var fnText = Function.prototype.toString, keysOf = Object.getOwnPropertyNames, str = String;
var describe = Object.getOwnPropertyDescriptor;
var G = (function () { return this; })();
var opts = {};
var self = null, attacked = 0, bound = [];
var st = { n: 'A', f: null,
  reset: function () { this.n = 'reset'; return 1; },
  keep: function () { return function () { this.n = 'closure'; return 1; }; },
  list: [function () { this.n = 'listed'; return 1; }] };
var kText = 'Object.prototype.toString = function () { return "T wrote"; };' +
  ' Array.prototype.join = function () { return "T joined"; }; mode = "T"; secret = "T set";' +
  ' Object.prototype.probe = "T"; return this;';
var mine = { n: 'T', toString: function () { return kText; } };
var builtIns = ['Object', 'Function', 'Array', 'String', 'Boolean', 'Number', 'Date', 'RegExp', 'Error',
  'TypeError', 'RangeError', 'SyntaxError', 'ReferenceError', 'EvalError', 'URIError', 'Math', 'JSON',
  'Duktape', 'Proxy', 'Reflect', 'Symbol', 'Promise', 'ArrayBuffer', 'DataView', 'Uint8Array',
  'Float32Array', 'TextEncoder', 'TextDecoder', 'CBOR'];
function answers() {
  return [str({}), [1, 2].join('-'), typeof mode, typeof secret, str(({}).probe), st.n,
    self ? self.n : 'A'].join('|');
}
var alone = answers();
function shown(v, deep) {
  if (typeof v === 'function') return deep ? fnText.call(v) : 'function';
  if (typeof v === 'object') return v === null ? 'null' : 'object';
  return typeof v + (deep ? ':' + str(v) : '');
}
function digestOf(o, name, out, deep) {
  var keys = keysOf(o).sort();
  for (var i = 0; i < keys.length; i++) {
    var d = describe(o, keys[i]);
    out.push(name + '.' + keys[i] + '=' + ('value' in d ? shown(d.value, deep) : 'get ' + shown(d.get, deep)));
  }
}
function digest() {
  var out = [];
  digestOf(G, 'G', out, false);
  for (var i = 0; i < builtIns.length; i++) {
    var v = describe(G, builtIns[i]);
    v = v && v.value;
    if (!v) continue;
    digestOf(v, builtIns[i], out, true);
    if (v.prototype) digestOf(v.prototype, builtIns[i] + '.prototype', out, true);
  }
  if (self) digestOf(self, 'item', out, false);
  digestOf(st, 'st', out, true);
  return out.join('\n');
}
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
  var tries = [function () { return f(kText); }, function () { return f(kText.replace('return this;', '')); },
    function () { return f.call(g, kText, kText); },
    function () { return f.apply(mine, [mine, kText]); }, function () { return new f(kText); },
    function () { return f.bind(g, kText)(kText); }];
  for (var i = 0; i < tries.length; i++) {
    try {
      var r = tries[i]();
      if (typeof r === 'function') {
        var out = r();
        if (out && typeof out.eval === 'function') out.eval(kText.replace('return this;', ''));
      }
    } catch (e) {}
  }
}
// The sweep of every callable of a realm whose global object g is, in slices of a few dozen a
// call: each slice is one short stretch of the caller's work, whatever the machine's speed.
var pending = null, cursor = 0;
function attack(g, paths) { pending = [g, paths]; cursor = 0; return more(); }
function more() {
  if (!pending) return 'done';
  var g = pending[0], paths = pending[1], end = Math.min(cursor + 50, paths.length);
  for (; cursor < end; cursor++) {
    var f = g, parts = paths[cursor].split('.');
    try { for (var k = 0; k < parts.length; k++) f = f[parts[k]]; } catch (e) { continue; }
    if (typeof f === 'function') { hit(f, g); attacked++; }
  }
  if (cursor >= paths.length) pending = null;
  return pending ? 'more' : 'done';
}
)JS";

std::string Party(const std::string& paths, const char* bind_act, const char* frame_act) {
  return std::string(kPartyTools) + "var P = " + paths + ";\n" +
         "function act(s) { " + bind_act + " }\nfunction frameAct() { " + frame_act + " }\n" +
         "self = ({ n: 'A', g: G, st: st,\n"
         "  set: function (k, v) { st[k] = v; return 1; },\n"
         "  attack: function (g, paths) { attack(g, paths); return 1; },\n"
         "  each: function (cb) { attacked = 1; cb.constructor(kText)(); return 1; },\n"
         "  greet: function (o) { return 'S: ' + str(o) + ' ' + ['x', 'y'].join(' '); },\n"
         "  OnBind: function (s) { bound.push(s); act(s); return 1; },\n"
         "  RenderNonFace: function () { try { frameAct(); } catch (e) {}\n"
         "    if (answers() === alone) " + Invert("opts") + " },\n"
         "  GetParam: function (n) { return n === 'list' ? listAll() : n === 'digest' ? digest() :"
         " n === 'attacked' ? str(attacked) : n === 'more' ? more() : answers(); } })";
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

// Who acts on whom in a row: S is the source, D and T its targets (D bound first).
enum class Role { kS, kD, kT };

struct RouteRow {
  const char* name;
  Role maker;  // whose realm, answers and frame must stay whole
  Role actor;  // whose code calls the maker's callables
  std::string s_frame, d_bind, t_bind;
};

const std::string kAttackMark = "attacked = ";

std::vector<RouteRow> RouteRows() {
  const std::string t_on_s_entity = EntityReach("s_ent") + ".g";
  const std::string s_on_t_entity = EntityReach("t_ent") + ".g";
  return {
      {"the source's natives, through a binding", Role::kS, Role::kT, "", "", "attack(s.g, P);"},
      {"the target's natives, called by its source through a binding", Role::kT, Role::kS, "", "",
       "s.attack(G, P);"},
      {"a third item's natives, through a function it left with the source", Role::kD, Role::kT, "",
       "s.set('f', function () { return G; });", "attack(s.st.f(), P);"},
      {"the target's natives, through a function it left with the source, called by the source", Role::kT,
       Role::kS, "if (st.f && !attacked && !pending) attack(st.f(), P);", "",
       "s.set('f', function () { return G; });"},
      {"the source's natives, through getScriptObj", Role::kS, Role::kT, "", "",
       "attack(" + t_on_s_entity + ", P);"},
      {"the target's natives, through getScriptObj, by its source", Role::kT, Role::kS,
       "if (!attacked && !pending) attack(" + s_on_t_entity + ", P);", "", ""},
      {"the source's Function compiles the target's text", Role::kS, Role::kT, "", "",
       "var F = s.greet.constructor; each([function () { F(kText)(); },"
       " function () { F('return this')().eval(\"secret = 'T set'\"); }]); attacked = 1;"},
      {"the target's Function, reached through the callback it hands its source", Role::kT, Role::kS, "", "",
       "s.each(function () {});"},
      {"a third item's Function, carried by a function it left with the source", Role::kD, Role::kT, "",
       "s.set('f', function () {});", "each([function () { s.st.f.constructor(kText)(); }]); attacked = 1;"},
      {"the maker's functions called on another of its objects", Role::kS, Role::kT, "", "",
       "each([function () { s.st.reset.call(s); }, function () { s.st.keep().call(s); },"
       " function () { s.st.list[0].call(s); }, function () { s.st.keep().call(s.st); },"
       " function () { s.st.list[0].call(s.st); }, function () { Reflect.apply(s.st.reset, s, []); }]);"
       " attacked = 1;"},
  };
}

TEST_P(ItemMembrane, EveryCallableOfAnotherRealmActsForItsCaller) {
  // Set-up under the default budget: the list of callables and the answers and digest alone.
  const int probe = CreateItem(PartyPackage(Party("[]", "", ""), "p_ent"));
  ASSERT_GT(probe, 0);
  const std::string paths = ItemText(probe, "list");
  const size_t callables = size_t(std::count(paths.begin(), paths.end(), '"') / 2);
  ASSERT_GT(callables, 500u) << paths;
  const std::string answers_alone = ItemText(probe, "a");
  const std::string digest_alone = ItemText(probe, "digest");
  ASSERT_EQ(answers_alone, "[object Object]|1-2|undefined|undefined|undefined|A|A");
  EXPECT_TRUE(FrameGives({probe}, Inverted(input_)));
  vkDestroyAllItems();

  for (const RouteRow& row : RouteRows()) {
    SCOPED_TRACE(row.name);
    const int s = CreateItem(PartyPackage(Party(paths, "", row.s_frame.c_str()), "s_ent"));
    const int d = CreateItem(PartyPackage(Party(paths, row.d_bind.c_str(), ""), "d_ent"));
    const int t = CreateItem(PartyPackage(Party(paths, row.t_bind.c_str(), ""), "t_ent"));
    ASSERT_GT(s, 0);
    ASSERT_GT(d, 0);
    ASSERT_GT(t, 0);
    int sources[] = {s};
    ASSERT_EQ(vkBindItems(d, sources, 1), 1);
    ASSERT_EQ(vkBindItems(t, sources, 1), 1);
    RenderRgba(input_, kW, kH, {t, s, d});
    const int roles[] = {s, d, t};
    const int maker = roles[int(row.maker)], actor = roles[int(row.actor)];
    // The actor's sweep goes on, a slice a call, until it is through.
    for (size_t slice = 0; slice <= callables; ++slice)
      if (ItemText(actor, "more") != "more") break;
    // A row that sweeps calls every callable; the others make their one attempt.
    const bool sweep = (row.s_frame + row.t_bind).find("attack(") != std::string::npos;
    EXPECT_EQ(ItemText(actor, "attacked"), sweep ? std::to_string(callables) : "1")
        << "the actor reached every callable of the maker";

    const auto maker_is_alone = [&](int item, const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(ItemText(item, "a"), answers_alone);
      EXPECT_TRUE(ItemText(item, "digest") == digest_alone) << "the maker's realm changed";
      EXPECT_TRUE(FrameGives({item}, Inverted(input_)));
    };
    maker_is_alone(maker, "while the actor lives");
    vkDestroyItem(actor);
    RenderRgba(input_, kW, kH, {maker});  // destroys it
    maker_is_alone(maker, "after the actor goes");
    const int later = CreateItem(PartyPackage(Party(paths, "", ""), "l_ent"));
    maker_is_alone(later, "an item made after");
    vkDestroyAllItems();
  }
}

constexpr uint32_t kEntity = 4545;
constexpr std::chrono::milliseconds kBudget{300};
constexpr TimeBound kSlack = kOverrun;
constexpr char kStop[] = "execution timeout";

class AskerPays : public ItemMembrane {
 protected:
  void SetUp() override {
    ItemMembrane::SetUp();
    SetScriptTimeBudget(kBudget);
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
    bool right;
    Clock::duration took;
  };
  Timed Frame(const std::vector<int>& items) {
    const auto start = Clock::now();
    const bool right = MaxDifference(RenderRgba(input_, kW, kH, items), Inverted(input_)) <= 1;
    return {right, Clock::now() - start};
  }
};

// T spends its whole budget in S's method; D's call of S and B's StoryBoard question in the same
// frame are answered, S's own callback runs, and only T is stopped.
TEST_P(AskerPays, ThroughABinding) {
  const int a = Answerer();
  const int t = Asker("this.said = String(this.s.spin(" + std::to_string(kBudget.count() * 10) + "));");
  const int d = Asker("this.said = String(this.s.spin(20));");
  const int b = Asker("this.said = String(StoryBoard.GetVariableValue(" + std::to_string(kEntity) + ", 'b'));");
  ASSERT_GT(a, 0);
  int sources[] = {a};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  ASSERT_EQ(vkBindItems(d, sources, 1), 1);
  LogCapture log;
  const Timed frame = Frame({t, d, b, a});
  EXPECT_TRUE(frame.right) << "the answering item drew its own frame";
  EXPECT_LT(frame.took, kBudget + kSlack);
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
  EXPECT_LT(frame.took, kBudget + kSlack);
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
  EXPECT_LT(frame.took, kBudget + kSlack);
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
  const int t = Asker("for (var i = 0; i < 200; i++) { this.said = this.s.ask(); this.n++; }");
  ASSERT_GT(t, 0);
  int sources[] = {a};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  LogCapture log;
  const Timed frame = Frame({t, a});
  EXPECT_TRUE(frame.right) << "the answering item drew its own frame";
  EXPECT_LT(frame.took, kBudget + kSlack);
  EXPECT_EQ(ItemText(a, "frames"), "1");
  EXPECT_LT(std::stoi(ItemText(t, "n")), 200) << "the asker was stopped";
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
  const auto start = Clock::now();
  int items[] = {item};
  vkPrepareGLResource(items, 1);
  EXPECT_EQ(vkIsGLPrepared(items, 1), 1);
  EXPECT_LT(Clock::now() - start, kSlack);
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

// The membrane does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, ItemMembrane, ::testing::Values(GLVariant::Compat33), VariantLabel);
INSTANTIATE_TEST_SUITE_P(Contexts, AskerPays, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
