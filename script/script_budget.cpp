#include "script/script_budget.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "script/engine_access.h"
#include "script/engine_interrupt.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "utils/thread_owned.h"

namespace kelo {
namespace {

// The coarse monotonic clock: a few milliseconds of grain are nothing against a budget of
// seconds, and reading it costs a fraction of the fine clock, which every guarded step reads.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return time_point(duration(rep(ts.tv_sec) * 1000000000 + ts.tv_nsec));
  }
  // Its grain: time it shows may be as much older than the fine clock's.
  static duration grain() noexcept {
    static const duration g = [] {
      timespec ts{};
      clock_getres(CLOCK_MONOTONIC_COARSE, &ts);
      return duration(rep(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    }();
    return g;
  }
};

std::atomic<int64_t> g_budget_ms{kDefaultScriptTimeBudget.count()};
std::atomic<BudgetRunOutReporter> g_reporter{nullptr};

// A realm the library declared it calls into, and the realm the engine reported running then.
struct Declaration {
  uint32_t realm = 0;
  uint32_t engine = 0;
};

// One realm's time in the running period; an entry of an earlier period counts as empty.
struct Account {
  uint64_t period = 0;
  Clock::duration used{};
  bool run_out = false;   // told to the engine: its code stops
  bool reported = false;  // given to the reporter
};

// Per thread: each thread that calls into a script has its budgets of its own.
struct Budget {
  int exports = 0;      // exported calls running on this thread (nested ones count)
  int depth = 0;        // calls into scripts running on this thread (nested ones count)
  uint64_t period = 0;  // the running period's number: an exported call, or an outermost call
  bool open = false;
  void* heap = nullptr;  // the engine heap of the running call
  // The realm the library declared for what it does from now on (the current item), and the one
  // it declared for a stretch of work (a scope), which comes first.
  Declaration ambient;
  Declaration scoped;
  int scopes = 0;
  // Answers running (AnswerScope), and the realm whose call the outermost one answers.
  int answers = 0;
  uint32_t asker = 0;
  // The realm the time since `since` is charged to, while a call runs.
  uint32_t charging = 0;
  Clock::time_point since;
  std::vector<Account> accounts;  // by realm number
  std::vector<uint32_t> unreported;
  uint64_t stops = 0;  // stops and refusals so far
  // A test's planned stop (PlanBudgetStop): looks to go until it, 0 when none is planned.
  uint64_t stop_countdown = 0;
  uint32_t stop_realm = 0;
  BudgetLookAction stop_action = nullptr;
  std::optional<Clock::duration> stop_left;  // a shortfall, not a stop
  bool count_asks = false;                    // at the asks for the time left, not at the looks
  bool stop_made = false;
  uint64_t looks = 0;  // at items' budgets, since the last plan
  std::chrono::nanoseconds uncharged{};  // waited uncharged in the running period
  bool last_call_stopped = false;
  // In a heap whose work is never declared: the realm whose call's start runs what of it waited
  // (RunHeldFinalizers).
  uint32_t entered = UINT32_MAX;
  // The heap whose work for items the library declares on this thread (SetScriptBudgetRealm).
  void* items_heap = nullptr;
  // The library's realm works for an item without a realm of its own: the items' budget bounds it.
  bool library_for_item = false;
};

// Each thread's budgets, made on its first use and read at every guarded step and engine check
// through a plain pointer (the initial-exec model reaches it without a call into the loader).
__attribute__((tls_model("initial-exec"))) thread_local Budget* t_budget_of_thread = nullptr;
// Set once this thread's budgets are destroyed (the thread or the process ends): finalizers that
// run after that, while static objects go, find no budget and are never stopped.
__attribute__((tls_model("initial-exec"))) thread_local bool t_budget_gone = false;

struct BudgetOwner {
  Budget* budget = nullptr;
  ~BudgetOwner() {
    t_budget_gone = true;
    t_budget_of_thread = nullptr;
    delete budget;
  }
};
KELO_THREAD_OWNED(thread_local BudgetOwner t_budget_owner;)

Budget& MakeBudget() {
  if (t_budget_gone) {
    static Budget* const none = new Budget();  // never stopped, never counted
    return *none;
  }
  t_budget_owner.budget = new Budget();
  t_budget_of_thread = t_budget_owner.budget;
  return *t_budget_of_thread;
}

inline Budget& ThreadBudget() {
  Budget* budget = t_budget_of_thread;
  return __builtin_expect(budget != nullptr, 1) ? *budget : MakeBudget();
}

Clock::duration BudgetDuration() { return std::chrono::milliseconds(g_budget_ms.load(std::memory_order_relaxed)); }

// A realm's budget in a call. The library's own realm in a heap of items is no item: a shorter
// budget a host sets for its items does not bound the library's own work (its collections of what
// destroyed items left, its bookkeeping), which keeps the default. Its work for an item without a
// realm is that item's, in the items' budget.
Clock::duration BudgetOf(uint32_t realm) {
  const Budget& budget = ThreadBudget();
  const bool library = realm == 0 && !budget.library_for_item && budget.items_heap &&
                       (!budget.heap || budget.heap == budget.items_heap);
  return library ? std::max(BudgetDuration(), Clock::duration(kDefaultScriptTimeBudget)) : BudgetDuration();
}

void OpenPeriod() {
  if (ThreadBudget().open || t_budget_gone) return;
  ThreadBudget().open = true;
  ++ThreadBudget().period;
  ThreadBudget().unreported.clear();
  ThreadBudget().uncharged = {};
}

void ClosePeriod() {
  ThreadBudget().open = false;
  if (!t_budget_gone) ThreadBudget().unreported.clear();
}

Account& AccountOf(uint32_t realm) {
  if (t_budget_gone) {
    static thread_local Account none;
    none = Account{};
    return none;
  }
  if (realm >= ThreadBudget().accounts.size()) {
    // Charged from destructors and the engine's checks, where nothing may be thrown: a realm whose
    // account cannot be made (the C++ heap refused) is out of time.
    try {
      ThreadBudget().accounts.resize(realm + 1);
    } catch (const std::bad_alloc&) {
      static thread_local Account out_of_time;
      out_of_time = Account{ThreadBudget().period, {}, true, true};
      return out_of_time;
    }
  }
  Account& account = ThreadBudget().accounts[realm];
  if (account.period != ThreadBudget().period) account = Account{ThreadBudget().period};
  return account;
}

uint32_t EngineRealm() { return ThreadBudget().heap ? engine::RunningRealm(ThreadBudget().heap) : 0; }

const Declaration& Declared() { return ThreadBudget().scopes > 0 ? ThreadBudget().scoped : ThreadBudget().ambient; }

Declaration DeclarationOf(duk_context* ctx, uint32_t realm) {
  return Declaration{realm, ctx ? engine::RunningRealm(engine::HeapOf(ctx)) : 0};
}

// No realm: the library works for none now. Any: a heap without items, between its calls, where
// no finalizer waits.
constexpr uint32_t kNoRealm = UINT32_MAX;
constexpr uint32_t kAnyRealm = UINT32_MAX - 1;

// The realm the library works for now in ctx's heap (script_budget.h), `entering` a call on ctx or
// inside one.
uint32_t WorkRealm(const ScriptHeapState& state, duk_context* ctx, bool entering) {
  const Budget& budget = ThreadBudget();
  // In an answer the library works for the asker alone: nothing of the answering item's waits runs.
  if (budget.answers > 0 && budget.scoped.realm != budget.asker) return kNoRealm;
  if (budget.scopes > 0) return budget.scoped.realm == budget.ambient.realm ? budget.scoped.realm : kNoRealm;
  if (budget.ambient.realm != 0 || state.declares()) return kNoRealm;
  if (budget.entered != kNoRealm) return budget.entered;
  if (entering) return engine::ThreadRealm(ctx);
  return engine::RunningThread(ctx) ? engine::RunningRealm(engine::HeapOf(ctx)) : kAnyRealm;
}

// Who pays for the running code of a realm the library did not declare: the asker, in an answer.
uint32_t ChargedFor(uint32_t running) { return ThreadBudget().answers > 0 ? ThreadBudget().asker : running; }

// Who pays for the work the library declared for a realm: in an answer the asker, also for what
// the answering item does for itself (a call of its own method, a question about its own
// entities); only the library's own bookkeeping is its own.
uint32_t PayerOf(uint32_t declared) { return declared == 0 ? 0 : ChargedFor(declared); }

uint32_t RealmInForce() {
  const uint32_t running = EngineRealm();
  const Declaration& declared = Declared();
  return running == declared.engine ? PayerOf(declared.realm) : ChargedFor(running);
}

// Charges the time since the last charge to the realm it ran for, and goes on charging `next`.
void ChargeAndSwitch(uint32_t next) {
  const Clock::time_point now = Clock::now();
  AccountOf(ThreadBudget().charging).used += now - ThreadBudget().since;
  ThreadBudget().since = now;
  ThreadBudget().charging = next;
}

// Whether a test's plan falls on this point of an item's realm; every point of the planned realm
// counts (of every item's, with none planned).
bool PlannedPointHere(Budget& budget, uint32_t realm) {
  const bool planned = budget.stop_realm == kAnyItemRealm || budget.stop_realm == realm;
  if (planned || budget.stop_realm == 0) ++budget.looks;
  if (budget.stop_countdown == 0 || !planned) return false;
  if (--budget.stop_countdown != 0) return false;
  budget.stop_made = true;
  return true;
}

// A planned shortfall: the account charged up to what it leaves. Whether nothing is left.
bool ChargeShortfall(const Budget& budget, Account& account) {
  account.used = std::max(account.used, BudgetDuration() + Clock::grain() - *budget.stop_left);
  return account.used >= BudgetDuration() + Clock::grain();
}

// Whether a test's planned stop falls on this look at the realm's budget.
bool PlannedStopHere(Budget& budget, uint32_t realm, Account& account) {
  if (realm == 0 || budget.count_asks || !PlannedPointHere(budget, realm)) return false;
  if (budget.stop_left) return ChargeShortfall(budget, account);
  if (!budget.stop_action) return true;
  budget.stop_action(realm);
  return false;
}

// From now on the realm's budget is spent in this exported call; its line is given once.
void RunOut(Account& account, uint32_t realm) {
  account.run_out = true;
  try {
    ThreadBudget().unreported.push_back(realm);
  } catch (const std::bad_alloc&) {
    // Only its line is lost.
  }
}

bool Spent(uint32_t realm) {
  if (!ThreadBudget().open || t_budget_gone) return false;
  if (ThreadBudget().depth > 0 && realm == ThreadBudget().charging) ChargeAndSwitch(realm);
  Account& account = AccountOf(realm);
  if (account.run_out) return true;
  // A grain more, so that no budget ends before its time on the fine clock.
  if (account.used < BudgetOf(realm) + Clock::grain() && !PlannedStopHere(ThreadBudget(), realm, account))
    return false;
  RunOut(account, realm);
  return true;
}

// Gives the reporter each realm that ran out and was not given yet. Runs in library code only,
// after a call into the engine has returned.
void ReportRunOuts() {
  if (t_budget_gone) return;
  while (!ThreadBudget().unreported.empty()) {
    const uint32_t realm = ThreadBudget().unreported.back();
    ThreadBudget().unreported.pop_back();
    Account& account = AccountOf(realm);
    if (account.reported) continue;
    account.reported = true;
    if (BudgetRunOutReporter reporter = g_reporter.load()) reporter(realm);
  }
}

// Whether a call the library makes now is into a realm whose budget is spent: the realm whose code
// makes it (a script calling back into scripts through a native function), or the one the library
// declared for this stretch of its work. The current item alone refuses nothing: the library's own
// work between items runs while an item is current, in that item's realm, and goes on once the
// item's part of the call has ended.
bool CallRefused(duk_context* ctx) {
  const uint32_t running = EngineRealm();
  const Declaration& declared = Declared();
  if (running != declared.engine) {
    if (ThreadBudget().scopes == 0 && !engine::RunningThread(ctx)) return false;
    return Spent(ChargedFor(running));
  }
  return ThreadBudget().scopes > 0 && Spent(PayerOf(ThreadBudget().scoped.realm));
}

void EnterCall() {
  if (ThreadBudget().depth++ != 0) return;
  OpenPeriod();
  ThreadBudget().since = Clock::now();
  ThreadBudget().charging = RealmInForce();
}

void LeaveCall() {
  if (--ThreadBudget().depth != 0) return;
  ChargeAndSwitch(ThreadBudget().charging);
  if (ThreadBudget().exports == 0) ClosePeriod();
}

}  // namespace

std::chrono::milliseconds ScriptTimeBudget() { return std::chrono::milliseconds(g_budget_ms.load()); }

void SetScriptTimeBudget(std::chrono::milliseconds budget) { g_budget_ms.store(budget.count()); }

std::chrono::milliseconds RealmTimeBudget(uint32_t realm) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(BudgetOf(realm));
}

