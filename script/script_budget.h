// The time budget of the library's calls into scripts. Every protected call or evaluation the
// library makes runs under it: a script still running when its budget is spent, in its own code or
// in one of the engine's built-ins, is stopped by the engine with a script error ("RangeError:
// execution timeout") that no script can catch, and the library's caller goes on as after any
// other script error. The library's own native functions are never stopped inside: the script is
// stopped once they return.
#pragma once

#include <chrono>

#include "duktape.h"

namespace kelo {

// A few seconds: far above any frame, short enough that a script that never ends gives the
// global mutex back.
inline constexpr std::chrono::milliseconds kDefaultScriptTimeBudget{3000};

std::chrono::milliseconds ScriptTimeBudget();
// For tests, which lower it to see a stop quickly.
void SetScriptTimeBudget(std::chrono::milliseconds budget);

// One exported call of the library on this thread: every call into one item's scripts it makes,
// and the finalizers that run inside them, share one budget, started by the first of them (so not
// while the call waits for the global mutex). The library's own reads of an item's properties, its
// calls into the item and its release of the values they return cannot add up to more; another
// item's scripts, called next, get a budget of their own, so one item cannot stop the others.
class ExportBudgetScope {
 public:
  ExportBudgetScope();
  ~ExportBudgetScope();
  ExportBudgetScope(const ExportBudgetScope&) = delete;
  ExportBudgetScope& operator=(const ExportBudgetScope&) = delete;
};

// Whose scripts (an item; null for the library's own) the library calls on this thread from now on.
void SetScriptBudgetOwner(const void* owner);

// Marks one call of the library into a script on this thread. The outermost one starts the budget,
// unless an exported call has started it already; calls a script makes back into scripts through
// native functions share it.
class ScriptBudgetScope {
 public:
  ScriptBudgetScope();
  ~ScriptBudgetScope();
  ScriptBudgetScope(const ScriptBudgetScope&) = delete;
  ScriptBudgetScope& operator=(const ScriptBudgetScope&) = delete;
};

// Code the engine runs on an item's behalf in the middle of another call (the finalizers it runs
// after a collection): the interrupted call does not pay for it, so no item's finalizers use up
// another item's budget. That call's deadline moves on by the time taken, for as long as the
// finalizers run inside it have taken less than one budget all told; after that it pays for them,
// so the call still ends within about two. Outside any call they have a budget of their own.
class SeparateScriptBudgetScope {
 public:
  SeparateScriptBudgetScope();
  ~SeparateScriptBudgetScope();
  SeparateScriptBudgetScope(const SeparateScriptBudgetScope&) = delete;
  SeparateScriptBudgetScope& operator=(const SeparateScriptBudgetScope&) = delete;

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point saved_deadline_;
  std::chrono::steady_clock::duration saved_allowance_;
  int saved_depth_;
  bool inside_;
};

// Whether this thread's budget is running and spent: a call into a script would stop at once.
bool ScriptBudgetSpent();

// duk_safe_call under a budget scope.
duk_int_t BudgetedSafeCall(duk_context* ctx, duk_safe_call_function func, void* udata, duk_idx_t nargs,
                           duk_idx_t nrets);

}  // namespace kelo
