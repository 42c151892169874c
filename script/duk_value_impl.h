// Template members of DukValue; included by duk_value.h.
#pragma once

#include "script/duk_value_decl.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/types.h"
#include "script/own_properties.h"

template <typename Body>
void DukValue::PropetyAccess::consume_with(Body&& body) const {
  m_consumed = true;
  duk_context* c = ctx();
  try {
    body(c);
  } catch (...) {
    duk_set_top(c, m_base);
    throw;
  }
  duk_set_top(c, m_base);
}

template <typename T>
std::vector<T> DukValue::PropetyAccess::asVector() const {
  std::vector<T> out;
  consume_with([&out](duk_context* c) {
    dukglue::detail::safe_run(c, 2, 0, [&out](duk_context* cc, duk_idx_t parent) -> duk_ret_t {
      duk_get_prop(cc, parent);
      ReadElements(cc, parent + 1, out);
      return 0;
    });
  });
  return out;
}

template <typename T>
std::shared_ptr<T> DukValue::PropetyAccess::as_shared_ptr() const {
  std::shared_ptr<T> out;
  consume_with([&out](duk_context* c) {
    dukglue::detail::safe_run(c, 2, 0, [&out](duk_context* cc, duk_idx_t parent) -> duk_ret_t {
      duk_get_prop(cc, parent);
      out = dukglue::detail::read_shared_object<T>(cc, parent + 1);
      return 0;
    });
  });
  return out;
}

template <typename T>
DukValue::PropetyAccess& DukValue::PropetyAccess::operator=(const NativeTypedArray<T>& array) {
  consume_with([&array](duk_context* c) {
    dukglue::detail::safe_run(c, 2, 0, [&array](duk_context* cc, duk_idx_t parent) -> duk_ret_t {
      dukglue::types::DukType<NativeTypedArray<T>>::push(cc, array);
      kelo::DefineOwnKeyed(cc, parent);
      return 0;
    });
  });
  return *this;
}

template <typename T>
std::vector<T> DukValue::asVector() const {
  std::vector<T> out;
  if (m_type != OBJECT) return out;
  duk_context* ctx = context();
  push(ctx);
  if (!duk_is_array(ctx, -1) || duk_get_length(ctx, -1) == 0) {
    duk_pop(ctx);
    return out;
  }
  dukglue::detail::safe_run(ctx, 1, 0, [&out](duk_context* cc, duk_idx_t array) -> duk_ret_t {
    ReadElements(cc, array, out);
    return 0;
  });
  return out;
}

template <typename T>
std::map<std::string, T> DukValue::asMap(uint64_t most) const {
  std::map<std::string, T> out;
  if (m_type != OBJECT) return out;
  duk_context* ctx = context();
  push(ctx);
  dukglue::detail::safe_run(ctx, 1, 0, [&out, most](duk_context* cc, duk_idx_t object) -> duk_ret_t {
    std::string key;
    kelo::ForEachOwnEntry(cc, object, most, "a map", [&](duk_idx_t k, duk_idx_t v) {
      kelo::ReadAsText(cc, k, key);
      kelo::ReadCopied(cc, kMapEntryBytes<T>);
      out[key] = dukglue::types::DukType<T>::read(cc, v);
    });
    return 0;
  });
  return out;
}

template <typename T>
void DukValue::ReadElements(duk_context* ctx, duk_idx_t array, std::vector<T>& out) {
  const duk_uarridx_t length = kelo::ScriptArrayLength(ctx, array);
  kelo::ReadCopied(ctx, uint64_t{length} * sizeof(T));
  out.reserve(length);
  kelo::ForEachElement(ctx, array, length,
                       [&](duk_uarridx_t) { out.push_back(dukglue::types::DukType<T>::read(ctx, -1)); });
}

template <typename RetT, typename... Ts>
DukValue DukValue::CallMethod(const char* name, Ts&&... args) const {
  if (!m_context) throw DukErrorException("DukValue is uninitialized");
  return dukglue_pcall_method<DukValue>(context(), *this, name, std::forward<Ts>(args)...);
}
