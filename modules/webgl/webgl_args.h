// Argument kinds of the gl object that read a script value in place, without pinning it: the
// data of a buffer or typed array, a GL name, a vertex-attribute offset, a whole string and an
// optional count. Each is valid for the duration of the native call only.
#pragma once

#include <cstdint>

#include "duktape.h"
#include "script/dukglue/types.h"

namespace kelo::webgl {

// A buffer-like value: its first byte and byte length, or none (null address, length 0).
struct ScriptData {
  void* data = nullptr;
  duk_size_t bytes = 0;
  bool is_object = false;  // uniform arrays read objects only, never plain buffer values
  duk_context* ctx = nullptr;
  duk_idx_t index = 0;
};

// Boolean 0 or 1; a number truncated to 64 bits whose low 32 bits are the name; anything else 0.
struct GLNameArg {
  uint32_t name = 0;
};

// Boolean 0 or 1; a number truncated to a signed 32-bit integer; anything else 0.
struct AttribOffset {
  int32_t offset = 0;
};

// A string with its full byte length, NUL characters included.
struct ScriptText {
  const char* text = nullptr;
  duk_size_t length = 0;
};

// A trailing count a script may leave out: undefined (or missing) is absent.
struct OptionalCount {
  bool present = false;
  double value = 0.0;
};

// Bytes per element of the typed array behind data (1 for a plain buffer or an ArrayBuffer).
duk_size_t ElementSize(const ScriptData& data);

}  // namespace kelo::webgl

namespace dukglue::types {

template <>
struct DukType<kelo::webgl::ScriptData> {
  static kelo::webgl::ScriptData read(duk_context* ctx, duk_idx_t index) {
    kelo::webgl::ScriptData out;
    out.ctx = ctx;
    out.index = index;
    if (duk_is_null_or_undefined(ctx, index)) return out;
    out.is_object = duk_is_object(ctx, index) != 0;
    out.data = duk_get_buffer_data(ctx, index, &out.bytes);
    if (!out.data) out.bytes = 0;
    return out;
  }
};

template <>
struct DukType<kelo::webgl::GLNameArg> {
  static kelo::webgl::GLNameArg read(duk_context* ctx, duk_idx_t index) {
    if (duk_is_boolean(ctx, index)) return {duk_get_boolean(ctx, index) ? 1u : 0u};
    if (!duk_is_number(ctx, index)) return {0u};
    const double v = duk_get_number(ctx, index);
    // Out-of-range and NaN values have no 64-bit truncation; they name nothing.
    if (!(v > -9.2e18 && v < 9.2e18)) return {0u};
    return {static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)))};
  }
};

template <>
struct DukType<kelo::webgl::AttribOffset> {
  static kelo::webgl::AttribOffset read(duk_context* ctx, duk_idx_t index) {
    if (duk_is_boolean(ctx, index)) return {duk_get_boolean(ctx, index) ? 1 : 0};
    if (!duk_is_number(ctx, index)) return {0};
    return {static_cast<int32_t>(duk_get_int(ctx, index))};
  }
};

template <>
struct DukType<kelo::webgl::ScriptText> {
  static kelo::webgl::ScriptText read(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_string(ctx, index)) detail::raise_argument(ctx, index, "Argument %d: expected std::string, got %s");
    kelo::webgl::ScriptText out;
    out.text = duk_get_lstring(ctx, index, &out.length);
    return out;
  }
};

template <>
struct DukType<kelo::webgl::OptionalCount> {
  static kelo::webgl::OptionalCount read(duk_context* ctx, duk_idx_t index) {
    if (duk_is_undefined(ctx, index)) return {};  // a missing argument reads as undefined too
    if (!detail::is_scalar(ctx, index)) detail::raise_argument(ctx, index, "Argument %d: expected double, got %s");
    return {true, duk_is_boolean(ctx, index) ? (duk_get_boolean(ctx, index) ? 1.0 : 0.0) : duk_get_number(ctx, index)};
  }
};

}  // namespace dukglue::types
