// The identity shared by avatar bundle objects that are not components (such as light bundles):
// the carrying item's handle and the bundle's template, read from its script description.
#pragma once

#include <cstdint>
#include <string>

#include "modules/avt_components/bundles/bundle_template_type.h"

class DukValue;

namespace Controller {

class BaseBundle {
 public:
  virtual ~BaseBundle() = default;

  // Fills handle, name, templateType and componentKind from the description's "handle" and
  // "name" (0 and "" when missing, undefined or null); a derived bundle calls it first.
  void InitBaseBundle(DukValue& bundle);

  int32_t handle = 0;
  std::string name;
  BundleTemplateType templateType = BundleTemplateType::Unknown;
  int32_t componentKind = 9;
  // What the bundle's own JSON calls it; filled by the derived bundle.
  std::string declaredName;
};

}  // namespace Controller
