#include "script/source_view.h"

#include <cstdint>
#include <cstdlib>

#include "script/duk_value.h"
#include "script/dukglue/detail_errors.h"
#include "script/engine_access.h"
#include "script/engine_interrupt.h"
#include "script/engine_object_model.h"
#include "script/engine_script_only.h"
#include "script/native_path.h"
#include "script/realm_copy.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/count_limits.h"
#include "utils/thread_owned.h"

namespace kelo {
namespace {

// A view is a proxy, made in the realm it is for, whose target (its holder) keeps what it shows
// under kShows: the maker's object, or null once the maker went. Hidden keys pass a proxy by to its
// target and no script can name one, so no script reads or writes a holder.
constexpr const char kShows[] = DUK_HIDDEN_SYMBOL("view_shows");
// The traps every view shares, in the heap's stash; the views a target was handed of its sources,
// on its realm's global object by source handle.
constexpr const char kHandler[] = DUK_HIDDEN_SYMBOL("source_view_traps");
constexpr const char kViews[] = DUK_HIDDEN_SYMBOL("source_views");
// Keys an own-keys trap goes through between two looks at the clock: it is native work that no
// budget stops inside.
constexpr duk_uarridx_t kKeysPerBudgetLook = 1024;

// Longest key a refusal quotes: the key is the asker's or the maker's to choose.
constexpr int kRefusedNameBytes = 96;

constexpr char kGoneRead[] = "an object of a gone item cannot be read";
constexpr char kGoneCall[] = "a function of a gone item cannot be called";
constexpr char kNoView[] = "not a view of another item's object";
// A view whose record does not fit the limit of the realm it is for: the engine's own words.
constexpr char kNoRoomForView[] = "alloc failed";

void PushHandler(duk_context* ctx);

// The handler of every view (a heap pointer); null while none was made. state: HeapStateOf(ctx).
void* Handler(duk_context* ctx, const ScriptHeapState* state) {
  if (state) return state->view_handler();
  duk_push_heap_stash(ctx);
  duk_get_prop_literal(ctx, -1, kHandler);
  void* handler = duk_get_heapptr(ctx, -1);
  duk_pop_2(ctx);
  return handler;
}

bool IsObjectLike(duk_context* ctx, duk_idx_t idx) {
  const duk_int_t type = duk_get_type(ctx, idx);
  return type == DUK_TYPE_OBJECT || type == DUK_TYPE_BUFFER;
}

// The holder of the view at idx; null for a value that is no view.
void* HolderOf(duk_context* ctx, const ScriptHeapState* state, duk_idx_t idx) {
  if (duk_get_type(ctx, idx) != DUK_TYPE_OBJECT) return nullptr;
  void* handler = Handler(ctx, state);
  return handler ? engine::ProxyTarget(ctx, idx, handler) : nullptr;
}

// Pushes what the view with that holder shows: the maker's object, or null once the maker went.
void PushShownOf(duk_context* ctx, void* holder) {
  duk_require_stack(ctx, 2);
  duk_push_heapptr(ctx, holder);
  duk_get_prop_literal(ctx, -1, kShows);
  duk_remove(ctx, -2);
}

// The number of the realm that made a block (a heap pointer): 0 in a heap the library did not make.
uint32_t MakerOfBlock(ScriptHeapState* state, void* block) {
  return state ? state->memory().RealmOfBlock(block) : 0;
}

// A realm a value crosses into: its thread, and its number, which what it made is counted under.
struct Side {
  duk_context* thread;
  uint32_t number;
};

// The realm that made the heap object, string or buffer at idx: a null thread when that realm went.
Side MakerSide(duk_context* ctx, ScriptHeapState* state, duk_idx_t idx) {
  if (!state) return {RealmOfLibrary(ctx), 0};
  const uint32_t number = MakerOfBlock(state, duk_get_heapptr(ctx, idx));
  return {state->ThreadOfRealm(number), number};
}

Side SideOf(ScriptHeapState* state, duk_context* realm) { return {realm, state ? state->NumberOfRealm(realm) : 0}; }

// A view's holder, which no call reaches: the proxy's apply and construct traps take them.
duk_ret_t NotCalled(duk_context*) { return 0; }

// Pushes a new view, made in realm, of the object at shown (null: of a gone item's); callable when
// what it shows is (or was) a function.
void PushViewOf(duk_context* ctx, ScriptHeapState* state, duk_idx_t shown, duk_context* realm, bool callable) {
  shown = duk_normalize_index(ctx, shown);
  duk_require_stack(ctx, 4);
  if (state && !duk_is_null(ctx, shown)) {
    if (ScriptRealm* maker = state->RealmNumbered(MakerOfBlock(state, duk_get_heapptr(ctx, shown))))
      maker->note_shown();
  }
  const RealmInForceScope in(ctx, realm);
  if (callable) {
    duk_push_c_function(ctx, NotCalled, 0);  // callable, so the view is
    duk_push_undefined(ctx);
    duk_set_prototype(ctx, -2);  // nothing of any realm reached through it
  } else if (duk_is_array(ctx, shown)) {
    duk_push_bare_array(ctx);
  } else {
    duk_push_bare_object(ctx);
  }
  duk_dup(ctx, shown);
  duk_put_prop_literal(ctx, -2, kShows);
  PushHandler(ctx);
  duk_push_proxy(ctx, 0);
  // What is defined on the view itself, or done to its prototype or extensibility, fails.
  duk_freeze(ctx, -1);
}

// How what crosses into a realm arrives there: an answer (what the realm reads through a view, what
// a call it made returns or throws) as its own object when it made it; what it is handed (the
// arguments and `this` of a call of its function) as a view whatever it shows, its own objects'
// views included, so no item changes another's objects for anyone.
enum class Route { kAnswer, kHanded };

// Replaces the object at idx, which is no view, with what code of realm holds of it: itself when
// that realm made it and it may be, else its one view made in realm, found in the heap's table
// while it lives and shows it, or made and put there.
void ShowIn(duk_context* ctx, ScriptHeapState* state, duk_idx_t idx, const Side& realm, bool own_stays) {
  idx = duk_normalize_index(ctx, idx);
  void* shown = duk_get_heapptr(ctx, idx);
  if (own_stays && state && MakerOfBlock(state, shown) == realm.number) return;
  duk_require_stack(ctx, 4);
  if (void* view = state ? state->views().Find(realm.number, shown) : nullptr) {
    duk_push_heapptr(ctx, view);
    PushShownOf(ctx, HolderOf(ctx, state, -1));
    const bool same = duk_get_heapptr(ctx, -1) == shown;
    duk_pop(ctx);
    if (same) {
      duk_replace(ctx, idx);
      return;
    }
    duk_pop(ctx);
  }
  PushViewOf(ctx, state, idx, realm.thread, duk_is_function(ctx, idx));
  if (state && !state->views().Put(realm.number, shown, duk_get_heapptr(ctx, -1))) {
    const RealmInForceScope in(ctx, realm.thread);
    duk_error(ctx, DUK_ERR_ERROR, "%s", kNoRoomForView);
  }
  duk_replace(ctx, idx);
}

// Replaces the object at idx with what code of realm holds of it crossing through a view: a view
// stands for what it shows, and is kept when it is that realm's already; an object is itself in the
// realm that made it, and so is what a view shows in an answer (Route); else its one view there.
void Wrap(duk_context* ctx, ScriptHeapState* state, duk_idx_t idx, const Side& realm, Route route = Route::kAnswer) {
  idx = duk_normalize_index(ctx, idx);
  if (!IsObjectLike(ctx, idx)) return;
  void* holder = HolderOf(ctx, state, idx);
  if (!holder) return ShowIn(ctx, state, idx, realm, true);
  if (MakerOfBlock(state, holder) == realm.number) return;
  const bool callable = duk_is_function(ctx, idx);
  PushShownOf(ctx, holder);
  if (IsObjectLike(ctx, -1)) {
    ShowIn(ctx, state, -1, realm, route == Route::kAnswer);
  } else {
    PushViewOf(ctx, state, -1, realm.thread, callable);  // a gone item's: empty
    duk_remove(ctx, -2);
  }
  duk_replace(ctx, idx);
}

// The keys each function was read by through views, kept on the holder of the reading realm's view
// of it (PushThis): the last few, each a key the realm made. They are the reading realm's own, go
// with its view and name no object, so a reader that keeps nothing keeps nothing of them.
constexpr const char kReadBy[] = DUK_HIDDEN_SYMBOL("view_read_by");
constexpr duk_uarridx_t kReadByKeys = 4;
// The longest prototype chain the engine walks.
constexpr uint32_t kChainLevels = 10000;

// Notes on the function view on top, whose holder is fn_holder, that it was read by the key at idx:
// [... view] -> [... view].
void NoteReadBy(duk_context* ctx, void* fn_holder, duk_idx_t key, duk_context* realm) {
  key = duk_normalize_index(ctx, key);
  duk_require_stack(ctx, 4);
  duk_push_heapptr(ctx, fn_holder);
  if (!duk_get_prop_literal(ctx, -1, kReadBy)) {
    duk_pop(ctx);
    {
      const RealmInForceScope in(ctx, realm);
      duk_push_bare_array(ctx);
    }
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, kReadBy);
  }
  const duk_uarridx_t count = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
  duk_uarridx_t at = 0;
  for (; at < count; ++at) {
    duk_get_prop_index(ctx, -1, at);
    const bool same = duk_get_heapptr(ctx, -1) == duk_get_heapptr(ctx, key);
    duk_pop(ctx);
    if (same) break;
  }
  if (at == count) {
    if (count >= kReadByKeys) {  // the oldest goes
      for (duk_uarridx_t i = 1; i < kReadByKeys; ++i) {
        duk_get_prop_index(ctx, -1, i);
        duk_put_prop_index(ctx, -2, i - 1);
      }
      at = kReadByKeys - 1;
    }
    duk_dup(ctx, key);
    duk_put_prop_index(ctx, -2, at);
  }
  duk_pop_2(ctx);
}

// Replaces the value on top, read by the key at `key` from the object the view whose holder is at
// `holder` shows, with what realm holds of it. A function read so notes the key on its view.
void ShowRead(duk_context* ctx, ScriptHeapState* state, duk_idx_t holder, duk_idx_t key, const Side& realm) {
  holder = duk_normalize_index(ctx, holder);
  key = duk_normalize_index(ctx, key);
  Wrap(ctx, state, -1, realm);
  void* fn_holder = state && duk_is_function(ctx, -1) ? HolderOf(ctx, state, -1) : nullptr;
  if (!fn_holder || !duk_is_string(ctx, key)) return;
  PushShownOf(ctx, duk_get_heapptr(ctx, holder));
  const bool from_object = IsObjectLike(ctx, -1);
  duk_pop(ctx);
  if (from_object) NoteReadBy(ctx, fn_holder, key, realm.thread);
}

// Whether the object at obj holds the value at value under the key at key as data, on itself or up
// its chain: no getter or trap runs, and a Proxy on the way holds nothing so.
bool HoldsAsData(duk_context* ctx, duk_idx_t obj, duk_idx_t key, duk_idx_t value) {
  obj = duk_normalize_index(ctx, obj);
  key = duk_normalize_index(ctx, key);
  value = duk_normalize_index(ctx, value);
  duk_require_stack(ctx, 4);
  duk_dup(ctx, obj);
  for (uint32_t level = 0; level < kChainLevels && duk_is_object(ctx, -1); ++level) {
    const int found = engine::PushOwnData(ctx, -1, key);
    if (found >= 0) {
      const bool same = found == 1 && duk_strict_equals(ctx, -1, value);
      duk_pop_n(ctx, found + 1);
      return same;
    }
    duk_get_prototype(ctx, -1);
    duk_remove(ctx, -2);
  }
  duk_pop(ctx);
  return false;
}

// Whether the function at fn was read through views of the reading realm by a key under which the
// object at obj holds it as data: fn_holder holds the keys (NoteReadBy).
bool ReadFrom(duk_context* ctx, void* fn_holder, duk_idx_t obj, duk_idx_t fn) {
  obj = duk_normalize_index(ctx, obj);
  fn = duk_normalize_index(ctx, fn);
  duk_require_stack(ctx, 4);
  duk_push_heapptr(ctx, fn_holder);
  duk_get_prop_literal(ctx, -1, kReadBy);
  bool read = false;
  if (duk_is_array(ctx, -1)) {
    const duk_uarridx_t count = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
    for (duk_uarridx_t i = 0; i < count && i < kReadByKeys && !read; ++i) {
      duk_get_prop_index(ctx, -1, i);
      read = duk_is_string(ctx, -1) && HoldsAsData(ctx, obj, -1, fn);
      duk_pop(ctx);
    }
  }
  duk_pop_2(ctx);
  return read;
}

// The two realms a trap works between: the maker of what the view shows, and the realm the view
// was made for, which receives what comes back; and the heap's record.
struct Sides {
  ScriptHeapState* state;
  Side maker;
  Side receiver;
};

[[noreturn]] void ThrowTypeError(duk_context* ctx, const char* message) {
  duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "%s", message);
  duk_throw(ctx);
  std::abort();  // not reached: the engine unwinds
}