ExportBudgetScope::ExportBudgetScope() {
  if (ThreadBudget().exports++ == 0 && ThreadBudget().depth == 0) OpenPeriod();
}

ExportBudgetScope::~ExportBudgetScope() {
  if (--ThreadBudget().exports != 0 || ThreadBudget().depth != 0) return;
  ReportRunOuts();
  ClosePeriod();
}

namespace {

// Declares anew: the time so far goes to the realm it ran for.
template <typename Change>
void Redeclare(Change&& change) {
  if (ThreadBudget().depth > 0) ChargeAndSwitch(ThreadBudget().charging);
  change();
  if (ThreadBudget().depth > 0) ThreadBudget().charging = RealmInForce();
}

}  // namespace

void SetScriptBudgetRealm(duk_context* ctx, uint32_t realm, bool for_item) {
  if (ScriptHeapState* state = HeapStateOf(ctx)) state->set_declares();
  if (ctx) ThreadBudget().items_heap = engine::HeapOf(ctx);
  ThreadBudget().library_for_item = realm == 0 && for_item;
  Redeclare([&] { ThreadBudget().ambient = DeclarationOf(ctx, realm); });
}

RealmBudgetScope::RealmBudgetScope(duk_context* ctx, uint32_t realm)
    : RealmBudgetScope(realm, DeclarationOf(ctx, realm).engine) {}

