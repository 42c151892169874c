/*
 * Takes the handle and name from the script description, then derives the template type and
 * component kind from that name.
 */
#include "modules/avt_components/bundles/base_bundle.h"

#include "script/duk_value.h"

namespace Controller {

void BaseBundle::InitBaseBundle(DukValue& bundle) {
  handle = bundle["handle"].as_int(0);
  name = bundle["name"].as_string("");
  templateType = GetBundleTemplateType(name);
  componentKind = BundleComponentKind(templateType);
}

}  // namespace Controller