// Pushes what the view whose target is at 0 shows; the gone-item TypeError once its maker went.
Sides RequireShown(duk_context* ctx, bool call) {
  // A trap holds nothing a stop leaves half done: the maker's work it asks for ends at the asker's
  // budget wherever it runs, the engine's native work included.
  engine::AllowBudgetStop(ctx);
  duk_require_stack(ctx, 8);
  if (!duk_is_object(ctx, 0)) ThrowTypeError(ctx, kNoView);
  duk_get_prop_literal(ctx, 0, kShows);
  if (duk_is_undefined(ctx, -1)) ThrowTypeError(ctx, kNoView);  // a trap called by hand
  ScriptHeapState* state = HeapStateOf(ctx);
  const Side maker = IsObjectLike(ctx, -1) ? MakerSide(ctx, state, -1) : Side{nullptr, 0};
  if (!maker.thread) ThrowTypeError(ctx, call ? kGoneCall : kGoneRead);
  const Side receiver = MakerSide(ctx, state, 0);
  return {state, maker, receiver.thread ? receiver : SideOf(state, engine::RealmInForce(ctx))};
}

// An operation on the maker's object, run with the maker's realm in force: what the maker's
// natives make is the maker's, and crosses back through a view.
struct Op {
  duk_safe_call_function fn;
  void* udata;
  duk_context* realm;
};