RealmBudgetScope::RealmBudgetScope(OnThread on, uint32_t realm)
    : RealmBudgetScope(realm, on.thread ? engine::ThreadRealm(on.thread) : 0) {}

RealmBudgetScope::RealmBudgetScope(uint32_t realm, uint32_t engine_realm)
    : realm_(realm), saved_realm_(ThreadBudget().scoped.realm), saved_engine_realm_(ThreadBudget().scoped.engine) {
  Redeclare([&] {
    ThreadBudget().scoped = Declaration{realm, engine_realm};
    ++ThreadBudget().scopes;
  });
}

RealmBudgetScope::~RealmBudgetScope() {
  Redeclare([&] {
    ThreadBudget().scoped = Declaration{saved_realm_, saved_engine_realm_};
    --ThreadBudget().scopes;
  });
}

bool RealmBudgetScope::spent() const { return Spent(PayerOf(realm_)); }

bool AnswerRunning() { return ThreadBudget().answers > 0; }

AnswerScope::AnswerScope(duk_context* ctx)
    : saved_realm_(ThreadBudget().scoped.realm), saved_engine_realm_(ThreadBudget().scoped.engine) {
  Budget& budget = ThreadBudget();
  const uint32_t asker = budget.answers > 0 ? budget.asker : budget.depth > 0 ? RealmInForce() : Declared().realm;
  Redeclare([&] {
    budget.scoped = DeclarationOf(ctx, asker);
    ++budget.scopes;
    if (budget.answers++ == 0) budget.asker = asker;
  });
}

