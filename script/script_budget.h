// The time budget of the library's calls into scripts. Every realm (each item's, and the library's
// own, realm 0) has one budget per exported call, counted across all of that realm's work in the
// call however the call interleaves realms: its callbacks in every stage, the library's reads of
// its properties, its finalizers, and the engine's collections they start. A script of a realm
// whose budget is spent, in its own code or in one of the engine's built-ins, is stopped by the
// engine with a script error ("RangeError: execution timeout") that none of that realm's code can
// catch; a call into that realm is refused at once for the rest of the exported call, and the
// library's caller goes on with the other realms as after any other script error. The library's
// own native functions are never stopped inside: the script is stopped once they return.
//
// Whose time runs is "the realm in force": the realm the engine reports running code for
// (engine::RunningRealm), or, while the engine reports what it reported when the library declared
// a realm, the realm the library declared it calls into (an item it reads or calls, a finalizer
// it runs). While an item's code answers another's call (AnswerScope), all
// of the answer is charged to the asker instead, what the library declares for the answering item
// itself in it included (a call of its own method, a question about its own entities); only the
// library's own bookkeeping keeps its own budget. Time is charged to the realm in
// force at each of the engine's time checks and at each entry into and return from a call.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "duktape.h"

namespace kelo {

// A few seconds: far above any frame, short enough that a script that never ends gives the
// global mutex back.
inline constexpr std::chrono::milliseconds kDefaultScriptTimeBudget{3000};

// The message of the budget's stop, as the engine makes it (cmake/duktape/06-budget-tick.patch),
// and the error's text.
inline constexpr char kBudgetStopMessage[] = "execution timeout";
inline constexpr char kBudgetStopText[] = "RangeError: execution timeout";

std::chrono::milliseconds ScriptTimeBudget();
// For tests, which lower it to see a stop quickly.
void SetScriptTimeBudget(std::chrono::milliseconds budget);
// A realm's budget in the calls on this thread: ScriptTimeBudget, or, for the library's own realm
// in the heap of items working for no item, at least kDefaultScriptTimeBudget.
std::chrono::milliseconds RealmTimeBudget(uint32_t realm);

// One exported call of the library on this thread: every realm's budget starts with it, and lasts
// for all of it (nested exported calls share it). Only the time in calls into scripts counts, so
// not the wait for the global mutex.
class ExportBudgetScope {
 public:
  ExportBudgetScope();
  ~ExportBudgetScope();
  ExportBudgetScope(const ExportBudgetScope&) = delete;
  ExportBudgetScope& operator=(const ExportBudgetScope&) = delete;
};

// The realm (0: the library's own) the library calls into on this thread from now on, in ctx's
// heap; for_item where the library's realm works for an item without a realm of its own.
void SetScriptBudgetRealm(duk_context* ctx, uint32_t realm, bool for_item);

// The same until the scope ends, when the realm declared before is back.
class RealmBudgetScope {
 public:
  RealmBudgetScope(duk_context* ctx, uint32_t realm);
  // For code the engine is about to run on `thread` (a finalizer), whose realm the engine reports
  // while that code's own realm is not known to it.
  struct OnThread {
    duk_context* thread;
  };
  RealmBudgetScope(OnThread on, uint32_t realm);
  ~RealmBudgetScope();
  RealmBudgetScope(const RealmBudgetScope&) = delete;
  RealmBudgetScope& operator=(const RealmBudgetScope&) = delete;

  // Whether the realm's budget is spent: a call into it would be refused.
  bool spent() const;

 private:
  RealmBudgetScope(uint32_t realm, uint32_t engine_realm);

  uint32_t realm_;
  uint32_t saved_realm_;
  uint32_t saved_engine_realm_;
};

// While it lives, what runs answers the call of the realm charged when it began (of the outermost
// answer, when answers nest): a call one item's code makes into another's (through a view of it,
// or StoryBoard). The answering code's time, and that of whatever it calls in turn, is the asker's;
// once the asker's budget is spent the answer stops as the asker's code would, and a call made for
// the asker is refused. The answering item's own budget is left alone, and its code that waits for
// a call of its own (its finalizers) does not run in the answer.
class AnswerScope {
 public:
  explicit AnswerScope(duk_context* ctx);
  ~AnswerScope();
  AnswerScope(const AnswerScope&) = delete;
  AnswerScope& operator=(const AnswerScope&) = delete;

