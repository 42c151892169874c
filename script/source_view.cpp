#include "script/source_view.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "script/duk_value.h"
#include "script/dukglue/detail_errors.h"
#include "script/engine_access.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/count_limits.h"

namespace kelo {
namespace {

// A view is a proxy whose target holds what it shows. Hidden keys pass a proxy by to its target,
// so reading kShows of any value finds what a view shows, and no script can read or write it.
constexpr const char kShows[] = DUK_HIDDEN_SYMBOL("view_shows");
// The prefix of the keys under which a view's target keeps the views of what its properties hold.
constexpr const char kChildPrefix[] = DUK_HIDDEN_SYMBOL("view_of:");
// The traps every view shares, in the heap's stash; the views a target was handed, on its realm's
// global object by source handle.
constexpr const char kHandler[] = DUK_HIDDEN_SYMBOL("source_view_traps");
constexpr const char kViews[] = DUK_HIDDEN_SYMBOL("source_views");
// Keys an own-keys trap goes through between two looks at the clock: it is native work that no
// budget stops inside.
constexpr duk_uarridx_t kKeysPerBudgetLook = 1024;

// What the view at idx shows, pushed; nothing and false for a value that is not a view.
bool PushShown(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_object(ctx, idx)) return false;
  duk_get_prop_literal(ctx, idx, kShows);
  if (!duk_is_undefined(ctx, -1)) return true;
  duk_pop(ctx);
  return false;
}

// A view's target, which no call reaches: the proxy's apply and construct traps take them.
duk_ret_t NotCalled(duk_context*) { return 0; }

void PushHandler(duk_context* ctx);

}  // namespace

bool UnwrapSourceView(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  if (!PushShown(ctx, idx)) return false;
  duk_replace(ctx, idx);
  return true;
}

namespace {

// A new view of the value at idx, made in the realm in force.
void PushNewView(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  duk_require_stack(ctx, 4);
  if (duk_is_function(ctx, idx)) {
    duk_push_c_function(ctx, NotCalled, 0);  // callable, so the view is
    duk_push_undefined(ctx);
    duk_set_prototype(ctx, -2);  // nothing of any realm reached through it
  } else if (duk_is_array(ctx, idx)) {
    duk_push_bare_array(ctx);
  } else {
    duk_push_bare_object(ctx);
  }
  duk_dup(ctx, idx);
  duk_put_prop_literal(ctx, -2, kShows);
  PushHandler(ctx);
  duk_push_proxy(ctx, 0);
}

// Replaces the value on top with what a target sees of it. A value read from a property of a view
// (target: the view's target, key: the key) gives the view made for that property before, while
// it shows the same value.
void ShowTop(duk_context* ctx, duk_idx_t target = DUK_INVALID_INDEX, duk_idx_t key = DUK_INVALID_INDEX) {
  if (duk_is_lightfunc(ctx, -1) || !(duk_is_object(ctx, -1) || duk_is_buffer(ctx, -1))) return;
  duk_require_stack(ctx, 6);
  if (PushShown(ctx, -1)) {
    duk_pop(ctx);
    return;  // a view already
  }
  if (engine::OfRealm(ctx, -1, engine::RealmInForce(ctx))) return;  // the target's own
  const duk_idx_t value = duk_get_top_index(ctx);
  const bool cached =
      target != DUK_INVALID_INDEX && (duk_is_number(ctx, key) || (duk_is_string(ctx, key) && !duk_is_symbol(ctx, key)));
  if (!cached) {
    PushNewView(ctx, value);
    duk_replace(ctx, value);
    return;
  }
  {
    // A hidden key is a symbol, which no concatenation takes: its bytes are put together here.
    duk_dup(ctx, key);
    duk_size_t length = 0;
    const char* text = duk_to_lstring(ctx, -1, &length);
    std::string child(kChildPrefix);
    child.append(text, length);
    duk_pop(ctx);
    duk_push_lstring(ctx, child.data(), child.size());  // [value child_key]
  }
  duk_dup_top(ctx);
  duk_get_prop(ctx, target);  // [value child_key cached]
  if (PushShown(ctx, -1)) {
    const bool same = duk_strict_equals(ctx, -1, value);
    duk_pop(ctx);
    if (same) {
      duk_replace(ctx, value);
      duk_pop(ctx);
      return;
    }
  }
  duk_pop(ctx);
  PushNewView(ctx, value);  // [value child_key view]
  duk_dup(ctx, -2);
  duk_dup(ctx, -2);
  duk_put_prop(ctx, target);
  duk_replace(ctx, value);
  duk_pop(ctx);
}

// Pushes what the view whose target is at idx shows; an error for anything else (a trap called
// by hand).
void RequireShown(duk_context* ctx, duk_idx_t target) {
  if (!PushShown(ctx, target)) {
    duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "not a view of a bound source");
    duk_throw(ctx);
  }
}


