#include "script/script_budget.h"

#include <atomic>

namespace kelo {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_budget_ms{kDefaultScriptTimeBudget.count()};

// Per thread: each thread that calls into a script has its own budget.
struct Budget {
  Clock::time_point deadline = Clock::time_point::max();
  int depth = 0;
  // What the finalizers run inside the outermost call may still take without its paying for it.
  Clock::duration finalizer_allowance{};
  int exports = 0;       // exported calls running on this thread (nested ones count)
  bool started = false;  // the budget runs: a call into a script has started it
  const void* owner = nullptr;         // whose scripts the library calls now (an item)
  const void* budget_owner = nullptr;  // whose scripts the running budget is for
};
thread_local Budget t_budget;

}  // namespace

std::chrono::milliseconds ScriptTimeBudget() { return std::chrono::milliseconds(g_budget_ms.load()); }

void SetScriptTimeBudget(std::chrono::milliseconds budget) { g_budget_ms.store(budget.count()); }

namespace {

void StartBudget() {
  t_budget.budget_owner = t_budget.owner;
  t_budget.deadline = Clock::now() + ScriptTimeBudget();
  t_budget.finalizer_allowance = ScriptTimeBudget();
  t_budget.started = true;
}

void EndBudget() {
  t_budget.deadline = Clock::time_point::max();
  t_budget.started = false;
}

}  // namespace

ExportBudgetScope::ExportBudgetScope() { ++t_budget.exports; }

ExportBudgetScope::~ExportBudgetScope() {
  if (--t_budget.exports == 0 && t_budget.depth == 0) EndBudget();
}

void SetScriptBudgetOwner(const void* owner) { t_budget.owner = owner; }

ScriptBudgetScope::ScriptBudgetScope() {
  if (t_budget.depth++ != 0) return;
  if (!(t_budget.exports > 0 && t_budget.started && t_budget.budget_owner == t_budget.owner)) StartBudget();
}

ScriptBudgetScope::~ScriptBudgetScope() {
  if (--t_budget.depth == 0 && t_budget.exports == 0) EndBudget();
}

SeparateScriptBudgetScope::SeparateScriptBudgetScope()
    : start_(Clock::now()),
      saved_deadline_(t_budget.deadline),
      saved_allowance_(t_budget.finalizer_allowance),
      saved_depth_(t_budget.depth),
      inside_(t_budget.depth > 0 || t_budget.started) {
  // Inside a call (or an exported call whose budget runs), the finalizers share what is left of
  // its allowance; outside one, a budget.
  t_budget.deadline = start_ + (inside_ ? saved_allowance_ : Clock::duration(ScriptTimeBudget()));
  t_budget.finalizer_allowance = {};
  t_budget.depth = 1;
}

SeparateScriptBudgetScope::~SeparateScriptBudgetScope() {
  const Clock::duration took = Clock::now() - start_;
  t_budget.depth = saved_depth_;
  if (inside_) {
    // A run begun within the allowance is excused whole, the moment its stop took included; once
    // the allowance is spent the call pays for its finalizers as for its own code.
    const Clock::duration excused = saved_allowance_ > Clock::duration{} ? took : Clock::duration{};
    t_budget.deadline = saved_deadline_ + excused;
    t_budget.finalizer_allowance = took < saved_allowance_ ? saved_allowance_ - took : Clock::duration{};
  } else {
    t_budget.deadline = Clock::time_point::max();
  }
}

bool ScriptBudgetSpent() {
  return (t_budget.depth > 0 || t_budget.started) && Clock::now() >= t_budget.deadline;
}

duk_int_t BudgetedSafeCall(duk_context* ctx, duk_safe_call_function func, void* udata, duk_idx_t nargs,
                           duk_idx_t nrets) {
  ScriptBudgetScope budget;
  return duk_safe_call(ctx, func, udata, nargs, nrets);
}

}  // namespace kelo

// The engine's execution-timeout check (the copied duk_config.h names it), asked every few
// hundred thousand instructions, or their worth of work in the engine's native code
// (cmake/Duktape.cmake). Once true it stays true until the outermost call has returned, so the
// error passes every catch of the script.
extern "C" int kelo_script_timed_out(void*) {
  const auto& budget = kelo::t_budget;
  return budget.depth > 0 && kelo::Clock::now() >= budget.deadline;
}
