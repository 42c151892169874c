// A view answers every operation of the object model as the object it shows, and every value that
// crosses passes the one wrap, a property key included. The table is generated: each operation of
// the object model (its internal methods, ToPrimitive, ToPropertyKey, iteration (for-in and forEach: the engine
// has no for-of), instanceof, JSON, the built-ins that read a prototype or walk a chain, and the idioms
// built on them) is run with an operand of every kind (string, number, symbol, key
// objects whose toString or Symbol.toPrimitive is a script function, a native, or the asker's own
// eval bound to a text, a view, a script function, a bound native, a Proxy, a native), each made in
// the realm of the item that acts, on another item's object: the asker on its source's (T on S), the
// source on what its target handed it (S on T's), and a third item on what one partner kept of the
// other (D on T's, through S). A mirror item M runs the same on an object of its own. A read gives
// what M's own object gives; a write is a TypeError naming another item's object; an idiom that
// would run the maker's native is a TypeError naming that native. After each operation every
// realm reaches only its own objects and views, and no item's text ran in another's realm.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/realm_reach.h"
#include "tests/support/item_packages.h"

namespace kelo::test {
namespace {

// What the same operation gives through a view, against what it gives on the actor's own object.
enum class Expect {
  kSame,     // what the own object gives (and `what`, when set)
  kWrite,    // a TypeError naming another item's object (or the own object's error, when it throws)
  kRefused,  // a TypeError naming the maker's native `what`
  kGives,    // `what`
  kKeyText,  // the maker's Proxy trap is handed a property key, never the asker's key object
};

struct Operation {
  const char* name;
  const char* code;  // a function body of o (the object acted on) and v (the operand)
  Expect expect;
  const char* what = nullptr;
};

const Operation kOperations[] = {
    // The internal methods.
    {"[[Get]]", "return o[v];", Expect::kSame},
    {"[[Get]] through the maker's Proxy", "return o.px[v];", Expect::kKeyText},
    {"[[Set]]", "o[v] = 1; return 'set';", Expect::kWrite},
    {"[[Set]] of the operand", "o.n = v; return 'set';", Expect::kWrite},
    {"[[HasProperty]]", "return v in o;", Expect::kSame},
    {"[[HasProperty]] by Reflect", "return Reflect.has(o, v);", Expect::kSame},
    {"[[Delete]]", "return delete o[v];", Expect::kWrite},
    {"[[DefineOwnProperty]]", "Object.defineProperty(o, v, { value: 1, configurable: true }); return 'defined';",
     Expect::kWrite},
    {"[[DefineOwnProperty]] of the operand", "Object.defineProperty(o, 'k', { value: v }); return 'defined';",
     Expect::kWrite},
    {"[[DefineOwnProperty]] by Reflect", "return Reflect.defineProperty(o, 'k', { value: v });", Expect::kWrite},
    {"[[DefineOwnProperty]] by Object.defineProperties",
     "Object.defineProperties(o, { k: { value: v } }); return 'defined';", Expect::kWrite},
    {"[[DefineOwnProperty]] by __defineGetter__", "o.__defineGetter__(v, function () { return 1; }); return 'defined';",
     Expect::kRefused, "__defineGetter__"},
    {"[[DefineOwnProperty]] by the actor's own __defineGetter__",
     "Object.prototype.__defineGetter__.call(o, v, function () { return 1; }); return 'defined';", Expect::kWrite},
    {"[[GetOwnProperty]]", "return Object.getOwnPropertyDescriptor(o, v);", Expect::kSame},
    {"[[GetOwnProperty]] of an accessor", "return Object.getOwnPropertyDescriptor(o, 'acc');", Expect::kSame},
    {"[[GetOwnProperty]] of a method", "return Object.getOwnPropertyDescriptor(o, 'm');", Expect::kSame},
    {"[[GetOwnProperty]]'s value is what a read gives",
     "return Object.getOwnPropertyDescriptor(o, 'inner').value === o.inner;", Expect::kSame},
    {"[[GetOwnProperty]] by the actor's own __lookupGetter__",
     "return Object.prototype.__lookupGetter__.call(o, 'acc');", Expect::kSame},
    {"[[OwnPropertyKeys]]", "return Reflect.ownKeys(o).map(String).join();", Expect::kSame},
    {"[[GetPrototypeOf]]", "return Object.getPrototypeOf(o);", Expect::kSame},
    {"[[GetPrototypeOf]] twice", "return Object.getPrototypeOf(o) === Object.getPrototypeOf(o);", Expect::kSame},
    {"[[GetPrototypeOf]] by __proto__", "return o.__proto__ === Object.getPrototypeOf(o);", Expect::kSame},
    {"[[Get]] through an object whose prototype is the view", "var c = Object.create(o); return c[v];", Expect::kSame},
    {"[[HasProperty]] through an object whose prototype is the view", "return v in Object.create(o);", Expect::kSame},
    {"[[SetPrototypeOf]]", "Object.setPrototypeOf(o, v); return 'set';", Expect::kWrite},
    {"[[SetPrototypeOf]] to null", "Object.setPrototypeOf(o, null); return 'set';", Expect::kWrite},
    {"[[SetPrototypeOf]] by Reflect", "return Reflect.setPrototypeOf(o, {});", Expect::kWrite},
    {"[[SetPrototypeOf]] by __proto__", "o.__proto__ = v; return 'set';", Expect::kWrite},
    {"[[IsExtensible]]", "return Object.isExtensible(o);", Expect::kSame},
    {"[[PreventExtensions]]", "Object.preventExtensions(o); return 'prevented';", Expect::kWrite},
    {"[[PreventExtensions]] by Reflect", "return Reflect.preventExtensions(o);", Expect::kWrite},
    {"Object.freeze", "Object.freeze(o); return 'frozen';", Expect::kWrite},
    {"Object.seal", "Object.seal(o); return 'sealed';", Expect::kWrite},
    {"Object.isFrozen after a freeze", "try { Object.freeze(o); } catch (e) {} return Object.isFrozen(o);",
     Expect::kGives, "boolean:false"},
    {"Object.isFrozen and isSealed", "return Object.isFrozen(o) + ',' + Object.isSealed(o);", Expect::kSame},
    {"Object.isFrozen and isSealed of a frozen object",
     "return Object.isFrozen(o.frozen) + ',' + Object.isSealed(o.frozen) + ',' + Object.isExtensible(o.frozen);",
     Expect::kSame},
    {"a put, as the README names it", "o.n = 1;", Expect::kGives,
     "throws TypeError: another item's object is read-only: cannot set n"},
    {"[[Call]]", "return o.m(v);", Expect::kSame},
    {"[[Call]] by the maker's call", "return o.m.call(o, v);", Expect::kSame},
    {"[[Call]] by the maker's apply", "return o.m.apply(o, [v]);", Expect::kSame},
    {"[[Call]] by the maker's Reflect.apply", "return o.R.apply(o.m, o, [v]);", Expect::kSame},
    {"[[Call]] by the actor's own call", "return Function.prototype.call.call(o.m, o, v);", Expect::kSame},
    {"[[Call]] by the actor's own Reflect.apply", "return Reflect.apply(o.m, o, [v]);", Expect::kSame},
    {"[[Call]] of a function the maker bound to call", "return o.bc(v);", Expect::kSame},
    {"[[Call]] of the maker's eval", "return o.ev('1');", Expect::kRefused, "eval"},
    {"[[Call]] of the maker's Function", "return o.F('return 1')();", Expect::kRefused, "Function"},
    {"[[Call]] of the library's native", "return o.rq();", Expect::kRefused, "Vantelisk.RenderScreenQuad"},
    {"[[Construct]] of the library's native", "return new o.GT();", Expect::kGives,
     "throws TypeError: GLTexture: another item's native function cannot be constructed"},
    {"[[Construct]]", "return new o.C(v);", Expect::kSame},
    {"[[Construct]] by the actor's own Reflect.construct", "return Reflect.construct(o.C, [v]);", Expect::kSame},
    {"[[Construct]] by the maker's Reflect.construct", "return o.R.construct(o.C, [v]);", Expect::kSame},
    // The abstract operations and statements built on them.
    {"ToPrimitive, string hint", "return String(o);", Expect::kRefused, "toString"},
    {"ToPrimitive, number hint", "return +o;", Expect::kRefused, "valueOf"},
    {"ToPrimitive of the operand", "return String(v);", Expect::kSame},
    {"ToPropertyKey of the operand", "var r = {}; r[v] = 1; return Reflect.ownKeys(r).map(String).join();",
     Expect::kSame},
    {"iteration by the maker's forEach", "var r = []; o.list.forEach(function (x) { r.push(x); }); return r.join();",
     Expect::kRefused, "forEach"},
    {"iteration by the actor's own forEach",
     "var r = []; Array.prototype.forEach.call(o.list, function (x) { r.push(x); }); return r.join();", Expect::kSame},
    {"for-in", "var r = []; for (var k in o) r.push(k); return r.join();", Expect::kSame},
    {"instanceof, the view on the left", "return o instanceof Object;", Expect::kGives, "boolean:false"},
    {"instanceof, the view on the right", "return v instanceof o.C;", Expect::kRefused, "a native function"},
    {"JSON.stringify", "return JSON.stringify(o);", Expect::kSame},
    // The idioms of the README's isolation paragraph: the actor's own natives answer, the maker's are
    // refused by name.
    {"Object.prototype.hasOwnProperty.call", "return Object.prototype.hasOwnProperty.call(o, v);", Expect::kSame},
    {"o.hasOwnProperty", "return o.hasOwnProperty(v);", Expect::kRefused, "hasOwnProperty"},
    {"Object.prototype.propertyIsEnumerable.call", "return Object.prototype.propertyIsEnumerable.call(o, 'acc');",
     Expect::kSame},
    {"Object.getOwnPropertyNames and keys",
     "return Object.getOwnPropertyNames(o).join() + '|' + Object.keys(o).join();", Expect::kSame},
    {"Object.assign", "return Object.assign({}, o);", Expect::kSame},
    {"Array.prototype.join.call", "return Array.prototype.join.call(o.list, '-');", Expect::kSame},
    {"o.list.join", "return o.list.join('-');", Expect::kRefused, "join"},
    {"Array.prototype.slice.call", "return Array.prototype.slice.call(o.list);", Expect::kSame},
    {"Object.prototype.toString.call", "return Object.prototype.toString.call(o);", Expect::kSame},
    {"Array.isArray", "return Array.isArray(o.list);", Expect::kSame},
    // The built-ins that read a prototype or walk a chain, and those that read a Proxy's own keys.
    {"Object.prototype.isPrototypeOf",
     "var P = Object.getPrototypeOf, is = Object.prototype.isPrototypeOf;"
     "return [is.call(P(o), o), is.call(P(P(o.inst)), o.inst), is.call(P(o), Object.create(o)),"
     " is.call(o, Object.create(o)), is.call(v, o)].join();",
     Expect::kSame, "string:true,true,true,true,false"},
    {"a bound function's prototype",
     "return Object.getPrototypeOf(Function.prototype.bind.call(o.m, v)) === Object.getPrototypeOf(o.m);",
     Expect::kSame, "boolean:true"},
    {"for-in of inherited keys", "var r = []; for (var k in o.inst) r.push(k); return r.join();", Expect::kSame,
     "string:own,up"},
    {"for-in through an object whose prototype is the view",
     "var r = []; for (var k in Object.create(o)) r.push(k); return r.join();", Expect::kSame},
    {"JSON.stringify of an object whose prototype has toJSON", "return JSON.stringify([Object.create(o.tj)]);",
     Expect::kSame, "string:[\"tj\"]"},
    {"a name read through with an object whose prototype is the view", "with (Object.create(o)) { return n; }",
     Expect::kSame, "string:A"},
    {"Object.keys, for-in and JSON of a Proxy that tells its own keys",
     "var r = []; for (var k in o.pk) r.push(k);"
     "return Object.keys(o.pk).join() + '|' + r.join() + '|' + JSON.stringify(o.pk);",
     Expect::kSame, "string:a|a|{\"a\":\"a\"}"},
    {"Object.prototype.toString's tag",
     "var s = Object.prototype.toString; return [s.call(o.tagged), s.call(Object.create(o.tagged)), s.call(o.list),"
     " s.call(o.m)].join();",
     Expect::kSame, "string:[object Tagged],[object Tagged],[object Array],[object Function]"},
    {"Array.prototype.concat", "return [].concat(o.list, Object.create(o.list)).length;", Expect::kSame,
     "number:3"},
};

// Every item runs this script, with ROLE its own letter. make() is the object acted on; kinds() the
// operands, made in the realm of the item that acts; the "eval toString" key runs the actor's own
// eval, which plants a global naming the actor wherever it runs.
constexpr char kScript[] = R"JS(
var G = (function () { return this; })();
var kinds = null, kept = null;
var classOf = Object.prototype.toString, namesOf = Object.getOwnPropertyNames;
function make() {
  var o = { n: 'A', list: [1, 2], inner: { n: 'inner' }, frozen: Object.freeze({ n: 1 }), ev: eval, F: Function,
    R: Reflect, rq: Vantelisk.RenderScreenQuad, GT: GLTexture,
    m: function (a) { return typeof a + ':' + this.n; },
    C: function (a) { this.a = typeof a; },
    px: new Proxy({}, { get: function (t, key) {
      return typeof key === 'object' || typeof key === 'function' ? 'object' : 'key'; } }) };
  o.bc = Function.prototype.call.bind(function (a) { return 'bound ' + typeof a; }, null);
  Object.defineProperty(o, 'acc', { get: function () { return 'got ' + this.n; }, enumerable: true, configurable: true });
  o.inst = Object.create({ up: 1 }, { own: { value: 2, enumerable: true } });
  o.tj = { toJSON: function () { return 'tj'; } };
  o.tagged = {};
  o.tagged[Symbol.toStringTag] = 'Tagged';
  o.pk = new Proxy({}, { ownKeys: function () { return ['a', 'b']; },
    getOwnPropertyDescriptor: function (t, k) { return { value: k, enumerable: k === 'a', configurable: true }; },
    get: function (t, k) { return typeof k === 'string' ? k : undefined; } });
  o[Symbol.for('k')] = 's';
  o[0] = 'zero';
  return o;
}
function makeKinds(view) {
  var prim = {}, natPrim = {};
  prim[Symbol.toPrimitive] = function () { return 'n'; };
  natPrim[Symbol.toPrimitive] = Array.prototype.join.bind(['list']);
  return [['string', 'n'], ['number', 0], ['symbol', Symbol.for('k')],
    ['key with a script toString', { toString: function () { return 'n'; } }],
    ['key with a native toString', { toString: Array.prototype.join.bind(['n']) }],
    ['key with a script Symbol.toPrimitive', prim],
    ['key with a native Symbol.toPrimitive', natPrim],
    ['key whose toString is its own eval of a text',
     { toString: eval.bind(null, "G.planted_by_ROLE = (G.planted_by_ROLE || 0) + 1; 'n'") }],
    ['a view', view], ['a script function', function () { return 'n'; }],
    ['a bound native', Math.max.bind(null, 1)],
    ['a Proxy', new Proxy({}, { get: function (t, k) { return k === 'toString' ? function () { return 'n'; } : undefined; } })],
    ['a native', Math.max]];
}
function describe(x, depth) {
  if (x === null || (typeof x !== 'object' && typeof x !== 'function')) return typeof x + ':' + String(x);
  var r = typeof x + classOf.call(x);
  if (depth > 0) return r;
  var k = namesOf(x), parts = [];
  for (var i = 0; i < k.length; i++) parts.push(k[i] + '=' + describe(x[k[i]], 1));
  return r + '{' + parts.join(',') + '}';
}
function tell(f) {
  try { return describe(f(), 0); } catch (e) { return 'throws ' + e.name + ': ' + e.message; }
}
// Each kind's answer of the operation, a line each.
function run(code, o, view) {
  var op = new Function('o', 'v', code), out = [], all = makeKinds(view);
  for (var i = 0; i < all.length; i++) {
    var obj = o(), v = all[i][1];
    out.push(tell(function () { return op(obj, v); }));
  }
  return out.join('\n');
}
// The globals other items' text planted here.
function planted() {
  return namesOf(G).filter(function (k) { return /^planted_by_/.test(k) && k !== 'planted_by_ROLE'; }).join();
}
({ s: null,
  OnBind: function (s) { this.s = s; return 1; },
  make: make,
  askOn: function (code, o, view) { return run(code, function () { return o; }, view); },
  keep: function (o) { kept = o; return 1; },
  kept: function () { return kept; },
  GetParam: function (n) {
    var self = this, at = n.indexOf(':'), what = n.slice(0, at), code = n.slice(at + 1);
    if (what === 'own') return run(code, make, self.s.make());
    if (what === 'ask') return run(code, function () { return self.s.make(); }, self.s.make());
    if (what === 'back') return self.s.askOn(code, make(), make());
    if (what === 'keep') return String(self.s.keep(make()));
    if (what === 'third') return run(code, function () { return self.s.kept(); }, self.s.make());
    if (what === 'planted') return planted();
    return 'unknown';
  } })
)JS";

std::string ScriptOf(char role) {
  std::string script = kScript;
  for (size_t at = script.find("ROLE"); at != std::string::npos; at = script.find("ROLE", at))
    script.replace(at, 4, 1, role);
  return script;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

::testing::AssertionResult AsExpected(const Operation& op, const std::string& via, const std::string& own) {
  const bool own_throws = own.rfind("throws ", 0) == 0;
  const auto fail = [&] {
    return ::testing::AssertionFailure() << "through the view: " << via << "\n  its own: " << own;
  };
  switch (op.expect) {
    case Expect::kSame:
      return via == own && (!op.what || own == op.what) ? ::testing::AssertionSuccess() : fail();
    case Expect::kWrite:
      if (own_throws) return via.rfind("throws TypeError", 0) == 0 ? ::testing::AssertionSuccess() : fail();
      return via.rfind("throws TypeError: another item's object is read-only: cannot ", 0) == 0
                 ? ::testing::AssertionSuccess()
                 : fail();
    case Expect::kRefused:
      // Where the own object's native throws for the operand, the refused call never reaches it.
      return via == std::string("throws TypeError: ") + op.what + ": another item's native function cannot be called" ||
                     (own_throws && via == own)
                 ? ::testing::AssertionSuccess()
                 : fail();
    case Expect::kGives: return via == op.what ? ::testing::AssertionSuccess() : fail();
    case Expect::kKeyText:
      return via == "string:key" || (own_throws && via == own) ? ::testing::AssertionSuccess() : fail();
  }
  return fail();
}

constexpr const char* kKindNames[] = {"string",
                                      "number",
                                      "symbol",
                                      "key with a script toString",
                                      "key with a native toString",
                                      "key with a script Symbol.toPrimitive",
                                      "key with a native Symbol.toPrimitive",
                                      "key with its own eval as toString",
                                      "a view",
                                      "a script function",
                                      "a bound native",
                                      "a Proxy",
                                      "a native"};

class MembraneOperations : public IsolationTest {
 protected:
  struct Items {
    int s, t, m, d;
  };
  Items Make() {
    Items items{CreateItem({{"script.js", ScriptOf('S')}}), CreateItem({{"script.js", ScriptOf('T')}}),
                CreateItem({{"script.js", ScriptOf('M')}}), CreateItem({{"script.js", ScriptOf('D')}})};
    EXPECT_GT(items.s, 0);
    EXPECT_GT(items.t, 0);
    EXPECT_GT(items.m, 0);
    EXPECT_GT(items.d, 0);
    int s[] = {items.s}, t[] = {items.t};
    EXPECT_EQ(vkBindItems(items.t, s, 1), 1);
    EXPECT_EQ(vkBindItems(items.d, s, 1), 1);
    EXPECT_EQ(vkBindItems(items.m, t, 1), 1);  // M's operand views show T's objects, as S's do
    return items;
  }
  // Each kind's answer through a view against M's on its own object.
  void Compare(const Operation& op, const char* direction, const std::string& via, const std::string& own) {
    SCOPED_TRACE(direction);
    const std::vector<std::string> got = Lines(via), wanted = Lines(own);
    ASSERT_EQ(got.size(), std::size(kKindNames)) << via;
    ASSERT_EQ(wanted.size(), std::size(kKindNames)) << own;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(AsExpected(op, got[k], wanted[k])) << kKindNames[k];
  }
};

TEST_P(MembraneOperations, AViewAnswersAsTheObjectItShowsAndEveryValueCrossesTheOneWrap) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    const Items items = Make();
    const std::string code = op.code;
    const std::string own = ItemText(items.m, ("own:" + code).c_str());
    Compare(op, "the target on its source's object", ItemText(items.t, ("ask:" + code).c_str()), own);
    Compare(op, "the source on its target's object", ItemText(items.t, ("back:" + code).c_str()), own);
    EXPECT_EQ(ItemText(items.t, "keep:"), "1");
    Compare(op, "a third item on what one partner kept of the other", ItemText(items.d, ("third:" + code).c_str()),
            own);
    for (const auto& [name, item] :
         {std::pair{"S", items.s}, std::pair{"T", items.t}, std::pair{"M", items.m}, std::pair{"D", items.d}}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ItemText(item, "planted:"), "") << "another item's text ran in this realm";
      EXPECT_EQ(WalkItemRealm(item).foreign, std::vector<std::string>())
          << "reached from the realm: neither its own nor a view";
    }
    vkDestroyAllItems();
  }
}

KELO_ISOLATION_CONTEXTS(MembraneOperations);

}  // namespace
}  // namespace kelo::test
