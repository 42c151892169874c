// The length of a script array, checked before native code walks it, sizes a container by it or
// makes one.
#pragma once

#include <cstddef>

#include "duktape.h"
#include "utils/count_limits.h"

namespace kelo {

// The length of the array or array-like object at idx (its "length", read as the engine reads it);
// 0, with a log line, when it is above kMaxScriptArrayLength (utils/count_limits.h), so the value
// reads as empty.
duk_uarridx_t ScriptArrayLength(duk_context* ctx, duk_idx_t idx);

void LogScriptArrayTooLong(size_t count);

// Whether native code may make a script array of count elements: false, with a log line, above
// kMaxScriptArrayLength. Each element is made by a native step no budget stops.
inline bool ScriptArrayFits(size_t count) {
  if (count <= kMaxScriptArrayLength) return true;
  LogScriptArrayTooLong(count);
  return false;
}

}  // namespace kelo
