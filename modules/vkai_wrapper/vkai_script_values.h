// Script values the AI wrapper hands to item scripts, and the argument conversions of its
// script functions: a boolean counts 0 or 1, a number is truncated toward zero, anything else 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/duk_value.h"

namespace kelo::ai {

int ArgInt(const DukValue& v);
float ArgFloat(const DukValue& v);
// Numbers of an array (non-numbers count 0); empty when the value is not an array.
std::vector<float> ArgFloats(const DukValue& v);
// The floats of a Float32Array; false for any other value.
bool ArgFloat32Array(const DukValue& v, const float** data, size_t* count);

DukValue NumberArray(duk_context* ctx, const float* values, size_t count);
DukValue IntArray(duk_context* ctx, const int* values, size_t count);
void Put(const DukValue& object, const char* key, double value);
void Put(const DukValue& object, const char* key, const DukValue& value);
void PutIndexed(const DukValue& object, const float* values, size_t count);  // "0" ... and "length"

}  // namespace kelo::ai
