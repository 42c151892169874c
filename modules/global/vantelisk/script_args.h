// The lenient argument rules of the global objects' functions: a value of the wrong kind, or a
// missing one, takes the function's default and raises nothing. Arguments are read in place on
// the call's stack, and results are pushed as new script values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "duktape.h"
#include "utils/saturate.h"

namespace kelo::script_args {

// Boolean 1 or 0; a number narrowed to a 32-bit float; anything else the default.
float Number(duk_context* ctx, duk_idx_t i, float def);
// Boolean 1 or 0; a number truncated toward zero to 32 bits (NaN and numbers outside the range
// give -2147483648); anything else the default.
int32_t Integer(duk_context* ctx, duk_idx_t i, int32_t def);
using kelo::Saturated;
// The strict rule of the effect modules' functions: boolean 1 or 0; a number saturated to 32 bits
// (NaN 0); anything else, or a missing argument, 0.
int32_t SaturatedInteger(duk_context* ctx, duk_idx_t i);
// Boolean 1 or 0; a number truncated toward zero to 64 bits; anything else the default.
int64_t Integer64(duk_context* ctx, duk_idx_t i, int64_t def);
// A string's bytes (all of them); anything else the empty string.
std::string String(duk_context* ctx, duk_idx_t i);
// An ordinary array's elements read as floats (a non-number element raises the float reader's
// error); anything else, a typed array included, gives an empty list.
std::vector<float> Floats(duk_context* ctx, duk_idx_t i);
// The same with the unsigned 16-bit element reader.
std::vector<unsigned short> Halves(duk_context* ctx, duk_idx_t i);
// True when argument i was passed (also as undefined).
bool Given(duk_context* ctx, duk_idx_t i);

// A new array whose element k is values[k] as a number.
void PushFloats(duk_context* ctx, const std::vector<float>& values);

}  // namespace kelo::script_args
