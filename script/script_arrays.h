// Reading the length of a script array before native code walks it or sizes a container by it.
#pragma once

#include "duktape.h"

namespace kelo {

// The length of the array or array-like object at idx (its "length", read as the engine reads it);
// 0, with a log line, when it is above kMaxScriptArrayLength (utils/count_limits.h), so the value
// reads as empty.
duk_uarridx_t ScriptArrayLength(duk_context* ctx, duk_idx_t idx);

}  // namespace kelo
