#include "script/script_realm.h"

#include "script/duk_exception.h"
#include "script/dukglue/detail_ref_manager.h"
#include "script/engine_access.h"
#include "script/script_budget.h"
#include "script/own_properties.h"
#include "script/source_view.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {

ScriptHeapState::ScriptHeapState() : memory_(kMaxRealmScriptBytes, kMaxScriptHeapBytes), views_(memory_) {}

void ScriptHeapState::set_current(ScriptRealm* realm) {
  current_ = realm;
  // What the library makes outside any script is made in that realm; while the first thread runs
  // a function, the function's realm stays in force.
  if (main_ && !engine::RunsFunction(main_)) engine::ExchangeRealm(main_, realm ? realm->context() : nullptr);
}

ScriptRealm* ScriptHeapState::RealmOfThread(duk_context* realm) const {
  auto it = by_thread_.find(realm);
  return it == by_thread_.end() ? nullptr : it->second;
}

duk_context* ScriptHeapState::ThreadOfRealm(uint32_t number) const {
  if (number == 0) return main_;
  const ScriptRealm* realm = RealmNumbered(number);
  return realm ? realm->ctx_ : nullptr;
}

NativePaths* ScriptHeapState::NativePathsOf(uint32_t realm) {
  if (realm == 0) return &library_native_paths_;
  ScriptRealm* made = RealmNumbered(realm);
  return made ? &made->native_paths() : nullptr;
}

uint32_t ScriptHeapState::NumberOfRealm(duk_context* realm) const {
  const ScriptRealm* own = RealmOfThread(realm);
  return own ? own->id_ : 0;
}

void ScriptHeapState::NoteHeld(ScriptRealm& realm) {
  ++realm.held_;
  ++held_;
}

void ScriptHeapState::RunHeld(duk_context* ctx, uint32_t realm) {
  for (const auto& entry : by_thread_) {
    if (entry.second->id_ != realm) continue;
    if (entry.second->held_ > 0) ReleaseHeld(ctx, *entry.second);
    return;
  }
}

void ScriptHeapState::ReleaseHeld(duk_context* ctx, ScriptRealm& realm) {
  held_ -= realm.held_;
  realm.held_ = 0;
  engine::ReleaseHeldFinalizers(ctx, realm.ctx_);
  engine::RunPendingFinalizers(ctx);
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
  return engine::RealmInForce(ActiveContext(ctx));
}

duk_context* RealmOfLibrary(duk_context* ctx) { return ctx ? engine::HeapMain(ctx) : nullptr; }

ItemCodeRun RunningItemCodeOf(duk_context* ctx) {
  duk_context* running = ctx ? engine::RunningThread(ctx) : nullptr;
  if (!running || !engine::RunsFunction(running)) return {};
  duk_context* realm = engine::RealmInForce(running);
  if (realm == RealmOfLibrary(ctx)) return {};
  return {running, realm};
}

void PushRealmGlobal(duk_context* ctx, const char* name, duk_context* realm) {
  if (!realm) realm = RealmContext(ctx);
  duk_require_stack(ctx, 2);
  duk_push_heapptr(ctx, engine::RealmGlobal(realm));
  kelo::GetOwn(ctx, -1, name);
  duk_remove(ctx, -2);
}

bool RoomForRealm(duk_context* ctx, std::string* why) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state || state->memory().RoomForRealm()) return true;
  constexpr uint64_t kKiB = uint64_t{1} << 10, kMiB = uint64_t{1} << 20;
  const ScriptMemory& memory = state->memory();
  const uint64_t left = memory.TotalBytes() < memory.TotalLimit() ? memory.TotalLimit() - memory.TotalBytes() : 0;
  if (why)
    *why = "the script heap has no room for another item: " + std::to_string(left / kKiB) + " KiB are left of its " +
           std::to_string(memory.TotalLimit() / kMiB) + " MiB and an item's realm takes " +
           std::to_string((memory.RealmFootprint() + kKiB - 1) / kKiB) + " KiB";
  return false;
}

namespace {

struct MakeThread {
  duk_context* thread = nullptr;
  DukValue held;
};

// On the thread that makes it: the new thread, kept by `held` (which may need the heap's memory
// too, so it is taken here, under the safe call).
duk_ret_t PushRealmThread(duk_context* ctx, void* udata) {
  auto* made = static_cast<MakeThread*>(udata);
  duk_push_thread_new_globalenv(ctx);
  made->held = DukValue::copy_from_stack(ctx, -1);
  made->thread = duk_get_context(ctx, -1);
  return 0;
}

}  // namespace

