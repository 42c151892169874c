/*
 * Looks up the package behind a script description in the global context's item table, and takes a
 * package's own name from its globals.json, with the caller's fallback when there is none.
 */
#include "modules/avt_components/instance/bundle_item.h"

#include "core/kelo_context.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "script/duk_value.h"

namespace Controller {

std::shared_ptr<CRawItem> BundleItemOf(DukValue& description) {
  if (!description.is_object()) return nullptr;
  return g_context.ItemAt(description["handle"].as_int(0));
}

std::string GlobalsName(CRawItem* item, const std::string& fallback) {
  const nlohmann::json globals = RawItemReadJsonNew(item, "globals.json");
  // A missing or empty file reads as JSON null, which is not an object, so it ends at the fallback
  // too.
  if (globals.is_object()) {
    const auto it = globals.find("name");
    if (it != globals.end() && it->is_string()) return it->get<std::string>();
  }
  return fallback;
}

}  // namespace Controller
