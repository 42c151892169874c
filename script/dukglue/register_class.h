// Registration of native classes: methods, accessor properties, constructors, base classes and
// native singletons as globals.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "duktape.h"
#include "script/dukglue/detail_method.h"
#include "script/dukglue/detail_proto_manager.h"
#include "script/dukglue/types.h"

namespace dukglue::detail {

// What the library registers (functions, constants, class prototypes' members) is shared by every
// item, so no script may assign, delete or redefine it. Forced, so a later registration of the
// name (set-up after a teardown) replaces it.
inline constexpr duk_uint_t kLibraryValue = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE |
                                            DUK_DEFPROP_SET_ENUMERABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE |
                                            DUK_DEFPROP_FORCE;
// An accessor keeps its getter and setter and, being new, is not enumerable.
inline constexpr duk_uint_t kLibraryAccessor =
    DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_CLEAR_CONFIGURABLE | DUK_DEFPROP_FORCE;

// Pops the value on top into obj[name], a library value.
void define_library_value(duk_context* ctx, duk_idx_t obj, const char* name);

// With the key and its value (kLibraryValue) or getter and setter (kLibraryAccessor) on top of
// the stack: defines the member on the class prototype at proto and pops them. Every native
// singleton (dukglue_register_global) that inherits from proto gets the member as its own too, so
// a script can neither shadow it on the shared object nor drop it by changing its prototype.
void define_library_member(duk_context* ctx, duk_idx_t proto, duk_uint_t flags);

// Makes the native singleton at idx carry, as its own, its class record and the library members
// its class prototypes hold now, and keeps it for the members defined later.
void keep_singleton(duk_context* ctx, duk_idx_t idx);

// Pushes the realm's script object for the native singleton at address, made on first use with
// the class's prototype (each realm has its own, so what one item adds to it stays its own).
void push_singleton(duk_context* ctx, void* address, const TypeInfo& info);

}  // namespace dukglue::detail

template <bool isConst, typename Cls, typename R, typename... Ts>
void dukglue_register_method(duk_context* ctx,
                             typename dukglue::detail::MethodInfo<isConst, Cls, R, Ts...>::MethodType method,
                             const char* name) {
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_push_string(ctx, name);
  dukglue::detail::MethodInfo<isConst, Cls, R, Ts...>::push_function(ctx, method);
  dukglue::detail::define_library_member(ctx, -3, dukglue::detail::kLibraryValue);
  duk_pop(ctx);
}

// A native function as a method of Cls's prototype.
template <typename Cls>
void dukglue_register_c_method(duk_context* ctx, duk_c_function fn, duk_idx_t nargs, const char* name) {
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_push_string(ctx, name);
  duk_push_c_function(ctx, fn, nargs);
  dukglue::detail::define_library_member(ctx, -3, dukglue::detail::kLibraryValue);
  duk_pop(ctx);
}

// The class is the one the member pointer names: an inherited member lands on its base class.
template <typename Cls, typename R, typename... Ts>
void dukglue_register_method(duk_context* ctx, R (Cls::*method)(Ts...), const char* name) {
  dukglue_register_method<false, Cls, R, Ts...>(ctx, method, name);
}

template <typename Cls, typename R, typename... Ts>
void dukglue_register_method(duk_context* ctx, R (Cls::*method)(Ts...) const, const char* name) {
  dukglue_register_method<true, Cls, R, Ts...>(ctx, method, name);
}

namespace dukglue::detail {

template <bool isConst, typename Cls, typename R>
void push_getter(duk_context* ctx, typename MethodInfo<isConst, Cls, R>::MethodType getter) {
  if (getter) MethodInfo<isConst, Cls, R>::push_function(ctx, getter);
  else duk_push_c_function(ctx, dukglue_throw_error, 1);
}

template <typename Cls, typename T>
void push_setter(duk_context* ctx, typename MethodInfo<false, Cls, void, T>::MethodType setter) {
  if (setter) MethodInfo<false, Cls, void, T>::push_function(ctx, setter);
  else duk_push_c_function(ctx, dukglue_throw_error, 1);
}

// With the prototype, the name, the getter and the setter on the stack: one library accessor;
// pops all four.
void define_accessor(duk_context* ctx);

}  // namespace dukglue::detail

template <bool isConst, typename Cls, typename R, typename T>
void dukglue_register_property(duk_context* ctx,
                               typename dukglue::detail::MethodInfo<isConst, Cls, R>::MethodType getter,
                               typename dukglue::detail::MethodInfo<false, Cls, void, T>::MethodType setter,
                               const char* name) {
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_push_string(ctx, name);
  dukglue::detail::push_getter<isConst, Cls, R>(ctx, getter);
  dukglue::detail::push_setter<Cls, T>(ctx, setter);
  dukglue::detail::define_accessor(ctx);
}

