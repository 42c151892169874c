// What the library reads of the engine's internals beyond its public API: which thread of a heap
// runs, the realm a thread or a function belongs to, and the heap's record of the library. Defined
// in the engine's source (cmake/duktape/40-realms.patch).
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
// The realm a thread allocates for; threads a script makes take their maker's.
uint32_t ThreadRealm(duk_context* ctx);
void SetThreadRealm(duk_context* ctx, uint32_t realm);
// The realm of the thread running in the heap (0 when none runs): heap is the engine's heap
// pointer (HeapOf).
uint32_t RunningRealm(void* heap);
void* HeapOf(duk_context* ctx);
// The library's record of a heap, null until it is set.
void* HeapState(duk_context* ctx);
void SetHeapState(duk_context* ctx, void* state);
// The global object of the realm a script function (or the target of a bound one) was made in;
// null for a native function or any other value.
void* FunctionGlobal(duk_context* ctx, duk_idx_t idx);
// A Float32Array view, whatever its prototype.
bool IsFloat32Array(duk_context* ctx, duk_idx_t idx);

}  // namespace kelo::engine