duk_ret_t RunOp(duk_context* ctx, void* udata) {
  const Op& op = *static_cast<const Op*>(udata);
  const RealmInForceScope in(ctx, op.realm);
  return op.fn(ctx, op.udata);
}

// Runs fn on the top nargs values, which it replaces with one result, as an answer to the caller:
// under the asker's budget. What it throws reaches the receiver through a view as well.
void Forward(duk_context* ctx, duk_safe_call_function fn, void* udata, duk_idx_t nargs, const Sides& sides) {
  const AnswerScope answer(ctx);
  duk_context* const in_force = engine::RealmInForce(ctx);
  Op op{fn, udata, sides.maker.thread};
  const duk_int_t rc = BudgetedSafeCall(ctx, RunOp, &op, nargs, 1);
  // An error unwinds the maker's calls to the realm they were entered from: the caller's is back.
  engine::ExchangeRealm(ctx, in_force);
  if (rc != DUK_EXEC_SUCCESS) {
    Wrap(ctx, sides.state, -1, sides.receiver);
    duk_throw(ctx);
  }
}

// Every so many steps of a trap's own loop, a stop once the budget is spent.
void LookAtTheClock(duk_context* ctx, duk_uarridx_t steps) {
  if (steps % kKeysPerBudgetLook == 0 && ScriptBudgetSpent())
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "%s", kBudgetStopMessage);
}

