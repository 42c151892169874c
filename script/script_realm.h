// Realms: each item's script runs in a realm of its own within the one script heap (a thread
// with a new global environment), with its own global object, built-ins and Duktape object, and
// the library's globals and classes installed into it. A script function runs in the realm it was
// made in, whoever calls it (the engine puts its realm in force); a call into an item from the
// library runs on the thread of the function's realm.
//
// The library works on one thread of the heap at a time, the active one (ActiveContext): the
// thread that runs now, else the heap's first thread. On the heap's first thread, while it runs
// no function, the realm in force is the realm of the item the library works for (RealmScope), so
// what the library makes for an item is that item's; with no item it is the library's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "duktape.h"
#include "script/duk_value_decl.h"
#include "script/realm_copy.h"
#include "script/script_memory.h"
#include "script/source_view_table.h"

namespace kelo {

class ScriptRealm;

// The paths the library installed a realm's natives under, by each native's block: they live as
// long as the realm, held by what the library installed (script/native_path.h).
using NativePaths = std::unordered_map<const void*, std::string>;

// The library's record of a heap: its memory and its realms.
class ScriptHeapState {
 public:
  ScriptHeapState();
  ScriptMemory& memory() { return memory_; }
  RealmCopies& copies() { return copies_; }
  void set_main(duk_context* main) { main_ = main; }
  ScriptRealm* current() const { return current_; }
  // The library works for realm (null: its own) from now on.
  void set_current(ScriptRealm* realm);
  // The item realm whose thread is realm, or null (the library's own, or not a realm).
  ScriptRealm* RealmOfThread(duk_context* realm) const;
  // The item realm of that number, or null (the library's own, 0, or a realm that went).
  ScriptRealm* RealmNumbered(uint32_t number) const {
    return number < by_number_.size() ? by_number_[number] : nullptr;
  }
  // The thread of the realm of that number: the library's own for 0, null for a realm that went.
  duk_context* ThreadOfRealm(uint32_t number) const;
  // The number of a realm (its thread): 0 for the library's own, or anything that is not a realm.
  uint32_t NumberOfRealm(duk_context* realm) const;
  // The number of the realm whose code made the heap object, string or buffer at idx.
  uint32_t MakerOf(duk_context* ctx, duk_idx_t idx) { return memory_.RealmOfBlock(duk_get_heapptr(ctx, idx)); }
  // The handler every view of another realm's object has (script/source_view.h), once made.
  void* view_handler() const { return view_handler_; }
  void set_view_handler(void* handler) { view_handler_ = handler; }
  // The one view of each object another realm sees, and the methods each realm read from another's
  // objects, kept weakly.
  ViewTable& views() { return views_; }
  // Every realm made and not yet gone, by its thread.
  const std::unordered_map<duk_context*, ScriptRealm*>& realms() const { return by_thread_; }
  // The paths of the natives of the realm numbered `realm` (the library's own for 0); null for a
  // realm that went.
  NativePaths* NativePathsOf(uint32_t realm);

  // Finalizers of a realm's scripts that wait for a call for that realm (HoldFinalizer in
  // script/script_budget.h): whether any do, one more of realm's, and running those of the realm
  // numbered `realm` now that a call for it has begun.
  bool holds() const { return held_ > 0; }
  // Whether the library declares the work it does for the realms (SetScriptBudgetRealm): a heap
  // without items is worked for by the realm whose code runs, or whose thread a call enters.
  bool declares() const { return declares_; }
  void set_declares() { declares_ = true; }
  void NoteHeld(ScriptRealm& realm);
  void RunHeld(duk_context* ctx, uint32_t realm);

 private:
  friend class ScriptRealm;
  // Puts back what waits for the realm, to run (or, the realm gone, be dropped) now.
  void ReleaseHeld(duk_context* ctx, ScriptRealm& realm);

