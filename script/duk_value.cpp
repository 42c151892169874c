#include "script/duk_value.h"

#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_ref_array.h"
#include "script/engine_access.h"
#include "script/own_properties.h"
#include "script/script_realm.h"
#include "script/value_reader.h"

namespace {
constexpr const char kValueRefs[] = "dukglue_dukvalue_refs";
}  // namespace

const char* DukValue::type_name(int type) {
  static const char* const kNames[] = {"undefined", "null",   "boolean", "number",   "string",
                                       "object",    "buffer", "pointer", "lightfunc"};
  if (type < 1 || type > 9) return "?";
  return kNames[type - 1];
}

DukValue::DukValue() = default;

DukValue::DukValue(const DukValue& other) { copy_fields(other); }

DukValue::DukValue(DukValue&& other) noexcept { move_fields(other); }

DukValue& DukValue::operator=(const DukValue& other) {
  if (this == &other) return *this;
  release_ref_count();
  copy_fields(other);
  return *this;
}

DukValue& DukValue::operator=(DukValue&& other) noexcept {
  if (this == &other) return *this;
  release_ref_count();
  move_fields(other);
  return *this;
}

DukValue::~DukValue() { release_ref_count(); }

void DukValue::copy_fields(const DukValue& other) {
  m_context = other.m_context;
  m_type = other.m_type;
  m_pod = other.m_pod;
  if (m_type == STRING) m_string = other.m_string;
  else m_string.clear();
  if (m_type == OBJECT) {
    // The count is made on the first copy only, so a lone holder costs no allocation.
    if (!other.m_ref_count) other.m_ref_count = new int(1);
    m_ref_count = other.m_ref_count;
    ++*m_ref_count;
  } else {
    m_ref_count = nullptr;
  }
}

void DukValue::move_fields(DukValue& other) noexcept {
  m_context = other.m_context;
  m_type = other.m_type;
  m_pod = other.m_pod;
  m_ref_count = other.m_ref_count;
  if (m_type == STRING) m_string = std::move(other.m_string);
  else m_string.clear();
  other.m_type = UNDEFINED;
  other.m_pod = {};
  other.m_ref_count = nullptr;
  other.m_string.clear();
}

duk_context* DukValue::context() const { return m_context ? kelo::ActiveContext(m_context) : nullptr; }

void DukValue::release_ref_count() {
  if (m_type != OBJECT) return;
  if (!m_ref_count) {
    free_ref(context(), m_pod.ref_array_idx);
  } else if (*m_ref_count >= 2) {
    --*m_ref_count;
  } else {
    free_ref(context(), m_pod.ref_array_idx);
    delete m_ref_count;
  }
  m_ref_count = nullptr;
  m_type = UNDEFINED;
  m_pod = {};
}

void DukValue::push_ref_array(duk_context* ctx) { dukglue::detail::push_ref_array(ctx, kValueRefs); }

uint32_t DukValue::stash_ref(duk_context* ctx, duk_idx_t index) {
  return dukglue::detail::put_in_ref_array(ctx, kValueRefs, index);
}

void DukValue::free_ref(duk_context* ctx, uint32_t slot) { dukglue::detail::free_ref_slot(ctx, kValueRefs, slot); }

DukValue DukValue::copy_from_stack(duk_context* ctx, duk_idx_t index) {
  DukValue value;
  value.m_context = kelo::engine::HeapMain(ctx);
  value.m_type = static_cast<uint8_t>(duk_get_type(ctx, index));
  switch (value.m_type) {
    case UNDEFINED:
      break;
    case NULLREF:
      value.m_pod.pointer = nullptr;
      break;
    case BOOLEAN:
      value.m_pod.boolean = duk_require_boolean(ctx, index) ? 1 : 0;
      break;
    case NUMBER:
      value.m_pod.number = duk_require_number(ctx, index);
      break;
    case STRING:
      kelo::ReadText(ctx, index, value.m_string);
      break;
    case OBJECT:
      value.m_pod.ref_array_idx = stash_ref(ctx, index);
      break;
    case POINTER:
      value.m_pod.pointer = duk_require_pointer(ctx, index);
      break;
    default: {
      int type = value.m_type;
      value.m_type = UNDEFINED;
      throw DukException() << "Cannot turn type into DukValue (" << type_name(type) << ")";
    }
  }
  return value;
}

DukValue DukValue::take_from_stack(duk_context* ctx, duk_idx_t index) {
  index = duk_normalize_index(ctx, index);
  try {
    DukValue value = copy_from_stack(ctx, index);
    duk_remove(ctx, index);
    return value;
  } catch (...) {
    if (index >= 0) duk_remove(ctx, index);
    throw;
  }
}

