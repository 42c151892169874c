// The package behind a bound bundle's script description, and the name the package gives itself.
#pragma once

#include <memory>
#include <string>

class CRawItem;
class DukValue;

namespace Controller {

// The live item of the context's item table under the description's "handle"; null when there
// is none.
std::shared_ptr<CRawItem> BundleItemOf(DukValue& description);
// The "name" of the package's globals.json when it is a string, else the fallback. A
// globals.json that is not JSON raises the JSON library's parse error.
std::string GlobalsName(CRawItem* item, const std::string& fallback);

}  // namespace Controller