AnswerScope::~AnswerScope() {
  Budget& budget = ThreadBudget();
  Redeclare([&] {
    budget.scoped = Declaration{saved_realm_, saved_engine_realm_};
    --budget.scopes;
    --budget.answers;
  });
}

ScriptBudgetScope::ScriptBudgetScope(duk_context* ctx) : saved_heap_(ThreadBudget().heap) {
  if (ctx) ThreadBudget().heap = engine::HeapOf(ctx);
  EnterCall();
}

ScriptBudgetScope::~ScriptBudgetScope() {
  LeaveCall();
  ThreadBudget().heap = saved_heap_;
}

bool ScriptBudgetSpent() { return Spent(ThreadBudget().depth > 0 ? RealmInForce() : Declared().realm); }

bool RealmBudgetSpent(uint32_t realm) { return Spent(realm); }

UnchargedWait::UnchargedWait() : start_(std::chrono::steady_clock::now()) {
  if (ThreadBudget().depth > 0) ChargeAndSwitch(ThreadBudget().charging);
}

UnchargedWait::~UnchargedWait() {
  if (t_budget_gone) return;
  if (ThreadBudget().depth > 0) ThreadBudget().since = Clock::now();
  ThreadBudget().uncharged += std::chrono::steady_clock::now() - start_;
}

