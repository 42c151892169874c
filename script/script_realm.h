// Realms: each item's script runs in a realm of its own within the one script heap (a thread
// with a new global environment), with its own global object, built-ins and Duktape object, and
// the library's globals and classes installed into it. Objects pass freely between realms; a call
// into a script function runs on the thread of the realm the function was made in, so its
// literals and built-ins are its realm's.
//
// The library works on one thread of the heap at a time, the active one (ActiveContext): the
// thread that runs now, else the heap's first thread, whose realm is the library's own. What the
// library makes outside any script is made there, so no item's prototypes reach it. The globals it
// reads and writes outside any script ("Vantelisk") are those of the realm of the item it works
// for (RealmScope, RealmContext).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "duktape.h"
#include "script/duk_value_decl.h"
#include "script/script_memory.h"

namespace kelo {

class ScriptRealm;

// The library's record of a heap: its memory and its realms.
class ScriptHeapState {
 public:
  ScriptHeapState();
  ScriptMemory& memory() { return memory_; }
  ScriptRealm* current() const { return current_; }
  void set_current(ScriptRealm* realm) { current_ = realm; }
  ScriptRealm* RealmOfGlobal(void* global) const;
  // Every realm made and not yet gone, by its global object.
  const std::unordered_map<void*, ScriptRealm*>& realms() const { return by_global_; }

 private:
  friend class ScriptRealm;
  ScriptMemory memory_;
  ScriptRealm* current_ = nullptr;
  std::unordered_map<void*, ScriptRealm*> by_global_;
};

// The record of a heap made by the library, or null.
ScriptHeapState* HeapStateOf(duk_context* ctx);

// The thread the library works on in ctx's heap now.
duk_context* ActiveContext(duk_context* ctx);
// The thread whose realm's globals the library reads and writes now: the running one (but for the
// library's own thread, which runs only the library's work and finalizers), else the realm of the
// item the library works for, else the library's own.
duk_context* RealmContext(duk_context* ctx);
// Pushes that realm's global `name` onto ctx's stack (undefined when there is none). No script
// code runs.
void PushRealmGlobal(duk_context* ctx, const char* name);

class ScriptRealm {
 public:
  // A new realm in ctx's heap, or null when the heap has no memory left for it (logged). The
  // library's globals are not in it yet (InstallInto).
  static std::shared_ptr<ScriptRealm> Make(duk_context* ctx);
  ~ScriptRealm();
  ScriptRealm(const ScriptRealm&) = delete;
  ScriptRealm& operator=(const ScriptRealm&) = delete;

  // The realm's thread: valid while the realm lives.
  duk_context* context() const { return ctx_; }
  uint32_t id() const { return id_; }

 private:
  ScriptRealm() = default;

  DukValue thread_;  // keeps the thread, and with it the realm, reachable
  duk_context* ctx_ = nullptr;
  void* global_ = nullptr;
  uint32_t id_ = 0;
  ScriptHeapState* state_ = nullptr;
};

// The library works for this realm (null: its own) until the scope ends.
class RealmScope {
 public:
  RealmScope(duk_context* ctx, ScriptRealm* realm);
  ~RealmScope();
  RealmScope(const RealmScope&) = delete;
  RealmScope& operator=(const RealmScope&) = delete;

 private:
  ScriptHeapState* state_;
  ScriptRealm* saved_ = nullptr;
};

// fn() for the library's own realm and then each item's, with the library working for it.
template <typename F>
void ForEachRealm(duk_context* ctx, F&& fn) {
  ScriptHeapState* state = HeapStateOf(ctx);
  {
    RealmScope library(ctx, nullptr);
    fn();
  }
  if (!state) return;
  for (const auto& entry : state->realms()) {
    RealmScope realm(ctx, entry.second);
    fn();
  }
}

// Makes the engine's error hooks of ctx's realm names that cannot be assigned.
void LockEngineHooks(duk_context* ctx);

// Where a call of the script function at idx on ctx's stack runs: the thread of the realm the
// function was made in, when that thread can take a call now; ctx otherwise.
duk_context* CallContextOf(duk_context* ctx, duk_idx_t idx);

// duk_call_method of the function, this and nargs arguments on top of ctx's stack, run on the
// thread CallContextOf names; the result (or the error, thrown again on ctx) comes back to ctx.
void CallMethodInItsRealm(duk_context* ctx, duk_idx_t nargs);

}  // namespace kelo
