/*
 * Reads and writes named properties of script objects for native code, turning script errors into
 * C++ exceptions. Property access follows one path: the object is pushed on its own context's
 * stack, a protected call takes it as its single argument, and a callback does the work and hands
 * a plain result back through a captured variable or the stack. Failures end in three ways: a
 * presence test answers false, ordinary reads and all writes swallow the error only when the
 * budget is spent, and the data read lets every error through. Values that are not objects, or
 * have no context, are turned away before anything is pushed.
 */
#include "script/item_script.h"

#include <climits>
#include <cmath>

#include "script/dukglue/detail_errors.h"
#include "script/engine_access.h"
#include "script/own_properties.h"
#include "script/pinned_names.h"
#include "script/script_budget.h"
#include "script/value_reader.h"

namespace kelo {

namespace {

// Whether an object has the property: also an inherited one, or its own alone.
enum class Reach { kInherited, kOwn };

// The inherited test walks the prototype chain, while HasOwn takes the prototype off the object
// for the length of the test.
bool Has(duk_context* c, duk_idx_t object, const char* name, Reach reach) {
  return reach == Reach::kOwn ? HasOwn(c, object, name) : duk_has_prop_string(c, object, name) != 0;
}

bool HasProperty(const DukValue& value, const char* name, Reach reach) {
  if (!value.is_object() || !value.context()) return false;
  duk_context* ctx = value.context();
  bool found = false;
  value.push();
  // A proxy's has-trap may throw: ask under a protected call.
  try {
    dukglue::detail::safe_run(ctx, 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
      PinPropertyName(c, name);
      found = Has(c, object, name, reach);
      return 0;
    });
  } catch (const DukErrorException&) {
    // Any script error counts as absence here, not only a stop by the budget, so a caller cannot
    // tell a throwing trap from a missing property.
    return false;
  }
  return found;
}

// Runs a protected read or write. One stopped or refused because the budget of the realm it ran
// for is spent ends as though the property were missing: that item's part of the call is over,
// and the library goes on with the others. Any other script error propagates.
template <typename Run>
void UnlessBudgetSpent(Run&& run) {
  try {
    run();
  } catch (const DukErrorException&) {
    // The test looks at the state of the budget, not at the error: whatever was thrown is dropped
    // once the budget is spent.
    if (!ScriptBudgetSpent()) throw;
  }
}

// value[name] with the name read in place (no string made of it), under a protected call; a
// script error propagates. Null, undefined and a missing property leave the default.
template <typename Read>
void ReadProperty(const DukValue& value, const char* name, Reach reach, Read&& read) {
  // The callers have checked that value is an object with a context; nothing here checks it again.
  duk_context* ctx = value.context();
  value.push();
  UnlessBudgetSpent([&] {
    dukglue::detail::safe_run(ctx, 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
      PinPropertyName(c, name);
      // The get below follows the prototype chain whatever the reach, so this test is what keeps
      // an inherited value out. With kOwn, an object lacking its own "UUID" gives 0 even if
      // Object.prototype has one holding 7.
      if (!Has(c, object, name, reach)) return 0;
      duk_get_prop_string(c, object, name);
      if (!duk_is_null_or_undefined(c, -1)) read(c);
      return 0;
    });
  });
}

int GetInt(const DukValue& value, const char* name, Reach reach) {
  if (!value.is_object() || !value.context()) return 0;
  int result = 0;
  // The conversion may run an object's valueOf, so it belongs inside the protected call. If it is
  // stopped there, result has not been assigned and stays 0.
  ReadProperty(value, name, reach, [&result](duk_context* c) { result = duk_to_int(c, -1); });
  return result;
}

}  // namespace

bool ScriptHasProperty(const DukValue& value, const char* name) { return HasProperty(value, name, Reach::kInherited); }

bool ScriptHasOwnProperty(const DukValue& value, const char* name) { return HasProperty(value, name, Reach::kOwn); }

int ScriptGetInt(const DukValue& value, const char* name) { return GetInt(value, name, Reach::kInherited); }

int ScriptGetOwnInt(const DukValue& value, const char* name) { return GetInt(value, name, Reach::kOwn); }

std::string ScriptGetString(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return std::string();
  std::string result;
  ReadProperty(value, name, Reach::kInherited, [&result](duk_context* c) { ReadAsText(c, -1, result); });
  return result;
}

DukValue ScriptGetValue(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return DukValue();
  duk_context* ctx = value.context();
  value.push();
  DukValue result;
  UnlessBudgetSpent([&] {
    dukglue::detail::safe_run(ctx, 1, 1, [name](duk_context* c, duk_idx_t object) -> duk_ret_t {
      PinPropertyName(c, name);
      duk_get_prop_string(c, object, name);
      return 1;
    });
    // Taken inside the guarded block because a failed call leaves no result to take; result then
    // stays the default undefined value.
    result = DukValue::take_from_stack(ctx, -1);
  });
  return result;
}