std::chrono::nanoseconds UnchargedWaited() {
  return ThreadBudget().open && !t_budget_gone ? ThreadBudget().uncharged : std::chrono::nanoseconds(0);
}

ChargedWork::ChargedWork() : start_(std::chrono::steady_clock::now()) {
  // Inside a call into scripts the time is charged as ever; outside, to the realm declared.
  outside_ = ThreadBudget().depth == 0 && ThreadBudget().open && !t_budget_gone;
  if (outside_) realm_ = Declared().realm;
}

ChargedWork::~ChargedWork() {
  if (!outside_ || t_budget_gone || !ThreadBudget().open) return;
  AccountOf(realm_).used += std::chrono::steady_clock::now() - start_;
}

void GLCallEnded() {
  Budget& budget = ThreadBudget();
  if (budget.depth == 0 || t_budget_gone) return;
  // Nothing to charge since the last look, on the clock the budget reads.
  if (Clock::now() == budget.since) return;
  const uint32_t realm = RealmInForce();
  if (realm != budget.charging) ChargeAndSwitch(realm);
  if (Spent(realm)) engine::InterruptSoon(budget.heap);
}

bool DrawRefusedByBudget() {
  Budget& budget = ThreadBudget();
  if (budget.depth == 0 || t_budget_gone) return false;
  const uint32_t realm = RealmInForce();
  // Looked at since the clock last moved: spent only if it was then.
  if (realm == budget.charging && Clock::now() == budget.since) return AccountOf(realm).run_out;
  return Spent(realm);
}

void RunOutForWantOfTime() {
  Budget& budget = ThreadBudget();
  if (!budget.open || t_budget_gone) return;
  const uint32_t realm = budget.depth > 0 ? RealmInForce() : Declared().realm;
  if (realm == 0) return;
  Account& account = AccountOf(realm);
  if (account.run_out) return;
  RunOut(account, realm);
  if (budget.depth > 0) engine::InterruptSoon(budget.heap);
}

uint64_t BudgetPeriod() { return ThreadBudget().period; }

namespace {

// What is left of the budget of the realm in force, and the grain the clock allows beyond it (none
// outside any call).
std::chrono::nanoseconds LeftOfBudget(uint32_t realm, std::chrono::nanoseconds grain) {
  if (Spent(realm)) return std::chrono::nanoseconds(0);
  if (!ThreadBudget().open || t_budget_gone) return BudgetOf(realm);
  return std::max(BudgetOf(realm) + grain - AccountOf(realm).used, std::chrono::nanoseconds(0));
}

uint32_t RealmAsked() { return ThreadBudget().depth > 0 ? RealmInForce() : Declared().realm; }

}  // namespace

// Each ask is a point a test's plan may find the time short at.
std::chrono::nanoseconds RemainingScriptBudget() {
  Budget& budget = ThreadBudget();
  const uint32_t realm = RealmAsked();
  if (budget.count_asks && realm != 0 && budget.open && !t_budget_gone && PlannedPointHere(budget, realm))
    ChargeShortfall(budget, AccountOf(realm));
  return LeftOfBudget(realm, Clock::grain());
}

std::chrono::nanoseconds ScriptBudgetLeft() { return LeftOfBudget(RealmAsked(), std::chrono::nanoseconds(0)); }

bool LastCallStopped() { return ThreadBudget().last_call_stopped; }

void PlanBudgetStop(uint64_t nth, uint32_t realm, BudgetLookAction at) {
  Budget& budget = ThreadBudget();
  budget.stop_countdown = nth;
  budget.stop_realm = realm;
  budget.stop_action = at;
  budget.stop_left.reset();
  budget.count_asks = false;
  budget.stop_made = false;
  budget.looks = 0;
}

void PlanBudgetShortfall(uint64_t nth, uint32_t realm, std::chrono::nanoseconds left, BudgetPoints points) {
  PlanBudgetStop(nth, realm);
  ThreadBudget().stop_left = std::chrono::duration_cast<Clock::duration>(left);
  ThreadBudget().count_asks = points == BudgetPoints::kTimeLeftAsked;
}

uint64_t BudgetLooks() { return ThreadBudget().looks; }

bool PlannedBudgetStopMade() { return ThreadBudget().stop_made; }

void SetBudgetRunOutReporter(BudgetRunOutReporter reporter) { g_reporter.store(reporter); }

