// The identity of a bundle item as the controller reads it from the item's script object.
#pragma once

#include <string>

#include "modules/avt_components/bundles/bundle_template_type.h"

class DukValue;

namespace Controller {

// True for a controller resource (the object has "is_controller_resource_bundle" of its own) with
// a "name" and a "handle": name, handle and the template type of the name are written. A failing
// test logs which one failed and leaves the outputs as they were.
bool QueryBundleInfo(DukValue& item, std::string& name, int& handle, BundleTemplateType& type);

}  // namespace Controller
