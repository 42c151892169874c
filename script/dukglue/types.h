// Conversions between script values and native types: a reader per native type that raises a
// script error when the value does not fit, and a pusher per native type.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "duktape.h"
#include "script/duk_value_decl.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_proto_manager.h"
#include "script/dukglue/detail_ref_manager.h"
#include "script/dukglue/native_typed_array.h"
#include "script/own_properties.h"
#include "script/realm_natives.h"
#include "script/script_arrays.h"
#include "script/value_reader.h"

namespace dukglue::detail {

// What a shared object's hidden "shared_ptr" points to: an owner of the native object and the
// static class it was pushed as, so a read back as another class is refused, not reinterpreted.
struct SharedHolder {
  const std::type_info* type;
  std::shared_ptr<void> owner;
};

// A holder for a push; the finalizer gives it back with its owner dropped, and the next push takes
// it again, so objects pushed every frame make no allocation once warm.
SharedHolder* AcquireSharedHolder(const std::type_info& type, std::shared_ptr<void> owner);
void ReleaseSharedHolder(SharedHolder* holder);

duk_ret_t shared_ptr_finalizer(duk_context* ctx);
duk_ret_t NativeTypedArray_finalizer(duk_context* ctx);

[[noreturn]] void raise_argument(duk_context* ctx, duk_idx_t index, const char* fmt);

// Numbers and booleans: the common acceptance rule of the scalar readers.
inline bool is_scalar(duk_context* ctx, duk_idx_t index) {
  return duk_is_number(ctx, index) || duk_is_boolean(ctx, index);
}

// The class prototype of an object: the run-time class for polymorphic classes.
template <typename T>
const std::type_info& class_identity(T* obj) {
  if constexpr (std::is_polymorphic_v<T>) {
    if (obj) return typeid(*obj);
  }
  return typeid(T);
}

template <typename Cls>
void make_script_object(duk_context* ctx, Cls* obj) {
  duk_push_object(ctx);
  duk_push_pointer(ctx, static_cast<void*>(obj));
  duk_put_prop_literal(ctx, -2, kObjPtr);
  ProtoManager::push_prototype(ctx, TypeInfo(class_identity(obj)));
  duk_set_prototype(ctx, -2);
}

template <typename T>
void push_shared_object(duk_context* ctx, const std::shared_ptr<T>& value) {
  make_script_object<T>(ctx, value.get());
  duk_push_c_function(ctx, shared_ptr_finalizer, 1);
  duk_set_finalizer(ctx, -2);
  SharedHolder* holder = AcquireSharedHolder(typeid(T), value);
  try {
    duk_push_pointer(ctx, holder);
    duk_put_prop_literal(ctx, -2, kSharedPtr);
  } catch (...) {
    ReleaseSharedHolder(holder);
    throw;
  }
}

// The shared owner carried by the object at index, when it was pushed as a T.
template <typename T>
std::shared_ptr<T> read_shared_object(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return {};
  duk_get_prop_literal(ctx, index, kSharedPtr);
  auto* holder = static_cast<SharedHolder*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (!holder || *holder->type != typeid(T)) return {};
  return std::static_pointer_cast<T>(holder->owner);
}

template <typename T>
void push_native_address(duk_context* ctx, T* obj) {
  if (!obj) {
    duk_push_null(ctx);
    return;
  }
  void* address = static_cast<void*>(obj);
  if (RefManager::find_and_push_native_object(ctx, address)) return;
  duk_push_object(ctx);
  duk_push_pointer(ctx, address);
  duk_put_prop_literal(ctx, -2, kObjPtr);
  ProtoManager::push_prototype(ctx, TypeInfo(typeid(T)));
  duk_set_prototype(ctx, -2);
  RefManager::register_native_object(ctx, address);
}

template <typename T>
void push_typed_array(duk_context* ctx, const NativeTypedArray<T>& array, duk_uint_t kind) {
  const duk_size_t bytes = static_cast<duk_size_t>(array.size() * sizeof(T));
  duk_push_external_buffer(ctx);
  duk_config_buffer(ctx, -1, array.data(), bytes);
  duk_push_buffer_object(ctx, -1, 0, bytes, kind);
  // The view keeps its plain buffer so the finalizer can disconnect every other view over it.
  duk_dup(ctx, -2);
  duk_put_prop_literal(ctx, -2, kRawBuf);
  duk_remove(ctx, -2);
  duk_push_c_function(ctx, NativeTypedArray_finalizer, 1);
  duk_set_finalizer(ctx, -2);
  auto owner = std::make_unique<std::shared_ptr<void>>(array.owner());
  duk_push_pointer(ctx, owner.get());
  duk_put_prop_literal(ctx, -2, kRawPtr);
  owner.release();
  // Refused past the item's limit; the array goes with its object then.
  if (array.made()) kelo::CountWithObject(ctx, -1, kelo::AllocatorFootprint(bytes), "a native typed array");
}

}  // namespace dukglue::detail