DukValue ScriptDataValue(const DukValue& value, const char* name) {
  if (!value.is_object() || !value.context()) return DukValue();
  duk_context* ctx = value.context();
  value.push();
  dukglue::detail::safe_run(ctx, 1, 1, [name](duk_context* c, duk_idx_t object) -> duk_ret_t {
    PinPropertyName(c, name);
    duk_push_string(c, name);
    // PushOwnData pushes nothing when it finds no data property, so undefined fills the place and
    // the one returned value is never the key beneath it.
    if (engine::PushOwnData(c, object, -1) <= 0) duk_push_undefined(c);
    return 1;
  });
  return DukValue::take_from_stack(ctx, -1);
}

int ScriptDataInt(const DukValue& value, const char* name) {
  const DukValue read = ScriptDataValue(value, name);
  if (read.type() == DukValue::OBJECT || !read.context()) return 0;  // an object's conversion would run its code
  read.push();
  const int number = duk_to_int(read.context(), -1);
  // The conversion replaced the value in its stack slot, so one pop restores the stack.
  duk_pop(read.context());
  return number;
}

namespace {

// kPut respects a frozen object or read-only property and fails with a script error; kPublish
// forces the definition through.
enum class Store { kPut, kPublish };

// value[name] = what push leaves on the stack, under a protected call.
template <typename Push>
void StoreProperty(const DukValue& value, const char* name, Store how, Push&& push) {
  if (!value.is_object() || !value.context()) return;
  value.push();
  UnlessBudgetSpent([&] {
    dukglue::detail::safe_run(value.context(), 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
      PinPropertyName(c, name);
      // push must leave exactly one value: both stores take the top of the stack as the value and
      // pop it. Running it in the protected call also covers an error raised while the value is
      // being made.
      push(c);
      if (how == Store::kPut)
        DefineOwn(c, object, name);
      else
        PublishOwn(c, object, name);
      return 0;
    });
  });
}

// The returned callable keeps a reference, so property must outlive it. A property without a
// context is stored as undefined, which creates the key rather than removing it.
auto PushValue(const DukValue& property) {
  return [&property](duk_context* c) {
    if (property.context())
      property.push();
    else
      duk_push_undefined(c);
  };
}

}  // namespace

void ScriptSetBool(const DukValue& value, const char* name, bool flag) {
  StoreProperty(value, name, Store::kPut, [flag](duk_context* c) { duk_push_boolean(c, flag); });
}

void ScriptSetInt(const DukValue& value, const char* name, int number) {
  StoreProperty(value, name, Store::kPut, [number](duk_context* c) { duk_push_int(c, number); });
}

void ScriptSetNumber(const DukValue& value, const char* name, double number) {
  StoreProperty(value, name, Store::kPut, [number](duk_context* c) { duk_push_number(c, number); });
}

void ScriptSetString(const DukValue& value, const char* name, const std::string& text) {
  StoreProperty(value, name, Store::kPut, [&text](duk_context* c) { duk_push_lstring(c, text.data(), text.size()); });
}

void ScriptSetValue(const DukValue& value, const char* name, const DukValue& property) {
  StoreProperty(value, name, Store::kPut, PushValue(property));
}

void ScriptPublishNumber(const DukValue& value, const char* name, double number) {
  StoreProperty(value, name, Store::kPublish, [number](duk_context* c) { duk_push_number(c, number); });
}

void ScriptPublishBool(const DukValue& value, const char* name, bool flag) {
  StoreProperty(value, name, Store::kPublish, [flag](duk_context* c) { duk_push_boolean(c, flag); });
}

void ScriptPublishString(const DukValue& value, const char* name, const std::string& text) {
  StoreProperty(value, name, Store::kPublish,
                [&text](duk_context* c) { duk_push_lstring(c, text.data(), text.size()); });
}

void ScriptPublishValue(const DukValue& value, const char* name, const DukValue& property) {
  StoreProperty(value, name, Store::kPublish, PushValue(property));
}

int ScriptResultToInt(const DukValue& result) {
  switch (result.type()) {
    case DukValue::BOOLEAN:
      return result.as_bool() ? 1 : 0;
    case DukValue::NUMBER: {
      const double v = std::trunc(result.as_double());
      // The range is checked before the cast, since casting a double that does not fit an int is
      // undefined behaviour. Truncation comes first, so 2147483647.9 becomes 2147483647 and
      // passes, while 2147483648 and infinity give INT_MIN.
      if (std::isnan(v) || v < static_cast<double>(INT_MIN) || v > static_cast<double>(INT_MAX)) return INT_MIN;
      return static_cast<int>(v);
    }
    // Strings and objects are not converted, so "5" gives 0 and no valueOf runs.
    default:
      return 0;
  }
}

}  // namespace kelo
