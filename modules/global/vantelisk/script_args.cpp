/*
 * Turns Duktape stack slots into C++ values by checking the type first and never coercing scalars,
 * so the number 12 read as a string gives an empty string. The scalar readers share one path:
 * missing slot, boolean, number, then fallback. Lists pass an array check and then go to dukglue's
 * element reader.
 */
#include "modules/global/vantelisk/script_args.h"

#include <cmath>
#include <limits>

#include "script/dukglue/types.h"
#include "script/own_properties.h"
#include "script/script_arrays.h"
#include "script/value_reader.h"

namespace kelo::script_args {

namespace {

// Negative indices count as missing, so Duktape's from-the-top form, such as -1, does not work
// with these readers.
bool Present(duk_context* ctx, duk_idx_t i) { return i >= 0 && i < duk_get_top(ctx); }

}  // namespace

bool Given(duk_context* ctx, duk_idx_t i) { return Present(ctx, i); }

float Number(duk_context* ctx, duk_idx_t i, float def) {
  if (!Present(ctx, i)) return def;
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1.f : 0.f;
  if (duk_is_number(ctx, i)) return static_cast<float>(duk_get_number(ctx, i));
  return def;
}

int32_t Integer(duk_context* ctx, duk_idx_t i, int32_t def) {
  if (!Present(ctx, i)) return def;
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1 : 0;
  if (!duk_is_number(ctx, i)) return def;
  const double v = std::trunc(duk_get_number(ctx, i));
  // Written as a negated range test so that NaN, which fails both comparisons, is caught before
  // the cast. 3.9 gives 3, -3.9 gives -3 and 3e9 gives -2147483648.
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t SaturatedInteger(duk_context* ctx, duk_idx_t i) {
  if (!Present(ctx, i)) return 0;
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1 : 0;
  // Here 3e9 gives 2147483647, where Integer gives the minimum.
  return duk_is_number(ctx, i) ? Saturated<int32_t>(duk_get_number(ctx, i)) : 0;
}

int64_t Integer64(duk_context* ctx, duk_idx_t i, int64_t def) {
  if (!Present(ctx, i)) return def;
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1 : 0;
  if (!duk_is_number(ctx, i)) return def;
  const double v = std::trunc(duk_get_number(ctx, i));
  // The upper bound is exclusive because 2^63 is exactly representable as a double but does not
  // fit int64_t.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

std::string String(duk_context* ctx, duk_idx_t i) {
  std::string text;
  if (Present(ctx, i) && duk_is_string(ctx, i)) ReadText(ctx, i, text);
  return text;
}

namespace {

template <typename T>
std::vector<T> ArrayOf(duk_context* ctx, duk_idx_t i) {
  // The check comes first so that a missing or non-array argument never reaches the element
  // reader, which can raise.
  if (!Present(ctx, i) || !duk_is_array(ctx, i)) return {};
  return dukglue::types::DukType<std::vector<T>>::read(ctx, i);
}

}  // namespace

std::vector<float> Floats(duk_context* ctx, duk_idx_t i) { return ArrayOf<float>(ctx, i); }
std::vector<unsigned short> Halves(duk_context* ctx, duk_idx_t i) { return ArrayOf<unsigned short>(ctx, i); }

void PushFloats(duk_context* ctx, const std::vector<float>& values) {
  PushNumberArray(ctx, values.data(), values.size());
}

}  // namespace kelo::script_args