std::shared_ptr<ScriptRealm> ScriptRealm::Make(duk_context* ctx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state) return nullptr;
  duk_context* maker = ActiveContext(ctx);
  // What may fail in the library's own memory comes first, or is undone by the destructor once the
  // realm is whole.
  std::shared_ptr<ScriptRealm> realm(new ScriptRealm());
  const uint32_t id = state->memory().OpenRealm();
  if (state->by_number_.size() <= id) state->by_number_.resize(id + 1, nullptr);
  // The thread and its built-ins are counted as the new realm's: the maker's thread runs the safe
  // call that makes them in its own realm, with the new realm's number.
  MakeThread made;
  duk_int_t rc;
  {
    RealmInForceScope own(maker, nullptr);
    const uint32_t maker_realm = engine::ThreadRealm(maker);
    engine::SetThreadRealm(maker, id);
    rc = duk_safe_call(maker, PushRealmThread, &made, 0, 1);
    engine::SetThreadRealm(maker, maker_realm);
  }
  if (rc != DUK_EXEC_SUCCESS) {
    // Read as data: the engine's error for a refused request, most often.
    const DukErrorException error(maker, rc, true);
    KLOGE(LOG_MODULE_JS, "a script realm cannot be made: {}", error.what());
    state->memory().CloseRealm(id);
    return nullptr;
  }
  duk_pop(maker);
  realm->state_ = state;
  realm->id_ = id;
  realm->ctx_ = made.thread;
  engine::SetThreadRealm(realm->ctx_, id);
  realm->thread_ = std::move(made.held);
  state->by_thread_[realm->ctx_] = realm.get();
  state->by_number_[id] = realm.get();
  return realm;
}

ScriptRealm::~ScriptRealm() {
  if (!state_) return;
  // Nothing of its code runs any more, whoever kept its functions or coroutines.
  engine::CloseRealm(ctx_);
  if (state_->current_ == this) state_->set_current(nullptr);
  // The first thread may not keep a realm in force that goes (a function running there keeps its
  // own realm alive, and puts the realm below it back when it returns).
  if (state_->main_ && !engine::RunsFunction(state_->main_) && engine::RealmInForce(state_->main_) == ctx_)
    engine::ExchangeRealm(state_->main_, nullptr);
  state_->copies_.DropRealm(ctx_);
  // Each step is the engine's work, which may meet memory refused: one that fails leaves the others
  // to run, and nothing is thrown out of here.
  duk_context* main = state_->main_;
  ReleaseInEngine(main, [&](duk_context* c) { dukglue::detail::RefManager::forget_realm(c, ctx_); });
  state_->by_thread_.erase(ctx_);
  state_->by_number_[id_] = nullptr;
  // What other realms were handed of its objects shows nothing from now on, and keeps none of it.
  if (shown_) ReleaseInEngine(main, [&](duk_context* c) { EmptyViewsOfRealm(c, id_); });
  // The views made for it are found no more: its number may be given again.
  state_->views().ForgetRealm(id_);
  // What of its code still waits runs no more: once pending again its finalizers are dropped, and
  // what they kept goes with the next collections.
  if (held_ > 0) ReleaseInEngine(main, [&](duk_context* c) { state_->ReleaseHeld(c, *this); });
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

RealmInForceScope::RealmInForceScope(duk_context* ctx, duk_context* realm)
    : ctx_(ctx), saved_(engine::ExchangeRealm(ctx, realm)) {}

RealmInForceScope::~RealmInForceScope() { engine::ExchangeRealm(ctx_, saved_); }

LibraryRealmScope::LibraryRealmScope(duk_context* ctx) : scope_(ActiveContext(ctx), RealmOfLibrary(ctx)) {}

DukValue NewObjectIn(duk_context* ctx, duk_context* realm) {
  duk_context* active = ActiveContext(ctx);
  RealmInForceScope in(active, realm);
  duk_push_object(active);
  return DukValue::take_from_stack(active, -1);
}

duk_context* CallContextOf(duk_context* ctx, duk_idx_t idx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state) return ctx;
  duk_context* realm = engine::FunctionRealm(ctx, idx);
  if (!realm) return ctx;
  // A realm that went (its item is gone) has no thread to take the call: the engine refuses the
  // call where it is made.
  duk_context* home = state->RealmOfThread(realm) ? realm : engine::HeapMain(ctx);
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