// Every write through a view fails: what it would change is named, a property by its key (made a
// string or symbol by the engine before the trap), so the message costs the same whatever it shows.
[[noreturn]] void RefuseWrite(duk_context* ctx, const char* what, duk_idx_t key) {
  const char* name = duk_is_string(ctx, key) && !duk_is_symbol(ctx, key) ? duk_get_string(ctx, key)
                     : duk_is_number(ctx, key)                           ? duk_to_string(ctx, key)
                                                                         : "a property";
  duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "another item's object is read-only: cannot %s %.*s",
                            what, int(kRefusedNameBytes), name);
  duk_throw(ctx);
  std::abort();  // not reached: the engine unwinds
}

[[noreturn]] void RefuseChange(duk_context* ctx, const char* what) {
  duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "another item's object is read-only: cannot %s", what);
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

// [object key] -> [the object's own descriptor of key, or undefined]
duk_ret_t OwnDescriptorOp(duk_context* ctx, void*) {
  engine::PushOwnDescriptor(ctx, -2);
  return 1;
}

// [object] -> [its prototype, or null]
duk_ret_t PrototypeOp(duk_context* ctx, void*) {
  engine::PushPrototypeOf(ctx, -1);
  return 1;
}

// [object] -> [whether it is extensible]
duk_ret_t ExtensibleOp(duk_context* ctx, void*) {
  duk_push_boolean(ctx, engine::IsExtensibleObject(ctx, -1));
  return 1;
}

