#include "modules/avt_components/bundles/mesh_component.h"

#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "script/duk_value.h"

namespace Controller {

MeshComponent::MeshComponent(CRawItem* item) {
  const nlohmann::json info = RawItemReadJsonIfExistNew(item, "builtin_info.json");
  if (info.is_object() && info.contains("name")) InitComponentName(info.at("name").get<std::string>());
  m_resource_name = GlobalsName(item, "unknow");
}

MeshComponent::~MeshComponent() = default;

void MeshComponent::InitComponentID(DukValue& item) {
  Component::InitComponentID(item);
  m_handle = item.is_object() ? item["handle"].as_int(0) : 0;
}

}  // namespace Controller