// Runs op on the top nargs values, which it replaces with one result. What it throws reaches the
// target through a view as well.
void Forward(duk_context* ctx, duk_safe_call_function op, void* udata, duk_idx_t nargs) {
  if (BudgetedSafeCall(ctx, op, udata, nargs, 1) != DUK_EXEC_SUCCESS) {
    ShowTop(ctx);
    duk_throw(ctx);
  }
}

// Every so many steps of a trap's own loop, a stop once the budget is spent.
void LookAtTheClock(duk_context* ctx, duk_uarridx_t steps) {
  if (steps % kKeysPerBudgetLook == 0 && ScriptBudgetSpent())
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "%s", kBudgetStopMessage);
}

[[noreturn]] void RefuseWrite(duk_context* ctx, const char* what, duk_idx_t key) {
  const char* name = duk_is_string(ctx, key) && !duk_is_symbol(ctx, key) ? duk_get_string(ctx, key)
                     : duk_is_number(ctx, key)                           ? duk_to_string(ctx, key)
                                                                         : "a property";
  duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0,
                            "a bound source's object is read-only to its targets: cannot %s %s", what, name);
  duk_throw(ctx);
  std::abort();  // not reached: the engine unwinds
}

// [object key] -> [object[key]]
duk_ret_t GetOp(duk_context* ctx, void*) {
  duk_get_prop(ctx, -2);
  return 1;
}

// [object key] -> [key in object]
duk_ret_t HasOp(duk_context* ctx, void*) {
  duk_push_boolean(ctx, duk_has_prop(ctx, -2));
  return 1;
}

