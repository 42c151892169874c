#include "core/script_error_log.h"

#include <iterator>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "script/item_script.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo {

namespace {

// Read only when a line names the item, so a script's own reads of its object see no extra one.
std::string ScriptName(const CRawItem& item) {
  const std::shared_ptr<DukValue> script = g_context.ScriptOf(&item);
  // Once the call's budget is spent a read would only stop again (a proxy's trap, a getter).
  if (!script || ScriptBudgetSpent()) return {};
  try {
    const DukValue name = ScriptGetValue(*script, "name");
    return name.type() == DukValue::STRING ? name.as_string() : std::string();
  } catch (const std::exception&) {
    return {};  // a getter that throws leaves the item unnamed
  }
}

}  // namespace

std::string ItemLabel(const CRawItem* item) {
  if (!item) return "no item";
  std::string label = fmt::format("item {}", item->m_handle);
  const std::string name = item->m_name.empty() ? ScriptName(*item) : item->m_name;
  if (!name.empty()) fmt::format_to(std::back_inserter(label), " ({})", name);
  return label;
}

void LogScriptError(uint64_t module, const CRawItem* item, const std::exception& error, std::string_view form) {
  if (item)
    KLOGE(module, "{}: {}{}", ItemLabel(item), form, error.what());
  else
    KLOGE(module, "{}{}", form, error.what());
}

}  // namespace kelo
