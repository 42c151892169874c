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

}  // namespace kelo::engine
