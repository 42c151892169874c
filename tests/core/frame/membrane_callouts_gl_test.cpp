// The engine goes on with nothing that code it ran could have freed. The table is generated: each
// operation of the object model the engine asks a Proxy (script/engine_object_model.h) is put to an
// object whose Proxy is the object itself or sits in its prototype chain at depth 1 or 3, its
// handler's traps functions, accessors that give no trap, or accessors that give one, its target's
// property a getter and its key an object. A first run records where the engine runs code during
// the operation (each trap read or called, the getter, the key's conversion); then the operation is
// run again once for each such point and each thing code can do there: cut the chain, delete the
// property, replace the traps, drop the last reference to the target, the handler or the base and
// collect, make many small objects. On an item's own objects, and through a view each way (the
// target on its source's objects, the source on what its target handed it). The verdict is the
// sanitizer's (a use of freed memory ends the process) and each answer is a value or a TypeError.
#include <sstream>
#include <string>
#include <vector>

#include "script/engine_object_model.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/support/item_packages.h"

namespace kelo::test {
namespace {

// The world each row builds in the item that makes it, with the operation put in place of OP when
// the maker runs it on its own object (the object is then held by the operation's own variable
// alone, so dropping it there frees what only it held).
constexpr char kScript[] = R"JS(
var TRAPS = ['get', 'has', 'set', 'deleteProperty', 'ownKeys', 'getOwnPropertyDescriptor', 'defineProperty',
  'getPrototypeOf', 'setPrototypeOf', 'isExtensible', 'preventExtensions', 'apply', 'construct'];
var KINDS = ['a function', 'an accessor that gives none', 'an accessor that gives the trap'];
var POSITIONS = ['the base', 'the chain at depth 1', 'the chain at depth 3'];
var ACTIONS = ['cut the chain', 'delete the property', 'replace the traps', 'drop the target', 'drop the handler',
  'drop the base', 'make many small objects'];
// What a trap forwards to Reflect: the engine's Reflect.get, set and construct take no receiver or
// new target of their own.
var TAKES = { get: 2, set: 3, construct: 2 };
function forwarded(name, args, target) {
  var a = Array.prototype.slice.call(args, 0, TAKES[name] || args.length);
  if (target) a[0] = target;
  return Reflect[name].apply(null, a);
}
var WORLD = "var fired = false, record = spec.record, position = spec.position;\n" +
  "function fire(point) {\n" +
  "  if (record) { if (record.indexOf(point) < 0) record.push(point); return; }\n" +
  "  if (fired || point !== spec.point) return;\n" +
  "  fired = true;\n" +
  "  act();\n" +
  "}\n" +
  "var tp = {}, C = function () {};\n" +
  "C.prototype = tp;\n" +
  "var t = function () { return 'called'; };\n" +
  "Object.setPrototypeOf(t, tp);\n" +
  "Object.defineProperty(t, 'K', { get: function () { fire('a getter'); return 'got'; }, set: function (v) {},\n" +
  "  configurable: true, enumerable: true });\n" +
  "var h = {};\n" +
  "TRAPS.forEach(function (name) {\n" +
  "  var f = function () { return forwarded(name, arguments); };\n" +
  "  if (spec.kind === KINDS[0]) h[name] = function () { fire(name); return f.apply(this, arguments); };\n" +
  "  else Object.defineProperty(h, name, { get: function () { fire(name); return spec.kind === KINDS[1] ? undefined : f; },\n" +
  "    configurable: true });\n" +
  "});\n" +
  "var p = new Proxy(t, h), m1 = null, m2 = null, o;\n" +
  "if (position === POSITIONS[0]) o = p;\n" +
  "else if (position === POSITIONS[1]) o = Object.create(p);\n" +
  "else { m2 = Object.create(p); m1 = Object.create(m2); o = Object.create(m1); }\n" +
  "var k = { toString: function () { fire('a key\\'s conversion'); return 'K'; } };\n" +
  "function cut() { if (o === p) Object.setPrototypeOf(t, null); else if (o) Object.setPrototypeOf(o, null); }\n" +
  "function replaced(name) {\n" +
  "  var other = function () {};\n" +
  "  return function () { return forwarded(name, arguments, other); };\n" +
  "}\n" +
  "function act() {\n" +
  "  switch (spec.action) {\n" +
  "  case ACTIONS[0]: cut(); break;\n" +
  "  case ACTIONS[1]: delete t.K; break;\n" +
  "  case ACTIONS[2]: TRAPS.forEach(function (name) {\n" +
  "    Object.defineProperty(h, name, { value: replaced(name), configurable: true, writable: true }); }); break;\n" +
  "  case ACTIONS[3]: cut(); t = null; Duktape.gc(); break;\n" +
  "  case ACTIONS[4]: cut(); h = null; Duktape.gc(); break;\n" +
  "  case ACTIONS[5]: cut(); o = p = m1 = m2 = null; Duktape.gc(); break;\n" +
  "  case ACTIONS[6]: var junk = []; for (var i = 0; i < 2000; i++) junk.push({ i: i }); junk = null; break;\n" +
  "  }\n" +
  "}\n" +
  "if (spec.run) {\n" +
  "  var answer;\n" +
  "  try { answer = describe(__OPERATION__); } catch (e) { answer = 'throws ' + e.name + ': ' + e.message; }\n" +
  "  return answer;\n" +
  "}\n" +
  "return { o: o, k: k, C: C, record: record };\n";
function describe(x) {
  var t = typeof x;
  if (x === null) return 'null';
  return t === 'object' || t === 'function' || t === 'symbol' ? t : t + ':' + String(x);
}
var own = [];
function builder(op) {
  return own[op] || (own[op] = new Function('spec', WORLD.replace('__OPERATION__', OPS[op][1])));
}
// A world of this item's for an asker: its record of call-outs when dry.
var plain = new Function('spec', WORLD.replace('__OPERATION__', 'undefined'));
function world(position, kind, point, action, dry) {
  return plain({ position: position, kind: kind, point: point, action: action, record: dry ? [] : null });
}
// Each row of the operation: its call-out points found by a dry run, then each point with each action.
function rows(points, answer) {
  var lines = [];
  POSITIONS.forEach(function (position) {
    KINDS.forEach(function (kind) {
      var found = points(position, kind);
      if (!found.length) lines.push(position + ', ' + kind + ': no call-out');
      found.forEach(function (point) {
        ACTIONS.forEach(function (action) {
          lines.push(position + ', ' + kind + ', ' + point + ', ' + action + ': ' + answer(position, kind, point, action));
        });
      });
    });
  });
  return lines.join('\n');
}
function sweepOwn(op) {
  var build = builder(op);
  return rows(function (position, kind) {
    var record = [];
    build({ position: position, kind: kind, record: record, run: true });
    return record;
  }, function (position, kind, point, action) {
    return build({ position: position, kind: kind, point: point, action: action, run: true });
  });
}
// The operation run by this item on the views of the worlds maker gives.
function sweepVia(op, maker) {
  var ask = new Function('w', 'var o = w.o, k = w.k, C = w.C; w = null; return ' + OPS[op][1]);
  var tell = function (w) {
    try { return describe(ask(w)); } catch (e) { return 'throws ' + e.name + ': ' + e.message; }
  };
  return rows(function (position, kind) {
    var w = maker(position, kind, '', '', true);
    tell(w);
    return Array.prototype.slice.call(w.record);
  }, function (position, kind, point, action) {
    return tell(maker(position, kind, point, action, false));
  });
}
({ s: null,
  OnBind: function (s) { this.s = s; return 1; },
  sweepVia: sweepVia,
  GetParam: function (n) {
    var at = n.indexOf(':'), what = n.slice(0, at), op = +n.slice(at + 1);
    if (what === 'own') return sweepOwn(op);
    if (what === 'ask') return sweepVia(op, this.s.world);
    if (what === 'back') return this.s.sweepVia(op, world);
    return 'unknown';
  },
  world: world })
)JS";

// The operations of the table as a script's array of [name, code].
std::string OperationsScript() {
  std::string out = "var OPS = [";
  for (const engine::ObjectModelOperation& op : engine::kObjectModelOperations) {
    out += "[" + ScriptString(op.name) + ", " + ScriptString(op.code) + "],\n";
  }
  return out + "];\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An answer is a value (its type, and a primitive's text) or a TypeError.
bool ValueOrTypeError(const std::string& answer) {
  for (const char* start : {"undefined", "null", "boolean:", "number:", "string:", "object", "function", "symbol",
                            "throws TypeError: "}) {
    if (answer.rfind(start, 0) == 0) return true;
  }
  return false;
}

class MembraneCallouts : public UntimedTest {};

TEST_P(MembraneCallouts, NothingCodeRunsInAnOperationFreesWhatTheEngineGoesOnUsing) {
  const std::string script = OperationsScript() + kScript;
  const int s = CreateItem({{"script.js", script}}), t = CreateItem({{"script.js", script}});
  ASSERT_GT(s, 0);
  ASSERT_GT(t, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  const std::pair<const char*, int> directions[] = {{"own", s}, {"ask", t}, {"back", t}};
  size_t through_views = 0;
  for (size_t op = 0; op < std::size(engine::kObjectModelOperations); ++op) {
    SCOPED_TRACE(engine::kObjectModelOperations[op].name);
    for (const auto& [direction, item] : directions) {
      SCOPED_TRACE(direction);
      const std::vector<std::string> lines = Lines(ItemText(item, (std::string(direction) + ":" + std::to_string(op)).c_str()));
      ASSERT_FALSE(lines.empty());
      size_t callouts = 0;
      for (const std::string& line : lines) {
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        if (line.compare(colon + 2, std::string::npos, "no call-out") == 0) continue;
        ++callouts;
        EXPECT_TRUE(ValueOrTypeError(line.substr(colon + 2))) << line;
      }
      // Every operation asks the Proxy as the object or in its chain; through a view a write is
      // refused first, and so is an instanceof (it would call the maker's native).
      if (std::string(direction) == "own") {
        EXPECT_GT(callouts, 0u);
      }
      through_views += std::string(direction) == "own" ? 0 : callouts;
    }
  }
  EXPECT_GT(through_views, 0u);
}

// The object a handler's accessor cuts out of the chain it is read through (its getter sets the
// base's prototype to null and gives no trap): a read, `in`, instanceof and a name in `with`, on the
// item's own object and, in OnBind, through the view of its source's, each answer as an accessor
// that cuts nothing does.
constexpr char kCutter[] = R"JS(
function base(trap, cut) {
  var t = { zzz: 'on the target' }, handler = {}, o;
  Object.defineProperty(handler, trap, { get: function () { if (cut) Object.setPrototypeOf(o, null); return undefined; } });
  o = Object.create(new Proxy(t, handler));
  return o;
}
function tell(f) { try { return 'gives ' + String(f()); } catch (e) { return e.name + ': ' + e.message; } }
var ROUTES = [['get', function (o) { return o.zzz; }], ['has', function (o) { return 'zzz' in o; }],
  ['getPrototypeOf', function (o) { return o instanceof Date; }],
  ['has', function (o) { with (o) { return zzz; } }]];
function answers(make) {
  return ROUTES.map(function (r) {
    return tell(function () { return r[1](make(r[0], true)); }) + ' / ' + tell(function () { return r[1](make(r[0], false)); });
  }).join('\n');
}
({ said: '', base: base,
  OnBind: function (s) { this.said = answers(function (trap, cut) { return s.base(trap, cut); }); return 1; },
  GetParam: function (n) { return n === 'own' ? answers(base) : this.said; } })
)JS";

TEST_P(MembraneCallouts, AnAccessorThatCutsTheChainAnswersAsOneThatCutsNothing) {
  const int s = CreateItem({{"script.js", kCutter}}), t = CreateItem({{"script.js", kCutter}});
  ASSERT_GT(s, 0);
  ASSERT_GT(t, 0);
  int sources[] = {s};
  ASSERT_EQ(vkBindItems(t, sources, 1), 1);
  for (const char* route : {"own", "through the view"}) {
    SCOPED_TRACE(route);
    const std::vector<std::string> lines = Lines(ItemText(t, route));
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) {
      const size_t at = line.find(" / ");
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_EQ(line.substr(0, at), line.substr(at + 3)) << "the cut against the control";
    }
  }
}

// A handler whose own chain holds a Proxy of that handler: reading the trap asks the Proxy, which
// reads the trap again. Each ends in the engine's RangeError for the native stack, not past it.
TEST_P(MembraneCallouts, AHandlerWhoseChainHoldsItsOwnProxyEndsInARangeError) {
  const int item = CreateItem({{"script.js", R"JS(
    function tell(f) { try { return 'gives ' + String(f()); } catch (e) { return e.name; } }
    ({ GetParam: function () {
      var h = {}, p = new Proxy({ x: 1 }, h);
      Object.setPrototypeOf(h, p);
      return [tell(function () { return p.x; }), tell(function () { return 'x' in p; }),
        tell(function () { return Object.create(p).x; }), tell(function () { with (p) { return x; } }),
        tell(function () { return Object.keys(p); })].join(); } })
  )JS"}});
  ASSERT_GT(item, 0);
  EXPECT_EQ(ItemText(item, ""), "RangeError,RangeError,RangeError,RangeError,RangeError");
}

// The engine does not depend on the GL context: one context is enough.
INSTANTIATE_TEST_SUITE_P(Contexts, MembraneCallouts, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