template <typename Cls, typename R, typename T>
void dukglue_register_property(duk_context* ctx, R (Cls::*getter)() const, void (Cls::*setter)(T), const char* name) {
  dukglue_register_property<true, Cls, R, T>(ctx, getter, setter, name);
}

template <typename Cls, typename R, typename T>
void dukglue_register_property(duk_context* ctx, R (Cls::*getter)(), void (Cls::*setter)(T), const char* name) {
  dukglue_register_property<false, Cls, R, T>(ctx, getter, setter, name);
}

template <typename Cls, typename R>
void dukglue_register_property(duk_context* ctx, R (Cls::*getter)() const, std::nullptr_t, const char* name) {
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_push_string(ctx, name);
  dukglue::detail::push_getter<true, Cls, R>(ctx, getter);
  duk_push_c_function(ctx, dukglue::detail::dukglue_throw_error, 1);
  dukglue::detail::define_accessor(ctx);
}

template <typename Cls, typename R>
void dukglue_register_property(duk_context* ctx, R (Cls::*getter)(), std::nullptr_t, const char* name) {
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_push_string(ctx, name);
  dukglue::detail::push_getter<false, Cls, R>(ctx, getter);
  duk_push_c_function(ctx, dukglue::detail::dukglue_throw_error, 1);
  dukglue::detail::define_accessor(ctx);
}

template <typename Cls, typename T>
void dukglue_register_property(duk_context* ctx, std::nullptr_t, void (Cls::*setter)(T), const char* name) {
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_push_string(ctx, name);
  duk_push_c_function(ctx, dukglue::detail::dukglue_throw_error, 1);
  dukglue::detail::push_setter<Cls, T>(ctx, setter);
  dukglue::detail::define_accessor(ctx);
}

// Pops the value on top of the stack into the realm's global `name`, a binding no script can assign,
// delete or redefine. A later registration of the name replaces it, so
// set-up after a teardown registers its globals again.
inline void dukglue_define_global(duk_context* ctx, const char* name) {
  duk_push_global_object(ctx);
  duk_pull(ctx, -2);
  dukglue::detail::define_library_value(ctx, -2, name);
  duk_pop(ctx);
}

// Makes the global `name` a script constructor of Cls; instances are owned by the script. Their
// prototype, which carries the finalizer and leads to Cls's, is sealed: a script can neither
// cut that link nor shadow a method on it for the instances other items make.
template <typename Cls>
void dukglue_register_constructor(duk_context* ctx, const char* name) {
  dukglue::detail::constructor_call_text<Cls>() = std::string("new ") + name + "()";
  duk_push_c_function(ctx, dukglue::detail::call_native_constructor<true, Cls>, 0);
  duk_push_object(ctx);
  duk_push_c_function(ctx, dukglue::detail::managed_finalizer<Cls>, 1);
  duk_set_finalizer(ctx, -2);
  dukglue::detail::ProtoManager::push_prototype<Cls>(ctx);
  duk_set_prototype(ctx, -2);
  duk_seal(ctx, -1);
  dukglue::detail::define_library_value(ctx, -2, "prototype");
  dukglue_define_global(ctx, name);
}

// Objects whose prototype is Derived's find Base's methods through the chain. The native
// pointer of an object is used as either class, so Base must sit at offset 0 of Derived.
template <typename Base, typename Derived>
void dukglue_set_base_class(duk_context* ctx) {
  static_assert(std::is_base_of_v<Base, Derived>, "Derived must derive from Base");
  using dukglue::detail::TypeInfo;
  dukglue::detail::ProtoManager::push_prototype<Derived>(ctx);
  auto* derived = static_cast<TypeInfo*>(dukglue::detail::class_of(ctx, -1));
  duk_pop(ctx);
  dukglue::detail::ProtoManager::push_prototype<Base>(ctx);
  auto* base = static_cast<TypeInfo*>(dukglue::detail::class_of(ctx, -1));
  duk_pop(ctx);
  derived->set_base(base);
  dukglue::detail::ProtoManager::push_prototype<Derived>(ctx);
  dukglue::detail::ProtoManager::push_prototype<Base>(ctx);
  duk_set_prototype(ctx, -2);
  duk_pop(ctx);
}

// A native object that lives for the process, stored as a global of the realm: each realm has a
// script object of its own for it. It carries its class's members as its own, in whichever order
// the class and the object are registered.
template <typename T>
void dukglue_register_global(duk_context* ctx, T* obj, const char* name) {
  if (obj)
    dukglue::detail::push_singleton(ctx, static_cast<void*>(obj), dukglue::detail::TypeInfo(typeid(T)));
  else
    duk_push_null(ctx);
  dukglue_define_global(ctx, name);
}

// For a native-address object whose native side goes first: later calls on its script object
// raise "Invalid native object for 'this'" instead of reaching freed memory.
template <typename T>
void dukglue_invalidate_object(duk_context* ctx, T* obj) {
  dukglue::detail::RefManager::unregister_native_object(ctx, static_cast<void*>(obj));
}
