// The engine's own JSON parser and typed-array kinds, reached through its C interface. Library
// code never looks them up on the global object: a script may have replaced what stands there in
// its realm (JSON.parse, Float32Array).
#pragma once

#include <cstddef>

#include "duktape.h"

namespace kelo {

// Parses size bytes of text as JSON: DUK_EXEC_SUCCESS with the value on top, or the error code
// with the script error (a SyntaxError, or the budget's stop) on top. Inside a native the parse
// stops at the budget of the realm in force, as the same parse by the item's script would.
duk_int_t PushParsedJson(duk_context* ctx, const char* text, size_t size);

// Whether the value at idx is a Float32Array view, made in any realm, whatever its prototype now.
// No script code runs (no Symbol.hasInstance, no getter).
bool IsFloat32Array(duk_context* ctx, duk_idx_t idx);

// Whether the object whose heap pointer is proto is on the prototype chain of the value at idx,
// walked natively.
bool HasOnPrototypeChain(duk_context* ctx, duk_idx_t idx, void* proto);

}  // namespace kelo