 private:
  uint32_t saved_realm_;
  uint32_t saved_engine_realm_;
};

// Whether an answer runs on this thread: what the library runs now for any item is the asker's.
bool AnswerRunning();

// Marks one call of the library into a script on this thread, in ctx's heap (null: the heap of
// the call around it). The outermost one starts the realms' budgets unless an exported call has
// started them; calls a script makes back into scripts through native functions share them.
class ScriptBudgetScope {
 public:
  explicit ScriptBudgetScope(duk_context* ctx = nullptr);
  ~ScriptBudgetScope();
  ScriptBudgetScope(const ScriptBudgetScope&) = delete;
  ScriptBudgetScope& operator=(const ScriptBudgetScope&) = delete;

 private:
  void* saved_heap_;
};

// Whether the budget of the realm in force is spent: a call into a script would be refused.
bool ScriptBudgetSpent();
// Whether that realm's budget is spent in this exported call.
bool RealmBudgetSpent(uint32_t realm);
// What is left of the budget of the realm in force, as ScriptBudgetSpent reads it: for work the
// library does on its behalf that it times itself (a program built in the shader trial process).
// The whole budget outside any call.
std::chrono::nanoseconds RemainingScriptBudget();
// What is left of it as a line tells it: the budget less the realm's time so far, without the grain
// of the clock that RemainingScriptBudget gives beyond it.
std::chrono::nanoseconds ScriptBudgetLeft();

// While it lives, the time that passes on this thread is charged to no realm: a wait of the
// library's own that no item's work brought about (the start of the shader trial process), which
// the library bounds itself.
class UnchargedWait {
 public:
  UnchargedWait();
  ~UnchargedWait();
  UnchargedWait(const UnchargedWait&) = delete;
  UnchargedWait& operator=(const UnchargedWait&) = delete;

 private:
  std::chrono::steady_clock::time_point start_;
};
// How long this thread's exported call (or outermost call into scripts) has waited uncharged so
// far: the library bounds that per call.
std::chrono::nanoseconds UnchargedWaited();

// While it lives, the time that passes on this thread is the realm in force's, also where no call
// into scripts runs (the library's work for the current item between its calls: a draw of its
// program whose build the shader trial tries first).
class ChargedWork {
 public:
  ChargedWork();
  ~ChargedWork();
  ChargedWork(const ChargedWork&) = delete;
  ChargedWork& operator=(const ChargedWork&) = delete;

