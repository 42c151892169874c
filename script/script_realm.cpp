#include "script/script_realm.h"

#include "script/engine_access.h"
#include "script/own_properties.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {

ScriptHeapState::ScriptHeapState() : memory_(kMaxRealmScriptBytes, kMaxScriptHeapBytes) {}

ScriptRealm* ScriptHeapState::RealmOfGlobal(void* global) const {
  auto it = by_global_.find(global);
  return it == by_global_.end() ? nullptr : it->second;
}

ScriptHeapState* HeapStateOf(duk_context* ctx) {
  return ctx ? static_cast<ScriptHeapState*>(engine::HeapState(ctx)) : nullptr;
}

duk_context* ActiveContext(duk_context* ctx) {
  if (!ctx) return nullptr;
  if (duk_context* running = engine::RunningThread(ctx)) return running;
  return engine::HeapMain(ctx);
}

duk_context* RealmContext(duk_context* ctx) {
  if (!ctx) return nullptr;
  duk_context* main = engine::HeapMain(ctx);
  duk_context* running = engine::RunningThread(ctx);
  if (running && running != main) return running;
  ScriptHeapState* state = HeapStateOf(ctx);
  if (state && state->current()) return state->current()->context();
  return main;
}

void PushRealmGlobal(duk_context* ctx, const char* name) {
  duk_context* realm = RealmContext(ctx);
  if (realm == ctx || !engine::ThreadInactive(realm)) {
    duk_get_global_string(ctx, name);
    return;
  }
  // A realm's globals the library reads are its own plain data properties.
  duk_require_stack(realm, 2);
  duk_push_global_object(realm);
  kelo::GetOwn(realm, -1, name);
  duk_remove(realm, -2);
  duk_xmove_top(ctx, realm, 1);
}

namespace {

struct MakeThread {
  duk_context* thread = nullptr;
};

// On the thread that makes it: the new thread.
duk_ret_t PushRealmThread(duk_context* ctx, void* udata) {
  duk_push_thread_new_globalenv(ctx);
  static_cast<MakeThread*>(udata)->thread = duk_get_context(ctx, -1);
  return 1;
}

}  // namespace

std::shared_ptr<ScriptRealm> ScriptRealm::Make(duk_context* ctx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state) return nullptr;
  duk_context* maker = ActiveContext(ctx);
  std::shared_ptr<ScriptRealm> realm(new ScriptRealm());
  realm->state_ = state;
  realm->id_ = state->memory().OpenRealm();
  // The thread and its built-ins are counted as the new realm's: the maker's thread runs the safe
  // call that makes them with the new realm's number.
  MakeThread made;
  const uint32_t maker_realm = engine::ThreadRealm(maker);
  engine::SetThreadRealm(maker, realm->id_);
  const duk_int_t rc = duk_safe_call(maker, PushRealmThread, &made, 0, 1);
  engine::SetThreadRealm(maker, maker_realm);
  if (rc != DUK_EXEC_SUCCESS) {
    KLOGE(LOG_MODULE_JS, "a script realm cannot be made: {}", duk_safe_to_string(maker, -1));
    duk_pop(maker);
    state->memory().CloseRealm(realm->id_);
    return nullptr;
  }
  realm->ctx_ = made.thread;
  engine::SetThreadRealm(realm->ctx_, realm->id_);
  realm->thread_ = DukValue::take_from_stack(maker, -1);
  duk_push_global_object(realm->ctx_);
  realm->global_ = duk_get_heapptr(realm->ctx_, -1);
  duk_pop(realm->ctx_);
  state->by_global_[realm->global_] = realm.get();
  return realm;
}

ScriptRealm::~ScriptRealm() {
  if (!state_) return;
  if (state_->current_ == this) state_->current_ = nullptr;
  state_->by_global_.erase(global_);
  thread_ = DukValue();
  state_->memory().CloseRealm(id_);
}

RealmScope::RealmScope(duk_context* ctx, ScriptRealm* realm) : state_(HeapStateOf(ctx)) {
  if (!state_) return;
  saved_ = state_->current();
  state_->set_current(realm);
}

RealmScope::~RealmScope() {
  if (state_) state_->set_current(saved_);
}

duk_context* CallContextOf(duk_context* ctx, duk_idx_t idx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state) return ctx;
  void* global = engine::FunctionGlobal(ctx, idx);
  if (!global) return ctx;
  ScriptRealm* realm = state->RealmOfGlobal(global);
  duk_context* home = realm ? realm->context() : engine::HeapMain(ctx);
  if (home == ctx || !engine::ThreadInactive(home)) return ctx;
  return home;
}

void CallMethodInItsRealm(duk_context* ctx, duk_idx_t nargs) {
  duk_context* home = CallContextOf(ctx, -(nargs + 2));
  if (home == ctx) {
    duk_call_method(ctx, nargs);
    return;
  }
  duk_require_stack(home, nargs + 2);
  duk_xmove_top(home, ctx, nargs + 2);
  const duk_int_t rc = duk_pcall_method(home, nargs);
  duk_xmove_top(ctx, home, 1);
  if (rc != DUK_EXEC_SUCCESS) duk_throw(ctx);
}

}  // namespace kelo
