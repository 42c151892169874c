// What a refusal calls a native: the path the library installed it under ("gl.clear",
// "Vantelisk.RenderScreenQuad", "GLTexture.prototype.bind"), kept in its realm's record when the
// realm is made; else the native's own name, read as data ("eval"); else a fixed text. Naming a
// native looks it up in one table and reads one of its own properties: no realm's graph is walked,
// so a refusal costs the same whatever any realm holds, and no script code runs.
#pragma once

#include <string>

#include "duktape.h"

namespace kelo {

// Once the library installed its globals into the realm whose thread ctx is: each native they reach
// within a few levels keeps its path.
void KeepNativePaths(duk_context* ctx);
// Pushes the name of the native at idx, at most 96 bytes of it.
void PushNativeName(duk_context* ctx, duk_idx_t idx);
// The path of the function the thread runs now; empty when the library installed none there.
std::string RunningNativePath(duk_context* ctx);
// That path, or what PushNativeName gives: what an error names the native by.
std::string RunningNativeName(duk_context* ctx);

}  // namespace kelo
