// The library's native functions as an item's script finds them at run time: every native reached
// from the item realm's global object through data properties (namespaces such as Vantelisk and
// gl, constructors and their prototypes), the engine's own built-ins left out. A test that walks
// them covers a native added later without naming it.
#pragma once

#include <string>
#include <vector>

namespace kelo::test {

// script.js text: defines `listNatives()`, which gives the paths ("gl.clear",
// "GLTexture.prototype.__proto__.bind") of the natives, one per line, in the order found.
inline constexpr char kListNativesScript[] = R"JS(
function listNatives() {
  var builtIns = ['Object', 'Function', 'Array', 'String', 'Boolean', 'Number', 'Date', 'RegExp',
    'Error', 'EvalError', 'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError', 'URIError',
    'Math', 'JSON', 'Duktape', 'Proxy', 'Reflect', 'Symbol', 'Promise', 'ArrayBuffer', 'DataView',
    'Int8Array', 'Uint8Array', 'Uint8ClampedArray', 'Int16Array', 'Uint16Array', 'Int32Array',
    'Uint32Array', 'Float32Array', 'Float64Array', 'TextEncoder', 'TextDecoder', 'performance',
    'globalThis', 'eval', 'parseInt', 'parseFloat', 'isNaN', 'isFinite', 'decodeURI',
    'decodeURIComponent', 'encodeURI', 'encodeURIComponent', 'escape', 'unescape', 'CBOR',
    'NaN', 'Infinity', 'undefined', 'print', 'alert', 'require', 'Buffer'];
  var seen = [], found = [], queue = [];
  function isNative(f) {
    try { return /\[native code\]/.test(Function.prototype.toString.call(f)); } catch (e) { return false; }
  }
  // Breadth first, so each object is named by its shortest path (gl.clear, not Vantelisk.gl.clear).
  function enqueue(v, path, depth) {
    if ((typeof v !== 'function' && typeof v !== 'object') || v === null || seen.indexOf(v) >= 0) return;
    seen.push(v);
    if (typeof v === 'function' && isNative(v)) found.push(path);
    if (depth < 4) queue.push([v, path, depth]);
  }
  function data(o, key) {
    var d = Object.getOwnPropertyDescriptor(o, key);
    return d && 'value' in d ? d : null;
  }
  var g = this;
  seen.push(g);
  // The engine's built-ins and their prototypes are not walked, whatever path reaches them.
  builtIns.forEach(function (key) {
    var d = data(g, key), v = d && d.value;
    if ((typeof v === 'function' || typeof v === 'object') && v !== null) {
      seen.push(v);
      if (v.prototype) seen.push(v.prototype);
    }
  });
  Object.getOwnPropertyNames(g).forEach(function (key) {
    var d = builtIns.indexOf(key) < 0 && data(g, key);
    if (d) enqueue(d.value, key, 1);
  });
  while (queue.length) {
    var next = queue.shift(), o = next[0];
    Object.getOwnPropertyNames(o).forEach(function (key) {
      var d = key !== 'constructor' && data(o, key);
      if (d) enqueue(d.value, next[1] + '.' + key, next[2] + 1);
    });
    // A class's methods live on its prototype's chain.
    var up = Object.getPrototypeOf(o);
    if (up) enqueue(up, next[1] + '.__proto__', next[2]);
  }
  return found.join('\n');
}
)JS";

// script.js text: defines `resolveNative(path)`, the function a path of listNatives() names with the
// object it is read from, and `callNative(native, args)`, which makes an object with a constructor
// and calls a method of a class's prototype on a new object of the class (any other function on
// the object it is read from): the object made, or [the object called on, the result].
inline constexpr char kCallNativeScript[] = R"JS(
var nativesGlobal = this;
function resolveNative(path) {
  var parts = path.split('.'), o = nativesGlobal, holder = nativesGlobal;
  for (var i = 0; i < parts.length; i++) {
    holder = o;
    o = parts[i] === '__proto__' ? Object.getPrototypeOf(o) : o[parts[i]];
  }
  return { fn: o, holder: holder, ctor: parts.length === 1,
           cls: parts.length > 1 && parts[1] === 'prototype' ? nativesGlobal[parts[0]] : null };
}
function callNative(t, args) {
  if (t.ctor) return Reflect.construct(t.fn, args);
  var self = t.cls ? Reflect.construct(t.cls, []) : t.holder;
  return [self, Reflect.apply(t.fn, self, args)];
}
)JS";

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace kelo::test