// [object] -> [[own string keys (an array), the enumerable among them (a bare object of true)]]
duk_ret_t OwnKeysOp(duk_context* ctx, void*) {
  const duk_idx_t object = duk_get_top_index(ctx);
  const duk_idx_t pair = duk_push_array(ctx);
  const duk_idx_t keys = duk_push_array(ctx);
  const duk_idx_t enumerable = duk_push_bare_object(ctx);
  duk_enum(ctx, object, DUK_ENUM_OWN_PROPERTIES_ONLY);
  for (duk_uarridx_t i = 1; duk_next(ctx, -1, 0); ++i) {
    LookAtTheClock(ctx, i);
    duk_push_true(ctx);
    duk_put_prop(ctx, enumerable);
  }
  duk_pop(ctx);
  duk_enum(ctx, object, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
  for (duk_uarridx_t i = 0; duk_next(ctx, -1, 0); ++i) {
    LookAtTheClock(ctx, i + 1);
    duk_put_prop_index(ctx, keys, i);
  }
  duk_pop(ctx);
  duk_put_prop_index(ctx, pair, 1);
  duk_put_prop_index(ctx, pair, 0);
  return 1;
}

// [function this arg...] -> [result]; udata: the argument count.
duk_ret_t CallOp(duk_context* ctx, void* udata) {
  duk_call_method(ctx, *static_cast<duk_idx_t*>(udata));
  return 1;
}

// [constructor arg...] -> [result]
duk_ret_t NewOp(duk_context* ctx, void* udata) {
  duk_new(ctx, *static_cast<duk_idx_t*>(udata));
  return 1;
}

// get(target, key, receiver)
duk_ret_t TrapGet(duk_context* ctx) {
  RequireShown(ctx, 0);
  duk_dup(ctx, 1);
  Forward(ctx, GetOp, nullptr, 2);
  ShowTop(ctx, 0, 1);
  return 1;
}

// has(target, key)
duk_ret_t TrapHas(duk_context* ctx) {
  RequireShown(ctx, 0);
  duk_dup(ctx, 1);
  Forward(ctx, HasOp, nullptr, 2);
  return 1;
}

// set(target, key, value, receiver)
duk_ret_t TrapSet(duk_context* ctx) { RefuseWrite(ctx, "set", 1); }

// deleteProperty(target, key)
duk_ret_t TrapDelete(duk_context* ctx) { RefuseWrite(ctx, "delete", 1); }

// ownKeys(target): the shown object's own string keys. The engine takes each key's enumerability
// from the proxy's target, so the target gets a placeholder of each with the shown one's.
duk_ret_t TrapOwnKeys(duk_context* ctx) {
  RequireShown(ctx, 0);
  Forward(ctx, OwnKeysOp, nullptr, 1);
  duk_get_prop_index(ctx, -1, 0);
  duk_get_prop_index(ctx, -2, 1);  // [target pair keys enumerable]
  const bool array_target = duk_is_array(ctx, 0);
  const duk_size_t count = duk_get_length(ctx, -2);
  for (duk_uarridx_t i = 0; i < count; ++i) {
    LookAtTheClock(ctx, i + 1);
    duk_get_prop_index(ctx, -2, i);
    if (array_target && duk_is_string(ctx, -1) && std::string_view(duk_get_string(ctx, -1)) == "length") {
      duk_pop(ctx);
      continue;
    }
    duk_dup_top(ctx);
    const bool shown_enumerable = duk_get_prop(ctx, -3) != 0;
    duk_pop(ctx);
    duk_push_undefined(ctx);
    duk_def_prop(ctx, 0,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE |
                     (shown_enumerable ? DUK_DEFPROP_SET_ENUMERABLE : DUK_DEFPROP_CLEAR_ENUMERABLE));
  }
  duk_pop(ctx);
  return 1;
}

// Pushes the arguments of a call through a view from the array at args: what views show for a
// script function of another realm, the views themselves for anything else. Returns their count.
duk_idx_t PushArguments(duk_context* ctx, duk_idx_t args, bool unwrap) {
  const duk_size_t count = duk_get_length(ctx, args);
  // A trap called by hand may be handed any array-like.
  if (count > kMaxScriptArrayLength) duk_error(ctx, DUK_ERR_RANGE_ERROR, "too many arguments");
  duk_require_stack(ctx, static_cast<duk_idx_t>(count) + 4);
  for (duk_uarridx_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, args, i);
    if (unwrap) UnwrapSourceView(ctx, -1);
  }
  return static_cast<duk_idx_t>(count);
}

// Whether what the function on top is handed should be the shown objects: it is another realm's
// script code, which runs on what the source has as the source would.
bool GetsShownObjects(duk_context* ctx) {
  duk_context* realm = engine::FunctionRealm(ctx, -1);
  return realm && realm != engine::RealmInForce(ctx);
}

// apply(target, this, args)
duk_ret_t TrapApply(duk_context* ctx) {
  RequireShown(ctx, 0);
  const bool unwrap = GetsShownObjects(ctx);
  duk_dup(ctx, 1);
  if (unwrap) UnwrapSourceView(ctx, -1);
  duk_idx_t count = PushArguments(ctx, 2, unwrap);
  Forward(ctx, CallOp, &count, count + 2);
  ShowTop(ctx);
  return 1;
}

// construct(target, args, new_target)
duk_ret_t TrapConstruct(duk_context* ctx) {
  RequireShown(ctx, 0);
  duk_idx_t count = PushArguments(ctx, 1, GetsShownObjects(ctx));
  Forward(ctx, NewOp, &count, count + 1);
  ShowTop(ctx);
  return 1;
}

struct Trap {
  const char* name;
  duk_c_function fn;
  duk_idx_t nargs;
};

constexpr Trap kTraps[] = {
    {"get", TrapGet, 3},
    {"has", TrapHas, 2},
    {"set", TrapSet, 4},
    {"deleteProperty", TrapDelete, 2},
    {"ownKeys", TrapOwnKeys, 1},
    {"apply", TrapApply, 3},
    {"construct", TrapConstruct, 3},
};