// [object] -> [its own keys, symbols and those not enumerable too (an array)]
duk_ret_t OwnKeysOp(duk_context* ctx, void*) {
  const duk_idx_t object = duk_get_top_index(ctx);
  const duk_idx_t keys = duk_push_array(ctx);
  duk_enum(ctx, object, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE | DUK_ENUM_INCLUDE_SYMBOLS);
  for (duk_uarridx_t i = 0; duk_next(ctx, -1, 0); ++i) {
    LookAtTheClock(ctx, i + 1);
    duk_put_prop_index(ctx, keys, i);
  }
  duk_pop(ctx);
  return 1;
}

// A call or construct through a view, as the engine's judge of the natives it would run sees it.
struct Crossing {
  duk_idx_t count;  // its arguments
  bool construct;
  duk_context* receiver;  // the realm the view was made for: a refusal is its own error
};

// [function this arg...] -> [result], or with construct [constructor arg...] -> [result]: a call
// that runs only script functions.
duk_ret_t CallOp(duk_context* ctx, void* udata) {
  Crossing& crossing = *static_cast<Crossing*>(udata);
  engine::CallScriptOnly(ctx, crossing.count, crossing.construct, &crossing);
  return 1;
}

duk_ret_t TrapApply(duk_context* ctx);
duk_ret_t TrapConstruct(duk_context* ctx);

// Through a view only script functions run: a native the call would run is refused with a TypeError
// of the asker's own that names it; the views' own traps (a view reached on the way, which judges
// its own call) run.
void JudgeNative(duk_context* ctx, duk_idx_t idx, void* udata) {
  const duk_c_function native = duk_get_c_function(ctx, idx);
  if (duk_is_object(ctx, idx) && (native == TrapApply || native == TrapConstruct)) return;
  const Crossing& crossing = *static_cast<const Crossing*>(udata);
  duk_require_stack(ctx, 4);
  PushNativeName(ctx, idx);
  const RealmInForceScope in(ctx, crossing.receiver);
  duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "%s: another item's native function cannot be %s",
                            duk_get_string(ctx, -1), crossing.construct ? "constructed" : "called");
  duk_throw(ctx);
}

// get(target, key, receiver)
duk_ret_t TrapGet(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, false);
  duk_dup(ctx, 1);
  Forward(ctx, GetOp, nullptr, 2, sides);
  ShowRead(ctx, sides.state, 0, 1, sides.receiver);
  return 1;
}

// has(target, key)
duk_ret_t TrapHas(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, false);
  duk_dup(ctx, 1);
  Forward(ctx, HasOp, nullptr, 2, sides);
  return 1;
}

// set(target, key, value, receiver)
duk_ret_t TrapSet(duk_context* ctx) { RefuseWrite(ctx, "set", 1); }

// deleteProperty(target, key)
duk_ret_t TrapDelete(duk_context* ctx) { RefuseWrite(ctx, "delete", 1); }

// defineProperty(target, key, descriptor)
duk_ret_t TrapDefine(duk_context* ctx) { RefuseWrite(ctx, "define", 1); }

