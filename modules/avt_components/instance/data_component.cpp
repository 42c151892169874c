#include "modules/avt_components/instance/data_component.h"

#include "core/raw_item.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "script/duk_value.h"

namespace Controller {

DataComponent::DataComponent(DukValue& description) {
  InitComponentID(description);
  m_handle = description["handle"].as_int(0);
  m_resource_name = GlobalsName(BundleItemOf(description).get(), "unknow");
}

// The configuration tables come with the data bundles; this bundle has none yet.
void DataComponent::Update(const std::shared_ptr<SceneParams>&, const std::shared_ptr<ControllerGlobalParams>&) {}

}  // namespace Controller
