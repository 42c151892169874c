#include "script/dukglue/public_util.h"

#include <optional>

#include "script/engine_access.h"
#include "script/script_budget.h"
#include "script/script_realm.h"

namespace dukglue::detail {

duk_ret_t eval_safe(duk_context* ctx, void* udata) {
  return guarded(ctx, [&] {
    auto* package = static_cast<EvalPackage*>(udata);
    duk_eval_string(ctx, package->text);
    dukglue_read<DukValue>(ctx, -1, package->result);
    return duk_ret_t{1};
  });
}

// Text evaluated on a thread that runs nothing is evaluated in the thread's own realm (the heap's
// first thread's is the library's), whatever item the library works for.
class OwnRealmScope {
 public:
  explicit OwnRealmScope(duk_context* ctx) {
    if (!kelo::engine::RunsFunction(ctx)) own_.emplace(ctx, nullptr);
  }

 private:
  std::optional<kelo::RealmInForceScope> own_;
};

}  // namespace dukglue::detail

template <>
DukValue dukglue_peval<DukValue>(duk_context* ctx, const char* text) {
  const duk_idx_t top = duk_get_top(ctx);
  DukValue result;
  const dukglue::detail::OwnRealmScope own(ctx);
  dukglue::detail::EvalPackage package{text, &result};
  duk_int_t rc = kelo::BudgetedSafeCall(ctx, dukglue::detail::eval_safe, &package, 0, 1);
  if (rc != DUK_EXEC_SUCCESS) throw DukErrorException(ctx, rc, true);
  duk_set_top(ctx, top);
  return result;
}

template <>
void dukglue_peval<void>(duk_context* ctx, const char* text) {
  const duk_idx_t top = duk_get_top(ctx);
  const dukglue::detail::OwnRealmScope own(ctx);
  const duk_int_t rc = kelo::BudgetedSafeCall(
      ctx,
      [](duk_context* c, void* udata) -> duk_ret_t {
        duk_eval_string(c, static_cast<const char*>(udata));
        return 1;
      },
      const_cast<char*>(text), 0, 1);
  if (rc != DUK_EXEC_SUCCESS) throw DukErrorException(ctx, rc, true);
  duk_set_top(ctx, top);
}
