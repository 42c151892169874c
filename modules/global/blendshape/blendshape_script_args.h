// Argument and property readings of the blendshape and avatar script functions. Bad kinds
// read as the stated default; nothing here raises a script error.
#pragma once

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "duktape.h"
#include "script/dukglue/types.h"
#include "script/own_properties.h"
#include "script/value_reader.h"

namespace kelo::script_args {

// Booleans 0 or 1, numbers truncated toward zero (out of range: INT_MIN), else `def`.
inline int Int(duk_context* ctx, duk_idx_t i, int def = 0) {
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1 : 0;
  if (!duk_is_number(ctx, i)) return def;
  const double v = std::trunc(duk_get_number(ctx, i));
  if (!(v >= double(INT_MIN) && v <= double(INT_MAX))) return INT_MIN;
  return int(v);
}

// Up to its first zero byte.
inline std::string String(duk_context* ctx, duk_idx_t i, const std::string& def = std::string()) {
  if (!duk_is_string(ctx, i)) return def;
  std::string text;
  ReadCText(ctx, i, text);
  return text;
}

inline bool Missing(duk_context* ctx, duk_idx_t i) { return duk_is_undefined(ctx, i) || duk_is_null(ctx, i); }

// obj[key] on the stack top, or false (nothing pushed) when obj is not an object.
inline bool PushProp(duk_context* ctx, duk_idx_t obj, const char* key) {
  if (!duk_is_object(ctx, obj)) return false;
  duk_get_prop_string(ctx, obj, key);
  return true;
}

// Integer property: `def` when missing, undefined or null; else the engine's integer coercion.
inline int PropInt(duk_context* ctx, duk_idx_t obj, const char* key, int def = 0) {
  obj = duk_normalize_index(ctx, obj);
  if (!PushProp(ctx, obj, key)) return def;
  const int v = Missing(ctx, -1) ? def : int(duk_to_int(ctx, -1));
  duk_pop(ctx);
  return v;
}

inline double PropNumber(duk_context* ctx, duk_idx_t obj, const char* key, double def = 0.0) {
  obj = duk_normalize_index(ctx, obj);
  if (!PushProp(ctx, obj, key)) return def;
  const double v = Missing(ctx, -1) ? def : duk_to_number(ctx, -1);
  duk_pop(ctx);
  return v;
}

inline std::string PropString(duk_context* ctx, duk_idx_t obj, const char* key, const std::string& def = {}) {
  obj = duk_normalize_index(ctx, obj);
  if (!PushProp(ctx, obj, key)) return def;
  std::string v = def;
  if (!Missing(ctx, -1)) ReadAsText(ctx, -1, v);
  duk_pop(ctx);
  return v;
}

// Text the library stored on a script's object (a shader digest), read from the object's own
// property alone; empty when there is none.
inline std::string OwnPropString(duk_context* ctx, duk_idx_t obj, const char* key) {
  obj = duk_normalize_index(ctx, obj);
  if (!duk_is_object(ctx, obj)) return {};
  GetOwn(ctx, obj, key);
  std::string v;
  if (!Missing(ctx, -1)) ReadAsText(ctx, -1, v);
  duk_pop(ctx);
  return v;
}

// Element k of the array-like at `obj` as a number: 0 when missing, undefined or null.
inline double IndexNumber(duk_context* ctx, duk_idx_t obj, duk_uarridx_t k) {
  PushElement(ctx, obj, k);
  const double v = Missing(ctx, -1) ? 0.0 : duk_to_number(ctx, -1);
  duk_pop(ctx);
  return v;
}

// The shared native object of kind T behind obj[key]; empty for anything else, so a handle
// of another kind is never read as a T.
template <class T>
std::shared_ptr<T> PropShared(duk_context* ctx, duk_idx_t obj, const char* key) {
  obj = duk_normalize_index(ctx, obj);
  if (!PushProp(ctx, obj, key)) return {};
  auto out = dukglue::detail::read_shared_object<T>(ctx, -1);
  duk_pop(ctx);
  return out;
}

// The shared native object the library cached on a script's object under key (a technique),
// read from the object's own property alone.
template <class T>
std::shared_ptr<T> OwnPropShared(duk_context* ctx, duk_idx_t obj, const char* key) {
  obj = duk_normalize_index(ctx, obj);
  if (!duk_is_object(ctx, obj)) return {};
  GetOwn(ctx, obj, key);
  auto out = dukglue::detail::read_shared_object<T>(ctx, -1);
  duk_pop(ctx);
  return out;
}

// obj[key] = the shared native object, as obj's own property.
template <class T>
void PutShared(duk_context* ctx, duk_idx_t obj, const char* key, const std::shared_ptr<T>& value) {
  obj = duk_normalize_index(ctx, obj);
  dukglue::detail::push_shared_object(ctx, value);
  DefineOwn(ctx, obj, key);
}

}  // namespace kelo::script_args
