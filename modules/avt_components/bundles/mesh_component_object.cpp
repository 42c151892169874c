#include "modules/avt_components/bundles/mesh_component_object.h"

#include "modules/avt_components/bundles/mesh_component.h"
#include "utils/log.h"

namespace Controller {

MeshComponentObject::MeshComponentObject(CRawItem*, MeshComponent* component, bool) : m_mesh_component(component) {}

BundleTemplateType MeshComponentObject::GetNameEnum() const {
  return m_mesh_component ? m_mesh_component->m_name_enum : BundleTemplateType::Unknown;
}

int32_t MeshComponentObject::GetUUID() const {
  if (m_mesh_component) return m_mesh_component->m_uuid;
  KLOGE(LOG_MODULE_AVT, "{}: invalid UUID", "MeshComponentObject::GetUUID");
  return 0;
}

std::string MeshComponentObject::GetName() const { return m_mesh_component ? m_mesh_component->m_name : std::string(); }

int32_t MeshComponentObject::GetHandle() const { return m_mesh_component ? m_mesh_component->m_handle : 0; }

// The materials come with the mesh renderer; until then there is nothing to derive.
void MeshComponentObject::UpdateInstaceState(Instance*, int, const std::shared_ptr<SceneParams>&,
                                             const std::shared_ptr<ControllerGlobalParams>&) {}

}  // namespace Controller