namespace {

// The error a stopped or refused call ends with, made under a protected call with the error's
// grace past the memory limits: where even so its memory is refused, the engine's own error for
// that stands in its place.
void PushBudgetStop(duk_context* ctx) {
  const ErrorGraceScope grace(ctx);
  duk_safe_call(
      ctx,
      [](duk_context* c, void*) -> duk_ret_t {
        duk_push_error_object(c, DUK_ERR_RANGE_ERROR, kBudgetStopMessage);
        return 1;
      },
      nullptr, 0, 1);
}

// A call for a realm begins: what of its code waited for one runs first, as its work.
void RunFinalizersOfWork(duk_context* ctx) {
  const ScriptHeapState* state = HeapStateOf(ctx);
  if (!state || !state->holds()) return;
  const uint32_t work = WorkRealm(*state, ctx, true);
  if (work != 0 && work != kNoRealm) RunHeldFinalizers(ctx, work);
}

}  // namespace

void RunHeldFinalizers(duk_context* ctx, uint32_t realm) {
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state || !state->holds()) return;
  Budget& budget = ThreadBudget();
  const uint32_t entered = budget.entered;
  budget.entered = realm;
  state->RunHeld(ctx, realm);
  budget.entered = entered;
}

duk_int_t BudgetedSafeCall(duk_context* ctx, duk_safe_call_function func, void* udata, duk_idx_t nargs,
                           duk_idx_t nrets) {
  ScriptBudgetScope budget(ctx);
  RunFinalizersOfWork(ctx);
  if (CallRefused(ctx)) {
    duk_pop_n(ctx, nargs);
    PushBudgetStop(ctx);
    for (duk_idx_t i = 1; i < nrets; ++i) duk_push_undefined(ctx);
    ++ThreadBudget().stops;
    ThreadBudget().last_call_stopped = true;
    return DUK_EXEC_ERROR;
  }
  const uint64_t stops = ThreadBudget().stops;
  const duk_int_t rc = duk_safe_call(ctx, func, udata, nargs, nrets);
  ThreadBudget().last_call_stopped = ThreadBudget().stops != stops;
  ReportRunOuts();
  return rc;
}

bool HoldFinalizer(duk_context* heap_main, duk_context* owner) {
  if (!owner || owner == heap_main) return false;
  ScriptHeapState* state = HeapStateOf(heap_main);
  ScriptRealm* realm = state ? state->RealmOfThread(owner) : nullptr;
  // A gone realm's finalizer is dropped as it comes up; the realm worked for runs its own.
  if (!realm) return false;
  const uint32_t work = WorkRealm(*state, heap_main, false);
  if (work == realm->id() || work == kAnyRealm) return false;
  state->NoteHeld(*realm);
  return true;
}

FinalizerBudget::FinalizerBudget(duk_context* heap_main, duk_context* owner, duk_context* thread) {
  if (!owner) return;
  const ScriptHeapState* state = HeapStateOf(heap_main);
  const bool library = owner == heap_main;
  const ScriptRealm* realm = state && !library ? state->RealmOfThread(owner) : nullptr;
  // A realm that is neither the library's nor a live item's is the realm of an item that is gone.
  gone_ = state && !library && !realm;
  if (gone_) return;
  // Whatever callable it is, its natives act for that realm, and what it makes is that realm's.
  thread_ = thread;
  saved_realm_ = engine::ExchangeRealm(thread, owner);
  realm_.emplace(RealmBudgetScope::OnThread{thread}, realm ? realm->id() : 0);
}

FinalizerBudget::~FinalizerBudget() {
  realm_.reset();
  if (thread_) engine::ExchangeRealm(thread_, saved_realm_);
}

}  // namespace kelo

// The engine's execution-timeout check (the copied duk_config.h names it), asked every few
// hundred thousand instructions, or their worth of work in the engine's native code
// (cmake/Duktape.cmake), and at the first instruction of each finalizer. Once a realm's budget is
// spent the check stays true while that realm's code runs, so the error passes every catch of its
// scripts.
extern "C" int kelo_script_timed_out(void*) {
  auto& budget = kelo::ThreadBudget();
  if (budget.depth == 0) return 0;
  const uint32_t realm = kelo::RealmInForce();
  if (realm != budget.charging) kelo::ChargeAndSwitch(realm);
  if (!kelo::Spent(realm)) return 0;
  ++budget.stops;
  return 1;
}