// setPrototypeOf(target, prototype)
duk_ret_t TrapSetPrototype(duk_context* ctx) { RefuseChange(ctx, "change its prototype"); }

// preventExtensions(target)
duk_ret_t TrapPreventExtensions(duk_context* ctx) { RefuseChange(ctx, "change its extensibility"); }

// The fields of a descriptor, in the order the language makes them.
constexpr const char* kDescriptorFields[] = {"value", "writable", "get", "set", "enumerable", "configurable"};

// getOwnPropertyDescriptor(target, key): the maker's descriptor, made in the view's realm, its value
// the view a read of the key gives and its getter and setter views.
duk_ret_t TrapOwnDescriptor(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, false);
  duk_dup(ctx, 1);
  Forward(ctx, OwnDescriptorOp, nullptr, 2, sides);  // [target key desc]
  if (!duk_is_object(ctx, -1)) return 1;
  const duk_idx_t made = duk_get_top_index(ctx);
  {
    const RealmInForceScope in(ctx, sides.receiver.thread);
    duk_push_object(ctx);
  }
  for (const char* field : kDescriptorFields) {
    duk_push_string(ctx, field);
    // The engine made the maker's descriptor: its fields are its own data.
    if (engine::PushOwnData(ctx, made, -1) != 1) {
      duk_pop(ctx);
      continue;
    }
    if (field == kDescriptorFields[0]) ShowRead(ctx, sides.state, 0, 1, sides.receiver);
    else Wrap(ctx, sides.state, -1, sides.receiver);
    duk_put_prop(ctx, -3);
  }
  return 1;
}

// getPrototypeOf(target): the view of the maker's prototype.
duk_ret_t TrapPrototype(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, false);
  Forward(ctx, PrototypeOp, nullptr, 1, sides);
  Wrap(ctx, sides.state, -1, sides.receiver);
  return 1;
}

// isExtensible(target)
duk_ret_t TrapExtensible(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, false);
  Forward(ctx, ExtensibleOp, nullptr, 1, sides);
  return 1;
}

// ownKeys(target): the shown object's own keys, symbols too, in an array of the view's realm (the
// engine asks the view's getOwnPropertyDescriptor which of them are enumerable).
duk_ret_t TrapOwnKeys(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, false);
  Forward(ctx, OwnKeysOp, nullptr, 1, sides);  // [target keys]
  {
    const RealmInForceScope in(ctx, sides.receiver.thread);
    duk_push_array(ctx);  // [target keys out]
  }
  const duk_size_t count = duk_get_length(ctx, -2);
  for (duk_uarridx_t i = 0; i < count; ++i) {
    LookAtTheClock(ctx, i + 1);
    duk_get_prop_index(ctx, -2, i);
    duk_put_prop_index(ctx, -2, i);
  }
  return 1;
}

// Pushes the arguments of a call through a view from the array at args, each as the realm the
// call goes to may hold it (as given with no realm). Returns their count.
duk_idx_t PushArguments(duk_context* ctx, ScriptHeapState* state, duk_idx_t args, const Side* realm) {
  const duk_size_t count = duk_get_length(ctx, args);
  // A trap called by hand may be handed any array-like.
  if (count > kMaxScriptArrayLength) duk_error(ctx, DUK_ERR_RANGE_ERROR, "too many arguments");
  duk_require_stack(ctx, static_cast<duk_idx_t>(count) + 4);
  for (duk_uarridx_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, args, i);
    if (realm) Wrap(ctx, state, -1, *realm, Route::kHanded);
  }
  return static_cast<duk_idx_t>(count);
}

// Pushes the `this` of a call of the maker's script function through the function's view, whose
// holder is at 0: the maker's object itself when `this` is a view of an object of the maker's that
// holds the function, as data, under a key the caller's realm read it by through a view
// (view.m(), view.m.call(view), whichever view of it each holds); any other `this` crosses as an
// argument does.
void PushThis(duk_context* ctx, const Sides& sides, duk_idx_t this_idx) {
  duk_require_stack(ctx, 4);
  duk_dup(ctx, this_idx);
  if (void* holder = sides.state ? HolderOf(ctx, sides.state, -1) : nullptr) {
    PushShownOf(ctx, holder);
    PushShownOf(ctx, duk_get_heapptr(ctx, 0));
    const bool read_from = IsObjectLike(ctx, -2) && IsObjectLike(ctx, -1) &&
                           MakerOfBlock(sides.state, duk_get_heapptr(ctx, -2)) == sides.maker.number &&
                           ReadFrom(ctx, duk_get_heapptr(ctx, 0), -2, -1);
    duk_pop(ctx);
    if (read_from) {
      duk_replace(ctx, -2);
      return;
    }
    duk_pop(ctx);
  }
  Wrap(ctx, sides.state, -1, sides.maker, Route::kHanded);
}

