#include "modules/avt_components/bundles/mesh_component_object.h"

#include "modules/avt_components/bundles/mesh_component.h"

namespace Controller {

MeshComponentObject::MeshComponentObject(CRawItem*, MeshComponent* component, bool) : meshComponent(component) {}

BundleTemplateType MeshComponentObject::GetNameEnum() const {
  return meshComponent ? meshComponent->m_name_enum : BundleTemplateType::Unknown;
}

int32_t MeshComponentObject::GetUUID() const { return meshComponent ? meshComponent->m_uuid : 0; }

std::string MeshComponentObject::GetName() const { return meshComponent ? meshComponent->m_name : std::string(); }

int32_t MeshComponentObject::GetHandle() const { return meshComponent ? meshComponent->m_handle : 0; }

// The materials come with the mesh renderer; until then there is nothing to derive.
void MeshComponentObject::UpdateInstaceState(Instance*, int, const std::shared_ptr<SceneParams>&,
                                             const std::shared_ptr<ControllerGlobalParams>&) {}

}  // namespace Controller
