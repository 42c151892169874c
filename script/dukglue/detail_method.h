// Dispatch of script calls to bound native member functions.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "duktape.h"
#include "script/realm_natives.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_proto_manager.h"
#include "script/dukglue/types.h"

namespace dukglue::detail {

template <typename... Ts>
using ArgsTuple = std::tuple<std::decay_t<Ts>...>;

// Braced initialisation reads the arguments left to right; the first that does not convert
// raises its reader's error and the later ones are not read.
template <typename... Ts, size_t... I>
ArgsTuple<Ts...> get_stack_values_helper(duk_context* ctx, std::index_sequence<I...>) {
  (void)ctx;
  return ArgsTuple<Ts...>{types::DukType<std::decay_t<Ts>>::read(ctx, static_cast<duk_idx_t>(I))...};
}

template <typename... Ts>
ArgsTuple<Ts...> get_stack_values(duk_context* ctx) {
  return get_stack_values_helper<Ts...>(ctx, std::index_sequence_for<Ts...>{});
}

template <typename Cls, typename Method, typename Tuple, size_t... I>
decltype(auto) apply_method_helper(Method method, Cls* obj, Tuple& args, std::index_sequence<I...>) {
  (void)args;
  return (obj->*method)(std::get<I>(args)...);
}

template <typename Cls, typename Method, typename... Ts>
decltype(auto) apply_method(Method method, Cls* obj, ArgsTuple<Ts...>& args) {
  return apply_method_helper(method, obj, args, std::index_sequence_for<Ts...>{});
}

// The native object behind `this`, when `this` stands for a Cls (or a class linked below it).
template <typename Cls>
Cls* native_this(duk_context* ctx) {
  duk_push_this(ctx);
  duk_get_prop_literal(ctx, -1, kObjPtr);
  void* obj = duk_get_pointer(ctx, -1);
  if (obj) {
    const TypeInfo* cls = class_of(ctx, -2);
    if (!cls || !cls->can_cast_to(TypeInfo(typeid(Cls)))) obj = nullptr;
  }
  if (!obj) raise_error(ctx, kErrThis, "Invalid native object for 'this'");
  duk_pop_2(ctx);
  return static_cast<Cls*>(obj);
}

// The holder is a plain value kept in a buffer of the function itself: nothing is freed when the
// function goes, so a function the engine finalizes again (after a finalizer brought it back)
// frees nothing twice.
template <typename Holder>
Holder current_method_holder(duk_context* ctx) {
  static_assert(std::is_trivially_copyable_v<Holder>);
  duk_push_current_function(ctx);
  duk_get_prop_literal(ctx, -1, kMethodHolder);
  duk_size_t size = 0;
  const void* data = duk_get_buffer(ctx, -1, &size);
  if (!data || size != sizeof(Holder)) raise_error(ctx, kErrArgument, "Method pointer missing?!");
  Holder holder;
  std::memcpy(&holder, data, sizeof(Holder));
  duk_pop_2(ctx);
  return holder;
}

// What one native made by `new N()` takes from the system allocator.
template <typename Cls>
constexpr uint64_t kScriptMadeNativeBytes = kelo::AllocatorFootprint(sizeof(Cls));

// A class whose instances hold memory beyond their own object (a grid, what a method loads) says
// how much: `uint64_t HeldBytes() const`.
template <typename Cls, typename = void>
struct holds_memory : std::false_type {};
template <typename Cls>
struct holds_memory<Cls, std::void_t<decltype(std::declval<const Cls&>().HeldBytes())>> : std::true_type {};

// What a native made by `new N()` holds now.
template <typename Cls>
uint64_t script_made_native_bytes(const Cls& obj) {
  if constexpr (holds_memory<Cls>::value) return kScriptMadeNativeBytes<Cls> + obj.HeldBytes();
  return kScriptMadeNativeBytes<Cls>;
}

// After a method of a native made by `new N()` returned, what it holds is counted with its
// object, past the item's limit if need be, so its next growth is refused there. Nothing for an
// object that only inherits the native (its own count is its maker's).
template <typename Cls>
void recount_this(duk_context* ctx, const Cls& obj) {
  if constexpr (holds_memory<Cls>::value) {
    duk_push_this(ctx);
    if (duk_is_object(ctx, -1) && get_own_pointer(ctx, -1, kObjPtr) == static_cast<const void*>(&obj))
      kelo::RecountWithObject(ctx, -1, script_made_native_bytes(obj));
    duk_pop(ctx);
  }
}

template <bool isConst, typename Cls, typename R, typename... Ts>
struct MethodInfo {
  using MethodType = std::conditional_t<isConst, R (Cls::*)(Ts...) const, R (Cls::*)(Ts...)>;

