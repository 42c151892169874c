#include "script/item_script.h"

#include <climits>
#include <cmath>

#include "script/dukglue/detail_errors.h"

namespace kelo {

bool ScriptHasProperty(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return false;
  duk_context* ctx = value.context();
  bool found = false;
  value.push();
  // A proxy's has-trap may throw: ask under a protected call.
  try {
    dukglue::detail::safe_run(ctx, 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
      found = duk_has_prop_string(c, object, name) != 0;
      return 0;
    });
  } catch (const DukErrorException&) {
    return false;
  }
  return found;
}

void ScriptSetBool(const DukValue& value, const char* name, bool flag) {
  if (!value.is_object() || !value.context()) return;
  value.push();
  dukglue::detail::safe_run(value.context(), 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
    duk_push_boolean(c, flag);
    duk_put_prop_string(c, object, name);
    return 0;
  });
}

int ScriptGetInt(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return 0;
  return value[name].as_int(0);
}

std::string ScriptGetString(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return std::string();
  return value[name].as_string();
}

DukValue ScriptGetValue(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return DukValue();
  return value[name].as_object();
}

namespace {

template <typename Push>
void SetProperty(const DukValue& value, const char* name, Push&& push) {
  if (!value.is_object() || !value.context()) return;
  value.push();
  dukglue::detail::safe_run(value.context(), 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
    push(c);
    duk_put_prop_string(c, object, name);
    return 0;
  });
}

}  // namespace

void ScriptSetInt(const DukValue& value, const char* name, int number) {
  SetProperty(value, name, [number](duk_context* c) { duk_push_int(c, number); });
}

void ScriptSetNumber(const DukValue& value, const char* name, double number) {
  SetProperty(value, name, [number](duk_context* c) { duk_push_number(c, number); });
}

void ScriptSetString(const DukValue& value, const char* name, const std::string& text) {
  SetProperty(value, name, [&text](duk_context* c) { duk_push_lstring(c, text.data(), text.size()); });
}

void ScriptSetValue(const DukValue& value, const char* name, const DukValue& property) {
  SetProperty(value, name, [&property](duk_context* c) {
    if (property.context())
      property.push();
    else
      duk_push_undefined(c);
  });
}

void ScriptPublishTop(duk_context* ctx, duk_idx_t object, const char* name) {
  object = duk_require_normalize_index(ctx, object);
  duk_push_string(ctx, name);
  duk_swap_top(ctx, -2);
  duk_def_prop(ctx, object,
               DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                   DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_FORCE);
}

namespace {

template <typename Push>
void PublishProperty(const DukValue& value, const char* name, Push&& push) {
  if (!value.is_object() || !value.context()) return;
  value.push();
  dukglue::detail::safe_run(value.context(), 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
    push(c);
    ScriptPublishTop(c, object, name);
    return 0;
  });
}

}  // namespace

void ScriptPublishNumber(const DukValue& value, const char* name, double number) {
  PublishProperty(value, name, [number](duk_context* c) { duk_push_number(c, number); });
}

void ScriptPublishBool(const DukValue& value, const char* name, bool flag) {
  PublishProperty(value, name, [flag](duk_context* c) { duk_push_boolean(c, flag); });
}

void ScriptPublishValue(const DukValue& value, const char* name, const DukValue& property) {
  PublishProperty(value, name, [&property](duk_context* c) {
    if (property.context())
      property.push();
    else
      duk_push_undefined(c);
  });
}

int ScriptResultToInt(const DukValue& result) {
  switch (result.type()) {
    case DukValue::BOOLEAN:
      return result.as_bool() ? 1 : 0;
    case DukValue::NUMBER: {
      const double v = std::trunc(result.as_double());
      if (std::isnan(v) || v < static_cast<double>(INT_MIN) || v > static_cast<double>(INT_MAX)) return INT_MIN;
      return static_cast<int>(v);
    }
    default:
      return 0;
  }
}

}  // namespace kelo
