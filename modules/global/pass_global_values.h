// Values of the global object "Vantelisk" that the script-started passes read, with the engine's
// integer coercion (truncation toward zero, NaN 0) clamped to the result's range.
#pragma once

#include <cstdint>

namespace kelo::pass_globals {

// 0 when "Vantelisk" is no object, or the property is missing, undefined or null, or its read
// raises a script error.
int32_t Int(const char* name);
uint32_t Uint(const char* name);
// "m_is_bgra" reads as 1 or 4.
bool FrameIsBgra();

}  // namespace kelo::pass_globals
