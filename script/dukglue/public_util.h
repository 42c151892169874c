// Calling script methods and evaluating script text from native code. Every call is protected:
// a script error comes back as DukErrorException and the stack is back at its height.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "duktape.h"
#include "script/duk_value_decl.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/types.h"
#include "script/script_budget.h"
#include "script/script_realm.h"

template <typename... Ts>
void dukglue_call_method(duk_context* ctx, const DukValue& target, const char* method, const Ts&... args) {
  dukglue::types::DukType<DukValue>::push(ctx, target);
  duk_get_prop_string(ctx, -1, method);
  if (duk_is_undefined(ctx, -1)) dukglue::detail::raise_error(ctx, DUK_ERR_REFERENCE_ERROR, "Method does not exist");
  if (!duk_is_callable(ctx, -1)) dukglue::detail::raise_error(ctx, DUK_ERR_TYPE_ERROR, "Property is not callable");
  duk_swap_top(ctx, -2);
  (dukglue::types::DukType<std::decay_t<Ts>>::push(ctx, args), ...);
  kelo::CallMethodInItsRealm(ctx, static_cast<duk_idx_t>(sizeof...(Ts)));
}

namespace dukglue::detail {

// Arguments are held by reference (the package lives only for the call, and copying a script
// object value takes a reference count from the heap); arrays and functions decay to a held value.
template <typename T>
using held_arg_t = std::conditional_t<std::is_same_v<std::remove_cvref_t<T>, std::decay_t<T>>,
                                      const std::decay_t<T>&, std::decay_t<T>>;

template <typename... Ts>
struct MethodCallPackage {
  const DukValue& target;
  const char* method;
  std::tuple<held_arg_t<Ts>...> args;
  DukValue* result;
};

template <typename Tuple, size_t... I>
void call_method_safe_helper(duk_context* ctx, const DukValue& target, const char* method, const Tuple& args,
                             std::index_sequence<I...>) {
  dukglue_call_method(ctx, target, method, std::get<I>(args)...);
}

template <typename... Ts>
duk_ret_t call_method_safe(duk_context* ctx, void* udata) {
  return guarded(ctx, [&] {
    auto* package = static_cast<MethodCallPackage<Ts...>*>(udata);
    call_method_safe_helper(ctx, package->target, package->method, package->args, std::index_sequence_for<Ts...>{});
    dukglue_read<DukValue>(ctx, -1, package->result);
    return duk_ret_t{1};
  });
}

struct EvalPackage {
  const char* text;
  DukValue* result;
};

duk_ret_t eval_safe(duk_context* ctx, void* udata);

}  // namespace dukglue::detail

template <typename RetT = DukValue, typename TargetT = DukValue, typename... Ts>
DukValue dukglue_pcall_method(duk_context* ctx, const TargetT& target, const char* method, Ts&&... args) {
  static_assert(std::is_same_v<RetT, DukValue> && std::is_same_v<TargetT, DukValue>);
  DukValue result;
  dukglue::detail::MethodCallPackage<Ts...> package{target, method, {args...}, &result};
  duk_int_t rc = kelo::BudgetedSafeCall(ctx, dukglue::detail::call_method_safe<Ts...>, &package, 0, 1);
  if (rc != DUK_EXEC_SUCCESS) throw DukErrorException(ctx, rc, true);
  duk_pop(ctx);
  return result;
}

template <typename RetT>
RetT dukglue_peval(duk_context* ctx, const char* text);

template <>
DukValue dukglue_peval<DukValue>(duk_context* ctx, const char* text);

template <>
void dukglue_peval<void>(duk_context* ctx, const char* text);
