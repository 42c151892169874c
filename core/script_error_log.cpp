#include "core/script_error_log.h"

#include <iterator>

#include "core/gl/context_seam.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "script/dukglue/detail_errors.h"
#include "script/duk_value.h"
#include "script/realm_copy.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/log.h"
#include "script/value_reader.h"

namespace kelo {

namespace {

// Read only when a line names the item, so a script's own reads of its object see no extra one.
// Read as data, as the library's own work: a line may be logged in another item's call, or once
// the item's budget is spent (its stop's line), where none of this item's code runs.
std::string ScriptName(const CRawItem& item) {
  const std::shared_ptr<DukValue> script = g_context.ScriptOf(&item);
  const RealmBudgetScope budget(g_context.m_jscontext.get(), 0);
  if (!script || !script->is_object() || budget.spent()) return {};
  std::string name;
  script->push();
  try {
    dukglue::detail::safe_run(script->context(), 1, 0, [&name](duk_context* c, duk_idx_t object) -> duk_ret_t {
      if (PushDataProperty(c, object, "name") && duk_is_string(c, -1) && !duk_is_symbol(c, -1))
        ReadCText(c, -1, name);
      return 0;
    });
  } catch (const std::exception&) {
    return {};
  }
  return name;
}

// The realm of the creation refused for its stop in this call, until its stop is reported: its
// number may be another realm's later.
uint32_t g_stop_said_by_creation = 0;

// The item without a script of its own whose stop was said last, and in which call: its work is
// charged to the library's realm, so its stop is said for it, once a call.
struct RealmlessStop {
  uint64_t period = 0;
  const CRawItem* item = nullptr;
};
RealmlessStop g_realmless_stop;

// The item the library works for now when it has no realm of its own; null for any other work.
const CRawItem* RealmlessWorkingItem() {
  const KeloContext::ScriptCaller caller = g_context.CallingScript();
  return caller.item && !caller.item->m_realm ? caller.item : nullptr;
}

// The last item without a realm the library worked for, by its handle, and in which call.
struct RealmlessWork {
  uint64_t period = 0;
  int handle = 0;
};
RealmlessWork g_realmless_work;

// The item without a realm whose work the library's realm paid for in this call, when its budget
// ran out: the one working now, else the last one, while it lives.
const CRawItem* RealmlessPayee() {
  if (const CRawItem* now = RealmlessWorkingItem()) return now;
  if (g_realmless_work.period != BudgetPeriod()) return nullptr;
  const int handle = g_realmless_work.handle;
  if (handle <= 0 || static_cast<size_t>(handle) >= g_context.m_items.size()) return nullptr;
  return g_context.m_items[static_cast<size_t>(handle)].get();
}

void SayStopOnce(const CRawItem* item) {
  if (g_realmless_stop.period == BudgetPeriod() && g_realmless_stop.item == item) return;
  g_realmless_stop = {BudgetPeriod(), item};
  const UnheldLines said;
  KLOGE(LOG_MODULE_JS, "{}: {}", ItemLabel(item), BudgetStopText());
}

void ReportBudgetRunOut(uint32_t realm) {
  if (const CRawItem* realmless = realm == 0 ? RealmlessPayee() : nullptr) {
    SayStopOnce(realmless);
    return;
  }
  if (realm != 0 && realm == g_stop_said_by_creation) {
    g_stop_said_by_creation = 0;
    return;
  }
  const CRawItem* item = ItemOfRealm(realm);
  // An item whose script object is not made yet is refused with a line of its own.
  if (item && !g_context.ScriptOf(item)) return;
  const std::string who = item ? ItemLabel(item) : realm == 0 ? "the library" : "an item that is gone";
  // Said whatever the work it stopped in holds back.
  const UnheldLines said;
  KLOGE(LOG_MODULE_JS, "{}: {}", who, BudgetStopText(RealmTimeBudget(realm)));
}

[[maybe_unused]] const bool kReporterSet = (SetBudgetRunOutReporter(ReportBudgetRunOut), true);

}  // namespace

void StopSaidByCreation(uint32_t realm) { g_stop_said_by_creation = realm; }

void NoteRealmlessWork(const CRawItem* item) { g_realmless_work = {BudgetPeriod(), item->m_handle}; }

bool SayWorkingItemStopped() {
  const CRawItem* item = RealmlessWorkingItem();
  if (item) SayStopOnce(item);
  return item != nullptr;
}

// The item whose realm it is, by the realm's own record (an item being made is in no table yet).
const CRawItem* ItemOfRealm(uint32_t realm) {
  const ScriptHeapState* heap = HeapStateOf(g_context.m_jscontext.get());
  if (!heap || realm == 0) return nullptr;
  for (const auto& [thread, own] : heap->realms()) {
    if (own->id() == realm) return static_cast<const CRawItem*>(own->owner());
  }
  return nullptr;
}

std::string BudgetStopText() { return BudgetStopText(ScriptTimeBudget()); }

std::string BudgetStopText(std::chrono::milliseconds budget) {
  return fmt::format("stopped, its {}{}", budget.count(), kBudgetStopEnd);
}

std::string ItemLabel(const CRawItem* item) {
  if (!item) return "no item";
  std::string label = fmt::format("item {}", item->m_handle);
  const std::string name = item->m_name.empty() ? ScriptName(*item) : item->m_name;
  if (!name.empty()) fmt::format_to(std::back_inserter(label), " ({})", name);
  return label;
}

uint32_t ItemRealmId(const CRawItem* item) { return item && item->m_realm ? item->m_realm->id() : 0; }

void LogScriptError(uint64_t module, const CRawItem* item, const std::exception& error, std::string_view form) {
  if (item) {
    if (RealmBudgetSpent(ItemRealmId(item))) return;
    KLOGE(module, "{}: {}{}", ItemLabel(item), form, error.what());
  } else {
    KLOGE(module, "{}{}", form, error.what());
  }
}

}  // namespace kelo