// The traps, made once in the heap, in the library's realm. Each has no prototype, so what a
// script may get hold of them (on its own call stack) reaches nothing of any realm.
void PushHandler(duk_context* ctx) {
  duk_require_stack(ctx, 4);
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, kHandler)) {
    duk_pop(ctx);
    RealmInForceScope library(ctx, RealmOfLibrary(ctx));
    duk_push_bare_object(ctx);
    for (const Trap& trap : kTraps) {
      duk_push_c_function(ctx, trap.fn, trap.nargs);
      duk_push_undefined(ctx);
      duk_set_prototype(ctx, -2);
      duk_put_prop_string(ctx, -2, trap.name);
    }
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, kHandler);
  }
  duk_remove(ctx, -2);
}

// Pushes the target realm's record of its views, made on the first ask when make is true;
// undefined without one.
void PushViews(duk_context* ctx, duk_context* target_realm, bool make) {
  duk_require_stack(ctx, 4);
  duk_push_heapptr(ctx, engine::RealmGlobal(target_realm));
  duk_get_prop_literal(ctx, -1, kViews);
  if (make && duk_is_undefined(ctx, -1)) {
    duk_pop(ctx);
    duk_push_bare_object(ctx);
    duk_push_literal(ctx, kViews);
    duk_dup(ctx, -2);
    // Also on a global the item froze: the record is the library's.
    duk_def_prop(ctx, -4,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_FORCE);
  }
  duk_remove(ctx, -2);
}

// Whether views of its sources are kept for the target realm: an item's own realm, which goes
// with the item.
bool KeepsViews(duk_context* ctx, duk_context* target_realm) {
  return target_realm && target_realm != RealmOfLibrary(ctx);
}

}  // namespace

DukValue SourceViewFor(duk_context* target_realm, int source_handle, const DukValue& source) {
  if (!source.is_object() || !source.context()) return source;
  duk_context* ctx = ActiveContext(source.context());
  source.push(ctx);
  dukglue::detail::safe_run(ctx, 1, 1, [&](duk_context* c, duk_idx_t shown) -> duk_ret_t {
    PushHandler(c);  // before the target's realm is in force: the library's
    duk_pop(c);
    RealmInForceScope in(c, target_realm);
    if (!KeepsViews(c, target_realm)) {
      PushNewView(c, shown);
      return 1;
    }
    PushViews(c, target_realm, true);
    duk_push_int(c, source_handle);
    duk_get_prop(c, -2);
    if (PushShown(c, -1)) {
      const bool same = duk_strict_equals(c, -1, shown);
      duk_pop(c);
      if (same) return 1;
    }
    duk_pop(c);
    PushNewView(c, shown);
    duk_push_int(c, source_handle);
    duk_dup(c, -2);
    duk_put_prop(c, -4);
    return 1;
  });
  return DukValue::take_from_stack(ctx, -1);
}

void DropSourceView(duk_context* target_realm, int source_handle) {
  duk_context* ctx = ActiveContext(target_realm);
  if (!KeepsViews(ctx, target_realm)) return;
  dukglue::detail::safe_run(ctx, 0, 0, [&](duk_context* c, duk_idx_t) -> duk_ret_t {
    PushViews(c, target_realm, false);
    if (duk_is_object(c, -1)) duk_del_prop_index(c, -1, static_cast<duk_uarridx_t>(source_handle));
    return 0;
  });
}

void DropViewsOfSource(duk_context* ctx, int source_handle) {
  // The library's bookkeeping: its own budget, whichever item's is spent (a creation stopped at
  // its budget destroys what it made).
  const ScriptBudgetScope budget(ctx);
  const RealmBudgetScope library(ctx, 0);
  ForEachRealm(ctx, [&](duk_context* realm) { DropSourceView(realm, source_handle); });
}

void DropSourceViews(duk_context* target_realm) {
  duk_context* ctx = ActiveContext(target_realm);
  if (!KeepsViews(ctx, target_realm)) return;
  // The record is emptied, not removed: the item may have frozen its global object since.
  dukglue::detail::safe_run(ctx, 0, 0, [&](duk_context* c, duk_idx_t) -> duk_ret_t {
    PushViews(c, target_realm, false);
    if (!duk_is_object(c, -1)) return 0;
    duk_enum(c, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
    while (duk_next(c, -1, 0)) duk_del_prop(c, -3);
    return 0;
  });
}

}  // namespace kelo
