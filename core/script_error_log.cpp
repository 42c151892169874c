#include "core/script_error_log.h"

#include <iterator>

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

void ReportBudgetRunOut(uint32_t realm) {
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
