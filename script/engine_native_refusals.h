// What the engine does for a native whose GL work the library refused for its caller, defined in
// the engine's source (cmake/duktape/55-refused-natives.patch). The library marks the native's
// activation; when the native returns, the engine calls the raise hook, which throws the refusal
// in the caller; on every way out of the native (a return, an error) it calls the unwind hook
// first thing, with the native's activation still current.
#pragma once

#include <cstdint>

#include "duktape.h"

namespace kelo::engine {

using NativeRefusalHook = void (*)(duk_context* ctx);

// Both may be null. The raise hook throws; the unwind hook must not.
void SetNativeRefusalHooks(NativeRefusalHook raise, NativeRefusalHook unwind);
// Marks the native running on the thread as refused: true when it was not marked yet, false when
// it was or when what runs is no native.
bool MarkNativeRefused(duk_context* ctx);
// The number of activations on the thread's call stack.
uint32_t CallDepth(duk_context* ctx);

}  // namespace kelo::engine
