// The script of both items of the object model's fuzz target: a program of bytes run over a pool
// of values. Objects, arrays, functions, Proxies whose traps are functions or accessors, accessors,
// key objects, finalizers, comparators and replacers each carry an action fixed when they are made
// (cut a chain, set a prototype, delete a property, replace a trap, drop a value of the pool and
// collect, make many small objects, run an operation), done whenever the engine runs them; the
// program also runs the operations of the object model (script/engine_object_model.h) on what the
// pool holds, collects, and reaches the other item: a view of what its pool holds, or a part of the
// program run there, with what this item hands it.
#pragma once

namespace kelo::fuzz {

constexpr char kObjectModelProgram[] = R"JS(
var TRAPS = ['get', 'has', 'set', 'deleteProperty', 'ownKeys', 'getOwnPropertyDescriptor', 'defineProperty',
  'getPrototypeOf', 'setPrototypeOf', 'isExtensible', 'preventExtensions', 'apply', 'construct'];
var NAMES = ['K', 'a', '0', 'length', 'prototype', 'constructor', 'toString', '__proto__'];
var pool = [], keys = NAMES.slice(), ops = [], other = null;
var input = '', at = 0, depth = 0, steps = 0;
var MAX_STEPS = 400, MAX_DEPTH = 3;
for (var i = 0; i < OPS.length; i++) ops.push(new Function('o', 'k', 'C', 'return ' + OPS[i][1]));

function byte() { return at < input.length ? input.charCodeAt(at++) : -1; }
function index() { var b = byte(); return b < 0 ? 0 : b; }
function slot(i) { return pool.length ? i % pool.length : 0; }
function valueAt(i) { return pool.length ? pool[slot(i)] : undefined; }
function isObject(x) { return (typeof x === 'object' && x !== null) || typeof x === 'function'; }
function objectAt(i) { var x = valueAt(i); return isObject(x) ? x : {}; }
function keyAt(i) { return keys[i % keys.length]; }
function push(x) { if (pool.length < 64) pool.push(x); else pool[steps % 64] = x; return x; }

// What code the engine runs does: fixed when the code is made, done whenever it runs.
function makeAction() {
  var what = index(), i = index(), j = index(), handler = null;
  var act = function () {
    if (depth >= MAX_DEPTH) return;
    depth++;
    try {
      switch (what % 12) {
      case 0: Object.setPrototypeOf(objectAt(i), null); break;
      case 1: Object.setPrototypeOf(objectAt(i), j % 5 ? objectAt(j) : null); break;
      case 2: delete objectAt(i)[keyAt(j)]; break;
      case 3: if (act.handler) act.handler[TRAPS[j % TRAPS.length]] = j % 2 ? undefined : function () { return i; }; break;
      case 4: pool[slot(i)] = null; Duktape.gc(); break;
      case 5: pool.length = slot(i); Duktape.gc(); break;
      case 6: var junk = []; for (var n = 0; n < 300; n++) junk.push({ n: n }); junk = null; break;
      case 7: ops[j % ops.length](valueAt(i), keyAt(j), objectAt(i + 1)); break;
      case 8: Object.defineProperty(objectAt(i), keyAt(j), { get: act, configurable: true }); break;
      case 9: Duktape.gc(); break;
      case 10: Object.freeze(objectAt(i)); break;
      case 11: if (other) other.take(valueAt(i)); break;
      }
    } catch (e) {
    } finally {
      depth--;
    }
    return valueAt(j);
  };
  return act;
}

// A Proxy's target: one of the pool's, or a fresh object or function that only the Proxy holds.
function targetOf(b) {
  if (b % 3 === 0) return objectAt(index());
  return b % 3 === 1 ? { K: 'on the target', a: [b] } : function () { return 'called'; };
}

function makeHandler() {
  var handler = {}, shapes = index() | (index() << 8) | (index() << 16);
  for (var t = 0; t < TRAPS.length; t++) {
    var shape = (shapes >> (t * 2 % 24)) & 3;
    if (shape === 0) continue;
    var act = makeAction();
    act.handler = handler;
    if (shape === 1) {
      handler[TRAPS[t]] = (function (act, name) {
        return function () { act(); return Reflect[name].apply(null, arguments); };
      })(act, TRAPS[t]);
    } else {
      Object.defineProperty(handler, TRAPS[t], { configurable: true, get: (function (act, name, gives) {
        return function () { act(); return gives ? function () { return Reflect[name].apply(null, arguments); } : undefined; };
      })(act, TRAPS[t], shape === 3) });
    }
  }
  return handler;
}

function step() {
  var b = byte();
  if (b < 0) return false;
  steps++;
  try {
    switch (b % 24) {
    case 0: push({ K: index(), a: {} }); break;
    case 1: push([index(), {}, valueAt(index())]); break;
    case 2: var proto = valueAt(index()); push(Object.create(isObject(proto) ? proto : null)); break;
    case 3: push(new Proxy(targetOf(index()), makeHandler())); break;
    case 4: var F = function () { this.made = true; }; F.prototype = objectAt(index()); push(F); break;
    case 5: Object.setPrototypeOf(objectAt(index()), index() % 4 ? objectAt(index()) : null); break;
    case 6: var getter = makeAction(); Object.defineProperty(objectAt(index()), keyAt(index()),
      { get: getter, set: getter, configurable: true, enumerable: true }); break;
    case 7: objectAt(index())[keyAt(index())] = valueAt(index()); break;
    case 8: case 9: case 10: var op = index(), o = valueAt(index()), k = keyAt(index());
      push(ops[op % ops.length](o, k, objectAt(index()))); break;
    case 11: Duktape.gc(); break;
    case 12: pool[slot(index())] = null; break;
    case 13: Duktape.fin(objectAt(index()), makeAction()); break;
    case 14: if (other) { var theirs = other.pool; push(theirs[index() % Math.max(1, theirs.length)]); } break;
    case 15: if (other && depth < MAX_DEPTH) { var n = index() % 64; other.run(input.slice(at, at + n), valueAt(index()));
      at += n; } break;
    case 16: var cmp = makeAction(); Array.prototype.sort.call(objectAt(index()), function (x, y) { cmp(); return 0; }); break;
    case 17: var replacer = makeAction(); push(JSON.stringify(valueAt(index()), function (key, v) { replacer(); return v; })); break;
    case 18: var convert = makeAction(); keys.push({ toString: function () { convert(); return 'K'; } });
      if (keys.length > 32) keys.splice(NAMES.length, 1); break;
    case 19: var junk = []; for (var n = 0; n < 500; n++) junk.push([n]); junk = null; break;
    case 20: push(Function.prototype.bind.call(objectAt(index()), objectAt(index()))); break;
    case 21: push(Object.keys(objectAt(index())).concat(Reflect.ownKeys(objectAt(index())))); break;
    // An object whose chain holds a Proxy at depth 1 to 3 that nothing else holds.
    case 22: case 23: var level = new Proxy(targetOf(index()), makeHandler());
      for (var d = index() % 3; d >= 0; d--) level = Object.create(level);
      push(level); break;
    }
  } catch (e) {
  }
  return steps < MAX_STEPS;
}

function runProgram(text) {
  var saved = input, savedAt = at;
  input = text;
  at = 0;
  depth++;
  try {
    while (step()) {}
  } finally {
    depth--;
    input = saved;
    at = savedAt;
  }
}

({ pool: pool,
  OnBind: function (o) { other = o; return 1; },
  take: function (x) { push(x); return pool.length; },
  run: function (text, x) { push(x); runProgram(text); return pool.length; },
  script: function (text) { return new Function('other', 'pool', text)(other, pool); },
  // A program of the corpus's written as script: it runs here with `other` and `pool` in scope.
  GetParam: function (n) {
    var at = n.indexOf(':'), what = n.slice(0, at), text = n.slice(at + 1);
    if (what === 'bytes') {
      var bytes = '';
      for (var i = 0; i + 1 < text.length; i += 2) bytes += String.fromCharCode(parseInt(text.substr(i, 2), 16));
      runProgram(bytes);
      return 'ran ' + steps;
    }
    if (what === 'script') {
      var script = '';
      for (var i = 0; i + 1 < text.length; i += 2) script += String.fromCharCode(parseInt(text.substr(i, 2), 16));
      try { return String(new Function('other', 'pool', script)(other, pool)); } catch (e) { return 'threw ' + e.name + ': ' + e.message; }
    }
    return 'unknown';
  } })
)JS";

}  // namespace kelo::fuzz
