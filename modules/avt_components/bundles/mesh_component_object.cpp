#include "modules/avt_components/bundles/mesh_component_object.h"

#include "modules/avt_components/instance/component.h"
#include "utils/log.h"

namespace Controller {

int32_t MeshComponentObject::GetUUID() const {
  if (m_mesh_component) return m_mesh_component->m_uuid;
  KLOGE(LOG_MODULE_AVT, "{}: invalid UUID", "MeshComponentObject::GetUUID");
  return 0;
}

}  // namespace Controller
