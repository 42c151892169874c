#include "modules/vkai_wrapper/vkai_script_values.h"

#include <cmath>
#include <limits>

#include "script/engine_builtins.h"
#include "script/own_properties.h"
#include "script/script_arrays.h"
#include "script/value_reader.h"

namespace kelo::ai {

int ArgInt(const DukValue& v) {
  if (v.type() == DukValue::BOOLEAN) return v.as_bool() ? 1 : 0;
  if (v.type() != DukValue::NUMBER) return 0;
  const double d = std::trunc(v.as_double());
  if (!(d == d)) return 0;
  if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int(d);
}

float ArgFloat(const DukValue& v) {
  if (v.type() == DukValue::BOOLEAN) return v.as_bool() ? 1.0f : 0.0f;
  return v.type() == DukValue::NUMBER ? float(v.as_double()) : 0.0f;
}

std::vector<float> ArgFloats(const DukValue& v) {
  std::vector<float> out;
  if (!v.is_object()) return out;
  duk_context* ctx = v.context();
  v.push();
  if (duk_is_array(ctx, -1)) {
    const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, -1);
    kelo::ReadCopied(ctx, uint64_t{n} * sizeof(float));
    out.reserve(n);
    kelo::ForEachElement(ctx, -1, n, [&](duk_uarridx_t) {
      out.push_back(duk_is_number(ctx, -1) ? float(duk_get_number(ctx, -1)) : 0.0f);
    });
  }
  duk_pop(ctx);
  return out;
}

bool ArgFloat32Array(const DukValue& v, const float** data, size_t* count) {
  *data = nullptr;
  *count = 0;
  if (!v.is_object()) return false;
  duk_context* ctx = v.context();
  v.push();
  bool ok = kelo::IsFloat32Array(ctx, -1);
  if (ok) {
    duk_size_t bytes = 0;
    void* p = kelo::BufferView(ctx, -1, &bytes);
    *data = static_cast<const float*>(p);
    *count = p ? bytes / sizeof(float) : 0;
    ok = p != nullptr || bytes == 0;
  }
  duk_pop(ctx);
  return ok;
}

DukValue NumberArray(duk_context* ctx, const float* values, size_t count) {
  PushNumberArray(ctx, values, count);
  return DukValue::take_from_stack(ctx, -1);
}

DukValue IntArray(duk_context* ctx, const int* values, size_t count) {
  PushNumberArray(ctx, values, count);
  return DukValue::take_from_stack(ctx, -1);
}

void Put(const DukValue& object, const char* key, double value) {
  duk_context* ctx = object.context();
  object.push();
  duk_push_number(ctx, value);
  PublishOwn(ctx, -2, key);
  duk_pop(ctx);
}

void Put(const DukValue& object, const char* key, const DukValue& value) {
  duk_context* ctx = object.context();
  object.push();
  value.push();
  PublishOwn(ctx, -2, key);
  duk_pop(ctx);
}

void PutIndexed(const DukValue& object, const float* values, size_t count) {
  duk_context* ctx = object.context();
  object.push();
  for (size_t i = 0; i < count; ++i) {
    duk_push_number(ctx, double(values[i]));
    DefineOwnIndex(ctx, -2, duk_uarridx_t(i));
  }
  duk_push_uint(ctx, duk_uint_t(count));
  PublishOwn(ctx, -2, "length");
  duk_pop(ctx);
}

}  // namespace kelo::ai
