// Which native runs: its path from the global object of the realm in force ("gl.clear",
// "Vantelisk.RenderScreenQuad", "GLTexture.prototype.bind"), found by reading own enumerable data
// properties and prototypes alone, so no script code runs while it is looked for.
#pragma once

#include <string>

#include "duktape.h"

namespace kelo {

// The path of the function at idx from the global object of realm (a realm's thread); empty when
// none is found within a few levels.
std::string NativePath(duk_context* ctx, duk_idx_t idx, duk_context* realm);
// The path of the function the thread runs now, from the realm in force.
std::string RunningNativePath(duk_context* ctx);
// That path, or "a native function" when none is found: what an error names the native by.
std::string RunningNativeName(duk_context* ctx);

}  // namespace kelo
