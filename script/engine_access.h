// What the library reads of the engine's internals beyond its public API: which thread of a heap
// runs, the realm in force on a thread or a function belongs to, and the heap's record of the
// library. Defined in the engine's source (cmake/duktape/40-realms.patch, 42-function-realms.patch,
// 43-activation-realms.patch, 53-gone-realms-run-nothing.patch, 54-views-of-gone-realms.patch,
// 73-views-convert-themselves.patch, 78-listing-counts.patch).
//
// A realm is a thread made with a global environment of its own (or the heap's first thread). The
// realm in force on a thread is that of the script function it runs (a function runs in the realm
// it was made in, whoever calls it); a native function runs in its caller's.
#pragma once

#include <cstdint>

#include "duktape.h"

namespace kelo::engine {

// The heap's first thread: it lives as long as the heap.
duk_context* HeapMain(duk_context* ctx);
// The thread that runs script or native code now, or null when none does.
duk_context* RunningThread(duk_context* ctx);
// Whether a call may start on the thread: it is not in the middle of one.
bool ThreadInactive(duk_context* ctx);
// The number of the realm in force on a thread (what it allocates for).
uint32_t ThreadRealm(duk_context* ctx);
void SetThreadRealm(duk_context* ctx, uint32_t realm);
// The number of the realm in force on the thread running in the heap, or on the heap's first
// thread when none runs: heap is the engine's heap pointer (HeapOf).
uint32_t RunningRealm(void* heap);
// The realm (its thread) in force on a thread now.
duk_context* RealmInForce(duk_context* ctx);
// Puts realm (null: the thread's own) in force on a thread; returns the realm in force before.
// While the thread runs a function, only for native work that runs no script code, and put back
// before it returns.
duk_context* ExchangeRealm(duk_context* ctx, duk_context* realm);
// Whether a function runs on the thread (its call stack is not empty).
bool RunsFunction(duk_context* ctx);
// Closes a realm (a realm's thread) for good: no function made in it is entered again, and no
// coroutine of it, or holding a function of it, is resumed; either is a TypeError in the caller.
void CloseRealm(duk_context* realm);
void* HeapOf(duk_context* ctx);
// The library's record of a heap, null until it is set.
void* HeapState(duk_context* ctx);
void SetHeapState(duk_context* ctx, void* state);
// The realm a script function (or the target of a bound one) was made in; null for a native
// function or any other value.
duk_context* FunctionRealm(duk_context* ctx, duk_idx_t idx);
// A realm's global object.
void* RealmGlobal(duk_context* realm);
// What the object at idx is to a copy between realms: 0 not an object, 1 a plain object (no exotic
// behaviour, not callable), 2 an array, 3 anything else (a proxy, a function, a buffer view...).
int DataKind(duk_context* ctx, duk_idx_t idx);
// Pushes the own data property of the object at obj_idx whose key is the string at key_idx: 1. An
// own accessor pushes nothing: 0; no own property: -1. No script code runs (no proxy is asked).
int PushOwnData(duk_context* ctx, duk_idx_t obj_idx, duk_idx_t key_idx);
// The same for the own element index of an array or object.
int PushOwnIndex(duk_context* ctx, duk_idx_t obj_idx, duk_uarridx_t index);
// The slots of an object's own named properties, in their order; -1 for an object that keeps
// elements apart from them (walk it by key then).
duk_int_t OwnEntrySlots(duk_context* ctx, duk_idx_t obj_idx);
// What a listing of the object at idx with duk_enum's enum_flags lists, counted from what the
// objects are made of before any key is made (an upper bound: a key listed again further up its
// chain counts again). `whole` is false where a Proxy that may have a trap stands on the way: the
// keys past it are not counted. No script code runs.
struct ListingCount {
  uint64_t keys;
  bool whole;
};
ListingCount CountListing(duk_context* ctx, duk_idx_t idx, duk_uint_t enum_flags);
// Pushes the key and the value of the own property in slot, when it is an enumerable data property
// named by a string: 1. An enumerable accessor pushes nothing: 0; anything else: -1.
int PushOwnEntry(duk_context* ctx, duk_idx_t obj_idx, duk_uint32_t slot);
// A new plain object with room for entries properties; a new array of length empty slots.
void PushSizedObject(duk_context* ctx, duk_uint32_t entries);
void PushSizedArray(duk_context* ctx, duk_uint32_t length);
// Pops the value on top into element index of an array PushSizedArray made, which no prototype's
// setter takes part in.
void PutFreshIndex(duk_context* ctx, duk_idx_t arr_idx, duk_uarridx_t index);
// A Float32Array view, whatever its prototype.
bool IsFloat32Array(duk_context* ctx, duk_idx_t idx);
// The target of the Proxy at idx when its handler is `handler` (a heap pointer); null for any other
// value.
void* ProxyTarget(duk_context* ctx, duk_idx_t idx, void* handler);
// Asked by the engine's ToPrimitive of each Proxy at idx: true once it replaced the Proxy there with
// its primitive, false for the engine to go on as for any object. It runs no script code.
using ProxyPrimitiveHook = bool (*)(duk_context* ctx, duk_idx_t idx);
void SetProxyPrimitiveHook(ProxyPrimitiveHook hook);
// For every Proxy in the heap whose handler is `handler` and whose target holds under the key at
// key_idx (a string) an object that picks(udata, object) picks: pushes that object and leaves null
// in its place. Returns how many it pushed, which the caller pops. No script code runs, and nothing
// is freed before the caller pops them.
duk_idx_t TakeFromProxyTargets(duk_context* ctx, void* handler, duk_idx_t key_idx, bool (*picks)(void*, void*),
                               void* udata);
// Pushes the traceback lines of the error at idx as its stack gives them ("\n    at ..." each), read
// as data: no ToString() of the error, and no accessor of it or its functions, runs. "" for a value
// without a traceback.
void PushErrorTrace(duk_context* ctx, duk_idx_t idx);

}  // namespace kelo::engine
