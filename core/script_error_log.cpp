#include "core/script_error_log.h"

#include <iterator>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "script/item_script.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/log.h"

namespace kelo {

namespace {

// Read only when a line names the item, so a script's own reads of its object see no extra one.
std::string ScriptName(const CRawItem& item) {
  const std::shared_ptr<DukValue> script = g_context.ScriptOf(&item);
  const RealmBudgetScope budget(g_context.m_jscontext.get(), ItemRealmId(&item));
  // Once the item's budget is spent a read would only be refused (a proxy's trap, a getter).
  if (!script || budget.spent()) return {};
  try {
    const DukValue name = ScriptGetValue(*script, "name");
    return name.type() == DukValue::STRING ? name.as_string() : std::string();
  } catch (const std::exception&) {
    return {};  // a getter that throws leaves the item unnamed
  }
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

void ReportBudgetRunOut(uint32_t realm) {
  const CRawItem* item = ItemOfRealm(realm);
  // An item whose script object is not made yet is refused with a line of its own.
  if (item && !g_context.ScriptOf(item)) return;
  if (item)
    KLOGE(LOG_MODULE_JS, "{}: duk error:{}", ItemLabel(item), kBudgetStopText);
  else
    KLOGE(LOG_MODULE_JS, "duk error:{}", kBudgetStopText);
}

[[maybe_unused]] const bool kReporterSet = (SetBudgetRunOutReporter(ReportBudgetRunOut), true);

}  // namespace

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
