#include "modules/avt_components/instance/face_detail_component.h"

#include "core/raw_item.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "script/duk_value.h"

namespace Controller {

FaceDetailComponent::FaceDetailComponent(DukValue& description, bool use_small) : m_use_small(use_small) {
  InitComponentID(description);
  m_handle = description["handle"].as_int(0);
  m_resource_name = GlobalsName(BundleItemOf(description).get(), "");
}

}  // namespace Controller