// A call through a view of a pure forwarder (call, apply, Reflect's) is followed, not judged: the
// asker makes the call the forwarder stands for with its own `this` and arguments, in its own realm
// and under its budget, so what it reaches is judged where it is (a view, by its own trap: a method
// read from a view and called on that view, view.m.call(view), runs on the maker's object).
duk_ret_t FollowForwarder(duk_context* ctx, const Sides& sides) {
  const RealmInForceScope in(ctx, sides.receiver.thread);
  duk_dup(ctx, 1);
  const duk_idx_t count = PushArguments(ctx, sides.state, 2, nullptr);
  duk_call_method(ctx, count);
  return 1;
}

// apply(target, this, args)
duk_ret_t TrapApply(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, true);
  if (engine::IsForwarder(ctx, -1)) return FollowForwarder(ctx, sides);
  duk_dup_top(ctx);
  PushThis(ctx, sides, 1);
  Crossing crossing{PushArguments(ctx, sides.state, 2, &sides.maker), false, sides.receiver.thread};
  Forward(ctx, CallOp, &crossing, crossing.count + 2, sides);
  Wrap(ctx, sides.state, -1, sides.receiver);
  return 1;
}

// construct(target, args, new_target)
duk_ret_t TrapConstruct(duk_context* ctx) {
  const Sides sides = RequireShown(ctx, true);
  duk_dup_top(ctx);
  Crossing crossing{PushArguments(ctx, sides.state, 1, &sides.maker), true, sides.receiver.thread};
  Forward(ctx, CallOp, &crossing, crossing.count + 1, sides);
  Wrap(ctx, sides.state, -1, sides.receiver);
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
    {"getOwnPropertyDescriptor", TrapOwnDescriptor, 2},
    {"defineProperty", TrapDefine, 3},
    {"getPrototypeOf", TrapPrototype, 1},
    {"setPrototypeOf", TrapSetPrototype, 2},
    {"isExtensible", TrapExtensible, 1},
    {"preventExtensions", TrapPreventExtensions, 1},
    {"apply", TrapApply, 3},
    {"construct", TrapConstruct, 3},
};

// The engine's ToPrimitive of a Proxy: a view of the maker's error converts as the error's own
// toString() does, from its name and message read as data, so nothing of the maker's runs (its
// valueOf and toString are natives, which no view calls); any other value converts as any object.
bool ViewPrimitive(duk_context* ctx, duk_idx_t idx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  idx = duk_normalize_index(ctx, idx);
  void* holder = HolderOf(ctx, state, idx);
  if (!holder) return false;
  duk_require_stack(ctx, 4);
  PushShownOf(ctx, holder);
  const Side maker = IsObjectLike(ctx, -1) ? MakerSide(ctx, state, -1) : Side{nullptr, 0};
  bool error = false;
  if (maker.thread) {
    const RealmInForceScope in(ctx, maker.thread);  // its own error prototypes
    error = duk_get_error_code(ctx, -1) != DUK_ERR_NONE;
  }
  if (error) {
    PushErrorString(ctx, -1, "Error");
    duk_replace(ctx, idx);
  }
  duk_pop(ctx);
  return error;
}

