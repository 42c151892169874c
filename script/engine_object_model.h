// The object model's questions asked of any object as the language asks them, defined in the
// engine's source (cmake/duktape/64-66): a Proxy is asked through its handler's trap when it has
// one, else through its target. Each may run script code (a trap, a getter of a descriptor).
#pragma once

#include "duktape.h"

namespace kelo::engine {

// [... key] -> [... descriptor or undefined] of the object at obj_idx's own property key.
void PushOwnDescriptor(duk_context* ctx, duk_idx_t obj_idx);
// Pushes the prototype of the object at idx, or null.
void PushPrototypeOf(duk_context* ctx, duk_idx_t idx);
// Whether the object at idx is extensible.
bool IsExtensibleObject(duk_context* ctx, duk_idx_t idx);

// The operations of the object model the engine asks a Proxy (cmake/duktape/63-69), wherever it
// meets one: as the object asked or in its prototype chain, where a trap, a handler's accessor, a
// getter or a key's conversion runs code in the middle of the engine's work. Each is written as a
// script expression over o (the object), k (the key, made a property key by the engine) and C (a
// constructor whose prototype is in o's chain): the sweeps and the fuzzer of the object model put
// every one of them to objects whose code changes what the engine is walking.
struct ObjectModelOperation {
  const char* name;
  const char* code;
};

inline constexpr ObjectModelOperation kObjectModelOperations[] = {
    {"[[Get]]", "o[k]"},
    {"[[HasProperty]]", "k in o"},
    {"[[Set]]", "o[k] = 1"},
    {"[[Delete]]", "delete o[k]"},
    {"[[GetOwnProperty]]", "Object.getOwnPropertyDescriptor(o, k)"},
    {"[[DefineOwnProperty]]", "Object.defineProperty(o, k, { value: 1, configurable: true })"},
    {"[[GetPrototypeOf]]", "Object.getPrototypeOf(o)"},
    {"[[SetPrototypeOf]]", "Object.setPrototypeOf(o, Object.getPrototypeOf(o))"},
    {"[[IsExtensible]]", "Object.isExtensible(o)"},
    {"[[PreventExtensions]]", "Object.preventExtensions(o)"},
    {"[[OwnPropertyKeys]]", "Reflect.ownKeys(o).length"},
    {"Reflect.get", "Reflect.get(o, k)"},
    {"Reflect.has", "Reflect.has(o, k)"},
    {"Reflect.deleteProperty", "Reflect.deleteProperty(o, k)"},
    {"Reflect.getPrototypeOf", "Reflect.getPrototypeOf(o)"},
    {"[[Call]]", "o(k)"},
    {"[[Construct]]", "new o(k)"},
    {"instanceof", "o instanceof C"},
    {"isPrototypeOf", "Object.prototype.isPrototypeOf.call(C.prototype, o)"},
    {"hasOwnProperty", "Object.prototype.hasOwnProperty.call(o, k)"},
    {"propertyIsEnumerable", "Object.prototype.propertyIsEnumerable.call(o, k)"},
    {"__lookupGetter__", "Object.prototype.__lookupGetter__.call(o, k)"},
    {"__proto__", "o.__proto__"},
    {"a name in an object environment", "(function () { var K = 'outer'; with (o) { return K; } })()"},
    {"a name's write in an object environment", "(function () { with (o) { K = 1; } return 'written'; })()"},
    {"a name's delete in an object environment", "(function () { with (o) { return delete K; } })()"},
    {"for-in", "(function () { var r = []; for (var x in o) r.push(x); return r.join(); })()"},
    {"Object.keys", "Object.keys(o).join()"},
    {"JSON.stringify", "JSON.stringify(o)"},
    {"Object.assign", "Object.assign({}, o)"},
    {"Object.freeze", "Object.freeze(o)"},
    {"Object.isFrozen", "Object.isFrozen(o)"},
    {"Function.prototype.bind", "Function.prototype.bind.call(o, null)"},
};

}  // namespace kelo::engine
