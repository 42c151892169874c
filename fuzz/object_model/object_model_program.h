// The script of both items of the object model's fuzz target, and the prelude of the scripts its
// programs make (object_model_script.h). Each item holds a pool of values and runs a script it is
// handed with `other`, its view of the other item's script object, and `pool` in scope. The
// prelude gives the script's realm what a program's steps use: the pool's values by index, keys
// (names, and key objects whose conversion runs an action), actions fixed when they are made (cut
// a chain, set a prototype, delete a property, replace a trap, drop a value of the pool and
// collect, make many small objects, run an operation, hand the other item a value), done whenever
// the engine runs them, and handlers whose traps are functions or accessors that run an action.
#pragma once

namespace kelo::fuzz {

// Run as `new Function('other', 'pool', kReplayPrelude)`: makes the realm's `replay` once.
constexpr char kReplayPrelude[] = R"JS(
if (typeof replay !== 'object') replay = (function () {
  var TRAPS = ['get', 'has', 'set', 'deleteProperty', 'ownKeys', 'getOwnPropertyDescriptor', 'defineProperty',
    'getPrototypeOf', 'setPrototypeOf', 'isExtensible', 'preventExtensions', 'apply', 'construct'];
  var NAMES = ['K', 'a', '0', 'length', 'prototype', 'constructor', 'toString', '__proto__'];
  var MAX_DEPTH = 3;
  var R = { pool: pool, other: other, keys: NAMES.slice(), depth: 0, steps: 0 }, ops = {}, take = null;
  R.isObject = function (x) { return (typeof x === 'object' && x !== null) || typeof x === 'function'; };
  R.slot = function (i) { return pool.length ? i % pool.length : 0; };
  R.valueAt = function (i) { return pool.length ? pool[R.slot(i)] : undefined; };
  R.objectAt = function (i) { var x = R.valueAt(i); return R.isObject(x) ? x : {}; };
  R.keyAt = function (i) { return R.keys[i % R.keys.length]; };
  R.push = function (x) { if (pool.length < 64) pool.push(x); else pool[R.steps % 64] = x; return x; };
  R.op = function (code) { return ops[code] || (ops[code] = new Function('o', 'k', 'C', 'return ' + code)); };
  R.comparator = function (act) { return function (x, y) { act(); return 0; }; };
  R.replacer = function (act) { return function (key, v) { act(); return v; }; };
  R.key = function (convert) {
    R.keys.push({ toString: function () { convert(); return 'K'; } });
    if (R.keys.length > 32) R.keys.splice(NAMES.length, 1);
  };
  R.action = function (what, i, j, code) {
    var act = function () {
      if (R.depth >= MAX_DEPTH) return;
      R.depth++;
      try {
        switch (what % 12) {
        case 0: Object.setPrototypeOf(R.objectAt(i), null); break;
        case 1: Object.setPrototypeOf(R.objectAt(i), j % 5 ? R.objectAt(j) : null); break;
        case 2: delete R.objectAt(i)[R.keyAt(j)]; break;
        case 3: if (act.handler) act.handler[TRAPS[j % TRAPS.length]] = j % 2 ? undefined : function () { return i; }; break;
        case 4: pool[R.slot(i)] = null; Duktape.gc(); break;
        case 5: pool.length = R.slot(i); Duktape.gc(); break;
        case 6: var junk = []; for (var n = 0; n < 300; n++) junk.push({ n: n }); junk = null; break;
        case 7: R.op(code)(R.valueAt(i), R.keyAt(j), R.objectAt(i + 1)); break;
        case 8: Object.defineProperty(R.objectAt(i), R.keyAt(j), { get: act, configurable: true }); break;
        case 9: Duktape.gc(); break;
        case 10: Object.freeze(R.objectAt(i)); break;
        case 11:
          if (R.other) {
            if (!take) take = R.other.script('return function (x) { replay.push(x); return replay.pool.length; };');
            take(R.valueAt(i));
          }
          break;
        }
      } catch (e) {
      } finally {
        R.depth--;
      }
      return R.valueAt(j);
    };
    return act;
  };
  // traps: [trap index, shape, action]: 1 a function, 2 an accessor that gives nothing, 3 one that
  // gives a function; each runs its action.
  R.handler = function (traps) {
    var handler = {};
    for (var n = 0; n < traps.length; n++) {
      var name = TRAPS[traps[n][0]], shape = traps[n][1], act = traps[n][2];
      act.handler = handler;
      if (shape === 1) {
        handler[name] = (function (act, name) {
          return function () { act(); return Reflect[name].apply(null, arguments); };
        })(act, name);
      } else {
        Object.defineProperty(handler, name, { configurable: true, get: (function (act, name, gives) {
          return function () { act(); return gives ? function () { return Reflect[name].apply(null, arguments); } : undefined; };
        })(act, name, shape === 3) });
      }
    }
    return handler;
  };
  return R;
})();
)JS";

constexpr char kObjectModelProgram[] = R"JS(
var pool = [], other = null;
({ pool: pool,
  OnBind: function (o) { other = o; return 1; },
  script: function (text) { return new Function('other', 'pool', text)(other, pool); },
  // A script, in hex: it runs here with `other` and `pool` in scope.
  GetParam: function (n) {
    var at = n.indexOf(':');
    if (n.slice(0, at) !== 'script') return 'unknown';
    var script = new TextDecoder().decode(Duktape.dec('hex', n.slice(at + 1)));
    try { return String(new Function('other', 'pool', script)(other, pool)); } catch (e) { return 'threw ' + e.name + ': ' + e.message; }
  } })
)JS";

}  // namespace kelo::fuzz