// The traps, made once in the heap, in the library's realm. Each has no prototype, so what a
// script may get hold of them (on its own call stack) reaches nothing of any realm.
void PushHandler(duk_context* ctx) {
  duk_require_stack(ctx, 4);
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, kHandler)) {
    duk_pop(ctx);
    const RealmInForceScope library(ctx, RealmOfLibrary(ctx));
    duk_push_bare_object(ctx);
    for (const Trap& trap : kTraps) {
      duk_push_c_function(ctx, trap.fn, trap.nargs);
      duk_push_undefined(ctx);
      duk_set_prototype(ctx, -2);
      duk_put_prop_string(ctx, -2, trap.name);
    }
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, kHandler);
    engine::SetScriptOnlyJudge(JudgeNative);
    engine::SetProxyPrimitiveHook(ViewPrimitive);
    // The stash keeps it for as long as the heap lives.
    if (ScriptHeapState* state = HeapStateOf(ctx)) state->set_view_handler(duk_get_heapptr(ctx, -1));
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
    {
      const RealmInForceScope in(ctx, target_realm);
      duk_push_bare_object(ctx);
    }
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

struct Gone {
  ScriptHeapState* state;
  uint32_t realm;
};

bool ShowsGone(void* udata, void* shown) {
  const Gone& gone = *static_cast<const Gone*>(udata);
  return MakerOfBlock(gone.state, shown) == gone.realm;
}

}  // namespace

bool UnwrapSourceView(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  void* holder = HolderOf(ctx, HeapStateOf(ctx), idx);
  if (!holder) return false;
  PushShownOf(ctx, holder);
  if (!IsObjectLike(ctx, -1)) {
    duk_pop(ctx);
    return false;
  }
  duk_replace(ctx, idx);
  return true;
}

void ShowInRealm(duk_context* ctx, duk_idx_t idx, duk_context* realm) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state || !KeepsViews(ctx, realm)) return;
  Wrap(ctx, state, idx, SideOf(state, realm));
}

DukValue SourceViewFor(duk_context* target_realm, int source_handle, const DukValue& source) {
  if (!source.is_object() || !source.context()) return source;
  duk_context* ctx = ActiveContext(source.context());
  source.push(ctx);
  dukglue::detail::safe_run(ctx, 1, 1, [&](duk_context* c, duk_idx_t shown) -> duk_ret_t {
    PushHandler(c);  // before the target's realm is in force: the library's
    duk_pop(c);
    ScriptHeapState* state = HeapStateOf(c);
    const ScriptRealm* maker = state ? state->RealmNumbered(MakerOfBlock(state, duk_get_heapptr(c, shown))) : nullptr;
    if (maker && maker->context() == target_realm) return 1;  // the target's own
    if (!KeepsViews(c, target_realm)) {
      PushViewOf(c, state, shown, target_realm, duk_is_function(c, shown));
      return 1;
    }
    PushViews(c, target_realm, true);
    duk_push_int(c, source_handle);
    duk_get_prop(c, -2);
    if (void* holder = HolderOf(c, state, -1)) {
      PushShownOf(c, holder);
      const bool same = duk_strict_equals(c, -1, shown);
      duk_pop(c);
      if (same) return 1;
    }
    duk_pop(c);
    // The one view the target's realm has of the object: after an unbind, the same while it lives.
    duk_dup(c, shown);
    Wrap(c, state, -1, SideOf(state, target_realm));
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

void EmptyViewsOfRealm(duk_context* ctx, uint32_t realm) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state || !state->view_handler()) return;
  duk_context* c = ActiveContext(ctx);
  struct Walk {
    void* handler;
    Gone gone;
  } walk{state->view_handler(), {state, realm}};
  // Its objects' views are found no more: a block freed may be made again.
  state->views().ForgetShown([&](const void* shown) { return MakerOfBlock(state, const_cast<void*>(shown)) == realm; });
  // The library's work, under its own budget: what it lets go may run the library's finalizers.
  const ScriptBudgetScope budget(c);
  const RealmBudgetScope library(c, 0);
  duk_safe_call(
      c,
      [](duk_context* cc, void* udata) -> duk_ret_t {
        auto& w = *static_cast<Walk*>(udata);
        duk_push_literal(cc, kShows);
        const duk_idx_t taken = engine::TakeFromProxyTargets(cc, w.handler, -1, ShowsGone, &w.gone);
        duk_pop_n(cc, taken + 1);
        return 0;
      },
      &walk, 0, 1);
  duk_pop(c);
}

}  // namespace kelo