 private:
  std::chrono::steady_clock::time_point start_;
  uint32_t realm_ = 0;
  bool outside_ = false;
};

// A GL call of the library ended on this thread: its time is charged at once to the realm in
// force, and once that realm's budget is spent its code stops at its next step
// (cmake/duktape/70-check-at-next-step.patch), however few instructions it runs after.
void GLCallEnded();
// Whether a draw made now would be for a realm whose budget is spent: it is not made.
bool DrawRefusedByBudget();
// The library refuses work of the realm in force for want of the time left of its budget (a
// program whose build would not end within it): that realm's time is taken as run out here, so its
// part of the call ends as at any stop of its budget, with the same line, and what it was
// building is left undone for its next call, never taken for a failure. The library's own realm
// is left alone.
void RunOutForWantOfTime();

// The number of the running period on this thread (an exported call, or an outermost call into
// scripts outside one): whatever the host did between two differs.
uint64_t BudgetPeriod();

// For tests of what a stop leaves wherever it falls: from now on the nth look at the budget of
// `realm` on this thread (kAnyItemRealm: of any item's realm, as for one being made) finds it
// spent, as though its time ran out at that moment, and every look after it in the same exported
// call does too (nth 0: none); or, with `at`, that look calls at(realm) instead (a test refuses
// the realm's next request for memory there) and finds the budget as it is. Every look at the
// budget of `realm` (of any item's with kAnyItemRealm, or with realm 0) counts, a stop made or
// not, so a test learns how many there are in a stretch of work from the count.
inline constexpr uint32_t kAnyItemRealm = UINT32_MAX;
using BudgetLookAction = void (*)(uint32_t realm);
void PlanBudgetStop(uint64_t nth, uint32_t realm, BudgetLookAction at = nullptr);
// The same points, or only the library's asks for what is left of the budget (RemainingScriptBudget:
// where it weighs a build against the time left), where the nth finds only `left` of the realm's
// budget (its time charged up to there), and those after it find what the clock then says: time
// runs short at that moment, and whatever the library does with so little left (a build it refuses
// for want of time) and the stop once it is gone follow from it. BudgetLooks counts those points.
enum class BudgetPoints { kLooks, kTimeLeftAsked };
void PlanBudgetShortfall(uint64_t nth, uint32_t realm, std::chrono::nanoseconds left,
                         BudgetPoints points = BudgetPoints::kLooks);
uint64_t BudgetLooks();
// Whether the planned look was reached.
bool PlannedBudgetStopMade();

// Told of each realm whose budget ran out, once per exported call, as soon as the library's call
// in which it ran out has returned; the library names the item in one line.
using BudgetRunOutReporter = void (*)(uint32_t realm);
void SetBudgetRunOutReporter(BudgetRunOutReporter reporter);

// duk_safe_call under a budget scope. Refused in a realm whose budget is spent: nothing runs, the
// nargs inputs are popped and the call fails with the budget's error.
duk_int_t BudgetedSafeCall(duk_context* ctx, duk_safe_call_function func, void* udata, duk_idx_t nargs,
                           duk_idx_t nrets);
// Whether this thread's last BudgetedSafeCall was refused, or stopped something, its own realm's
// code or another's it ran.
bool LastCallStopped();

// The engine's side (cmake/duktape/). The finalizers pending in a heap run under a
// ScriptBudgetScope. A finalizer a script set (Duktape.fin), whatever callable it is, is the work of
// the realm whose code set it: while the library works for another realm it waits (HoldFinalizer),
// all it reaches kept, until a call for its own realm runs it there; it runs with that realm in
// force and under that realm's budget (FinalizerBudget), and once its realm is gone it is dropped
// unrun. A finalizer the library set always runs: it releases what the library made.
//
// The library works for a realm while it runs a stretch of work it declared for that realm
// (RealmBudgetScope) with that realm's item current (SetScriptBudgetRealm): the item's callbacks,
// creation, destruction and the parameter and binding calls made on it. In a heap whose work the
// library never declares (one used without items) it works for the realm whose code runs, or whose
// thread a call enters, and between calls nothing waits.

// Runs what of the realm's code waited for a call for it (its finalizers), as its work: a call for
// it begins, or it goes.
void RunHeldFinalizers(duk_context* ctx, uint32_t realm);

// Whether a script's finalizer, pending in heap_main's heap, waits: its realm (owner) is an item's
// the library does not work for now. Counted for that realm, whose next call runs it.
bool HoldFinalizer(duk_context* heap_main, duk_context* owner);

// A finalizer about to run on `thread`; owner: the realm whose script set it, null for the library's.
class FinalizerBudget {
 public:
  FinalizerBudget(duk_context* heap_main, duk_context* owner, duk_context* thread);
  ~FinalizerBudget();
  FinalizerBudget(const FinalizerBudget&) = delete;
  FinalizerBudget& operator=(const FinalizerBudget&) = delete;

  // False when the finalizer's realm has spent its budget, or is gone: it is not run.
  bool may_run() const { return !gone_ && (!realm_ || !realm_->spent()); }

 private:
  bool gone_ = false;
  duk_context* thread_ = nullptr;  // whose realm in force is put back
  duk_context* saved_realm_ = nullptr;
  std::optional<RealmBudgetScope> realm_;
};

namespace engine {

// Puts the finalizers held for realm (a realm's thread) back among the heap's pending ones, with
// those whose finalizer is the library's by now.
void ReleaseHeldFinalizers(duk_context* ctx, duk_context* realm);
// Runs the heap's pending finalizers now, unless the engine holds them back where it stands.
void RunPendingFinalizers(duk_context* ctx);

}  // namespace engine

}  // namespace kelo