void DukValue::push() const {
  if (!m_context) throw DukException("DukValue is uninitialized");
  push(kelo::ActiveContext(m_context));
}

void DukValue::push(duk_context* ctx) const {
  if (!m_context) throw DukException("DukValue is uninitialized");
  switch (m_type) {
    case UNDEFINED:
      duk_push_undefined(ctx);
      break;
    case NULLREF:
      duk_push_null(ctx);
      break;
    case BOOLEAN:
      duk_push_boolean(ctx, m_pod.boolean);
      break;
    case NUMBER:
      duk_push_number(ctx, m_pod.number);
      break;
    case STRING:
      duk_push_lstring(ctx, m_string.data(), m_string.size());
      break;
    case OBJECT:
      push_ref_array(ctx);
      duk_get_prop_index(ctx, -1, m_pod.ref_array_idx);
      duk_remove(ctx, -2);
      break;
    case POINTER:
      duk_push_pointer(ctx, m_pod.pointer);
      break;
    default:
      throw DukException() << "DukValue.push() not implemented for type (" << type_name(m_type) << ")";
  }
}

// --- PropetyAccess ---------------------------------------------------------------------------

DukValue::PropetyAccess::PropetyAccess(const DukValue& parent, const std::string& key)
    : m_parent(parent), m_ctx(parent.context()), m_key(key) {
  if (!m_ctx) throw DukException("DukValue is uninitialized");
  m_base = duk_get_top(m_ctx);
  parent.push(m_ctx);
  duk_push_lstring(m_ctx, key.data(), key.size());
}

DukValue::PropetyAccess::~PropetyAccess() {
  if (!m_consumed) consume();
}

void DukValue::PropetyAccess::consume() const {
  m_consumed = true;
  duk_set_top(ctx(), m_base);
}

void DukValue::PropetyAccess::push_property() const {
  dukglue::detail::safe_run(ctx(), 2, 1, [](duk_context* c, duk_idx_t parent) {
    duk_get_prop(c, parent);
    return 1;
  });
}

DukValue DukValue::PropetyAccess::as_object() const {
  DukValue value;
  consume_with([this, &value](duk_context* c) {
    push_property();
    value = copy_from_stack(c, -1);
  });
  return value;
}

namespace {
enum class Coerce { kString, kNumber, kInt };

// With the parent and key as input: the converted property, or undefined for a parent that is
// not an object, a missing key, or a null or undefined property.
void push_coerced(duk_context* ctx, Coerce kind) {
  dukglue::detail::safe_run(ctx, 2, 1, [kind](duk_context* c, duk_idx_t parent) -> duk_ret_t {
    if (!duk_is_object(c, parent)) return 0;
    duk_dup(c, parent + 1);
    if (!duk_has_prop(c, parent)) return 0;
    duk_get_prop(c, parent);
    if (duk_is_null_or_undefined(c, -1)) return 0;
    switch (kind) {
      case Coerce::kString:
        duk_to_string(c, -1);
        break;
      case Coerce::kNumber:
        duk_to_number(c, -1);
        break;
      case Coerce::kInt:
        duk_push_int(c, duk_to_int(c, -1));
        break;
    }
    return 1;
  });
}
}  // namespace

std::string DukValue::PropetyAccess::as_string(std::string def) const {
  consume_with([&def](duk_context* c) {
    push_coerced(c, Coerce::kString);
    if (duk_is_string(c, -1)) kelo::ReadCText(c, -1, def);
  });
  return def;
}

float DukValue::PropetyAccess::as_float(float def) const {
  consume_with([&def](duk_context* c) {
    push_coerced(c, Coerce::kNumber);
    if (duk_is_number(c, -1)) def = static_cast<float>(duk_get_number(c, -1));
  });
  return def;
}

int DukValue::PropetyAccess::as_int(int def) const {
  consume_with([&def](duk_context* c) {
    push_coerced(c, Coerce::kInt);
    if (duk_is_number(c, -1)) def = duk_get_int(c, -1);
  });
  return def;
}

DukValue::PropetyAccess& DukValue::PropetyAccess::operator=(const std::string& value) {
  consume_with([&value](duk_context* c) {
    // The stored value ends at its first zero byte.
    dukglue::detail::safe_run(c, 2, 0, [&value](duk_context* cc, duk_idx_t parent) {
      duk_push_string(cc, value.c_str());
      kelo::DefineOwnKeyed(cc, parent);
      return 0;
    });
  });
  return *this;
}

DukValue::PropetyAccess& DukValue::PropetyAccess::operator[](const std::string& key) {
  duk_context* c = ctx();
  try {
    push_property();
  } catch (...) {
    m_consumed = true;
    duk_set_top(c, m_base);
    throw;
  }
  m_key = key;
  duk_push_lstring(c, key.data(), key.size());
  return *this;
}