  ScriptMemory memory_;
  RealmCopies copies_;
  duk_context* main_ = nullptr;
  ScriptRealm* current_ = nullptr;
  std::unordered_map<duk_context*, ScriptRealm*> by_thread_;
  std::vector<ScriptRealm*> by_number_;
  void* view_handler_ = nullptr;
  ViewTable views_;
  NativePaths library_native_paths_;
  size_t held_ = 0;  // of every realm
  bool declares_ = false;
};

// The record of a heap made by the library, or null.
ScriptHeapState* HeapStateOf(duk_context* ctx);

// The thread the library works on in ctx's heap now.
duk_context* ActiveContext(duk_context* ctx);
// The realm (its thread) whose globals the library reads and writes now: the realm in force on the
// running thread (that of the script that called the library's native), else the realm of the
// item the library works for, else the library's own.
duk_context* RealmContext(duk_context* ctx);
// Pushes the global `name` of realm (null: RealmContext's) onto ctx's stack, undefined when there
// is none. Only a plain data property of the realm's global object is read: no script code runs.
void PushRealmGlobal(duk_context* ctx, const char* name, duk_context* realm = nullptr);

// Whether ctx's heap has room below its limit for another realm as large as the last one made
// with the library's globals; otherwise false, with why set to a line that says so.
bool RoomForRealm(duk_context* ctx, std::string* why);

class ScriptRealm {
 public:
  friend class ScriptHeapState;

  // A new realm in ctx's heap, or null when the heap has no memory left for it (logged). The
  // library's globals are not in it yet (InstallInto).
  static std::shared_ptr<ScriptRealm> Make(duk_context* ctx);
  ~ScriptRealm();
  ScriptRealm(const ScriptRealm&) = delete;
  ScriptRealm& operator=(const ScriptRealm&) = delete;

  // The realm's thread: valid while the realm lives.
  duk_context* context() const { return ctx_; }
  uint32_t id() const { return id_; }
  // Whose realm it is (the library's record of the item), null until it is said.
  void* owner() const { return owner_; }
  void set_owner(void* owner) { owner_ = owner; }
  // Another realm was handed a view of one of its objects: the views are emptied when it goes.
  void note_shown() { shown_ = true; }
  NativePaths& native_paths() { return native_paths_; }

 private:
  ScriptRealm() = default;

  DukValue thread_;  // keeps the thread, and with it the realm, reachable
  duk_context* ctx_ = nullptr;
  uint32_t id_ = 0;
  void* owner_ = nullptr;
  bool shown_ = false;
  NativePaths native_paths_;
  ScriptHeapState* state_ = nullptr;
  size_t held_ = 0;  // finalizers of its scripts that wait for a call for it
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

// While it lives, what native code makes on ctx is made in realm (a realm's thread): for native
// work that runs no script code, whether or not a script runs on ctx.
class RealmInForceScope {
 public:
  RealmInForceScope(duk_context* ctx, duk_context* realm);
  ~RealmInForceScope();
  RealmInForceScope(const RealmInForceScope&) = delete;
  RealmInForceScope& operator=(const RealmInForceScope&) = delete;

 private:
  duk_context* ctx_;
  duk_context* saved_;
};

// The library's own realm: the heap's first thread.
duk_context* RealmOfLibrary(duk_context* ctx);

// Where an item's code runs now in ctx's heap: the thread running a script function (or a native
// it called) and the realm in force there; both null while none runs, or the library's realm does.
struct ItemCodeRun {
  duk_context* thread = nullptr;
  duk_context* realm = nullptr;
};
ItemCodeRun RunningItemCodeOf(duk_context* ctx);

// What native code makes on ctx's active thread while it lives is the library's own (values the
// library hands each item a copy of).
class LibraryRealmScope {
 public:
  explicit LibraryRealmScope(duk_context* ctx);

 private:
  RealmInForceScope scope_;
};

// A new empty object of realm (a realm's thread), or of the library's own realm.
DukValue NewObjectIn(duk_context* ctx, duk_context* realm);
inline DukValue LibraryObject(duk_context* ctx) { return NewObjectIn(ctx, RealmOfLibrary(ctx)); }

// fn(realm) for the library's own realm and then each item's (realm is the realm's thread), whatever
// runs now.
template <typename F>
void ForEachRealm(duk_context* ctx, F&& fn) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state) return;
  fn(RealmOfLibrary(ctx));
  for (const auto& entry : state->realms()) fn(entry.first);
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