namespace dukglue::types {

#define KELO_DUK_SCALAR(Type, Message, ReadExpr, PushExpr)                                   \
  template <>                                                                               \
  struct DukType<Type> {                                                                    \
    static Type read(duk_context* ctx, duk_idx_t index) {                                   \
      if (!detail::is_scalar(ctx, index)) detail::raise_argument(ctx, index, Message);      \
      if (duk_is_boolean(ctx, index)) return static_cast<Type>(duk_get_boolean(ctx, index)); \
      return ReadExpr;                                                                      \
    }                                                                                       \
    static void push(duk_context* ctx, Type value) { PushExpr; }                            \
  };

KELO_DUK_SCALAR(int, "Argument %d: expected int32_t, got %s", static_cast<int>(duk_get_int(ctx, index)),
                duk_push_int(ctx, value))
KELO_DUK_SCALAR(unsigned int, "Argument %d: expected uint32_t, got %s",
                static_cast<unsigned int>(duk_get_uint(ctx, index)), duk_push_uint(ctx, value))
KELO_DUK_SCALAR(unsigned short, "Argument %d: expected uint16_t, got %s",
                static_cast<unsigned short>(duk_get_uint(ctx, index) & 0xFFFFu), duk_push_uint(ctx, value))
KELO_DUK_SCALAR(unsigned char, "Argument %d: expected uint8_t, got %s",
                static_cast<unsigned char>(duk_get_uint(ctx, index) & 0xFFu), duk_push_uint(ctx, value))
KELO_DUK_SCALAR(char, "Argument %d: expected char, got %s",
                static_cast<char>(static_cast<int8_t>(static_cast<uint8_t>(duk_get_int(ctx, index) & 0xFF))),
                duk_push_int(ctx, value))
KELO_DUK_SCALAR(long, "Argument %d: expected long int, got %s", static_cast<long>(duk_get_int(ctx, index)),
                duk_push_number(ctx, static_cast<double>(value)))
KELO_DUK_SCALAR(float, "Argument %d: expected float, got %s", static_cast<float>(duk_get_number(ctx, index)),
                duk_push_number(ctx, value))
KELO_DUK_SCALAR(double, "Argument %d: expected double, got %s", duk_get_number(ctx, index),
                duk_push_number(ctx, value))
#undef KELO_DUK_SCALAR

// Pushed only: native-to-script call arguments.
template <>
struct DukType<unsigned long long> {
  static void push(duk_context* ctx, unsigned long long value) { duk_push_number(ctx, static_cast<double>(value)); }
};

template <>
struct DukType<bool> {
  static bool read(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_boolean(ctx, index)) detail::raise_argument(ctx, index, "Argument %d: expected bool, got %s");
    return duk_get_boolean(ctx, index);
  }
  static void push(duk_context* ctx, bool value) { duk_push_boolean(ctx, value); }
};

template <>
struct DukType<const char*> {
  // Valid while the value stays on the call's stack.
  static const char* read(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_string(ctx, index)) detail::raise_argument(ctx, index, "Argument %d: expected string, got %s");
    return duk_get_string(ctx, index);
  }
  static void push(duk_context* ctx, const char* value) {
    if (value) duk_push_string(ctx, value);
    else duk_push_null(ctx);
  }
};

template <>
struct DukType<char*> {
  static void push(duk_context* ctx, const char* value) { DukType<const char*>::push(ctx, value); }
};

template <>
struct DukType<std::string> {
  // Up to the first zero byte, as a C string reads.
  static std::string read(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_string(ctx, index)) detail::raise_argument(ctx, index, "Argument %d: expected std::string, got %s");
    std::string text;
    kelo::ReadCText(ctx, index, text);
    return text;
  }
  static void push(duk_context* ctx, const std::string& value) { duk_push_string(ctx, value.c_str()); }
};

template <>
struct DukType<DukValue> {
  static DukValue read(duk_context* ctx, duk_idx_t index);
  static void push(duk_context* ctx, const DukValue& value);
};

template <typename T>
struct DukType<std::vector<T>> {
  static std::vector<T> read(duk_context* ctx, duk_idx_t index) {
    index = duk_normalize_index(ctx, index);
    if (!duk_is_array(ctx, index)) {
      duk_error_raw(ctx, detail::kErrType, __FILE__, __LINE__, "Argument %d: expected array, got %s",
                    static_cast<int>(index), detail::engine_type_name(duk_get_type(ctx, index)));
    }
    const duk_uarridx_t length = kelo::ScriptArrayLength(ctx, index);
    kelo::ReadCopied(ctx, uint64_t{length} * sizeof(T));
    std::vector<T> out;
    out.reserve(length);
    const duk_idx_t top = duk_get_top(ctx);
    kelo::ForEachElement(ctx, index, length, [&](duk_uarridx_t) { out.push_back(DukType<T>::read(ctx, top)); });
    return out;
  }
  static void push(duk_context* ctx, const std::vector<T>& values) {
    kelo::PushOwnArray(ctx, values.size(), [ctx, &values](size_t i) { DukType<T>::push(ctx, values[i]); });
  }
};

template <typename T>
struct DukType<std::shared_ptr<T>> {
  static void push(duk_context* ctx, const std::shared_ptr<T>& value) { detail::push_shared_object(ctx, value); }
};

template <typename T>
struct DukType<T*, std::enable_if_t<std::is_class_v<T>>> {
  static void push(duk_context* ctx, T* value) { detail::push_native_address(ctx, value); }
};

template <>
struct DukType<NativeTypedArray<float>> {
  static void push(duk_context* ctx, const NativeTypedArray<float>& array) {
    detail::push_typed_array(ctx, array, DUK_BUFOBJ_FLOAT32ARRAY);
  }
};

template <>
struct DukType<NativeTypedArray<unsigned short>> {
  static void push(duk_context* ctx, const NativeTypedArray<unsigned short>& array) {
    detail::push_typed_array(ctx, array, DUK_BUFOBJ_UINT16ARRAY);
  }
};

}  // namespace dukglue::types

// Reads into an existing value; for a DukValue its old reference is released first.
template <typename T>
void dukglue_read(duk_context* ctx, duk_idx_t index, T* out) {
  T value = dukglue::types::DukType<T>::read(ctx, index);
  *out = std::move(value);
}