  struct MethodHolder {
    MethodType method;
  };

  struct MethodRuntime {
    static duk_ret_t call_native_method(duk_context* ctx) {
      return guarded_native(ctx, [ctx]() -> duk_ret_t {
        Cls* obj = native_this<Cls>(ctx);
        const MethodHolder holder = current_method_holder<MethodHolder>(ctx);
        ArgsTuple<Ts...> args = get_stack_values<Ts...>(ctx);
        const duk_ret_t pushed = actually_call(ctx, holder.method, obj, args);
        recount_this(ctx, *obj);
        return pushed;
      });
    }

    static duk_ret_t actually_call(duk_context* ctx, MethodType method, Cls* obj, ArgsTuple<Ts...>& args) {
      if constexpr (std::is_void_v<R>) {
        apply_method<Cls, MethodType, Ts...>(method, obj, args);
        return 0;
      } else {
        types::DukType<std::decay_t<R>>::push(ctx, apply_method<Cls, MethodType, Ts...>(method, obj, args));
        return 1;
      }
    }
  };

  // Pushes a script function bound to method; the function keeps its holder.
  static void push_function(duk_context* ctx, MethodType method) {
    duk_push_c_function(ctx, MethodRuntime::call_native_method, static_cast<duk_idx_t>(sizeof...(Ts)));
    const MethodHolder holder{method};
    std::memcpy(duk_push_fixed_buffer(ctx, sizeof(MethodHolder)), &holder, sizeof(MethodHolder));
    duk_put_prop_literal(ctx, -2, kMethodHolder);
  }
};

// Stands in for a missing getter or setter.
duk_ret_t dukglue_throw_error(duk_context* ctx);

// The text a refused `new N()` starts with: "new N()", N as registered.
template <typename Cls>
std::string& constructor_call_text() {
  static auto& text = *new std::string("new " + std::string(typeid(Cls).name()) + "()");
  return text;
}

// Managed instances: made by `new N()` and counted with their script object, with what they hold
// once made, against the realm of the script that makes them (refused past its memory limit with
// a script error that says so, nothing kept), deleted when the engine collects them.
template <bool managed, typename Cls>
duk_ret_t call_native_constructor(duk_context* ctx) {
  static_assert(managed, "only script-owned instances are constructed");
  return guarded_native(ctx, [ctx]() -> duk_ret_t {
    if (!duk_is_constructor_call(ctx)) raise_error(ctx, kErrArgument, "Constructor must be called with new T().");
    duk_push_this(ctx);
    kelo::CountWithObject(ctx, -1, kScriptMadeNativeBytes<Cls>, constructor_call_text<Cls>().c_str());
    auto obj = std::make_unique<Cls>();
    if constexpr (holds_memory<Cls>::value)
      kelo::ResizeWithObject(ctx, -1, script_made_native_bytes(*obj), constructor_call_text<Cls>().c_str());
    // The instance's finalizer is its own, not only its prototype's: a script that cuts or changes
    // its prototype still leaves the native object to be deleted with it.
    duk_push_current_function(ctx);
    duk_get_prop_literal(ctx, -1, "prototype");
    duk_get_finalizer(ctx, -1);
    duk_set_finalizer(ctx, -4);
    duk_pop_2(ctx);
    duk_push_pointer(ctx, obj.get());
    duk_put_prop_literal(ctx, -2, kObjPtr);
    obj.release();
    duk_pop(ctx);
    return 0;
  });
}

template <typename Cls>
duk_ret_t managed_finalizer(duk_context* ctx) {
  auto* obj = static_cast<Cls*>(get_own_pointer(ctx, 0, kObjPtr));
  if (!obj) return 0;
  delete obj;
  duk_push_undefined(ctx);
  duk_put_prop_literal(ctx, 0, kObjPtr);
  return 0;
}

}  // namespace dukglue::detail
