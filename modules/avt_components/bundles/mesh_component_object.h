// One avatar instance's object made from a mesh component: its identity comes from the
// component. Only the identity and the visibility switch are here; the object's own copy of
// the mesh, its materials and its drawing come with the mesh renderer. It may also be one of
// the objects an item owns, prepared when the item was created, for the first binding to take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/raw_item.h"
#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/instance/gl_releasable.h"

namespace Controller {

class ControllerGlobalParams;
class Instance;
class MeshComponent;
class SceneParams;

// The base of the per-instance objects made from bundle components.
class ComponentObject : public GLReleasable {};

class MeshComponentObject : public ComponentObject, public CRawItem::Asset::Object {
 public:
  // The component must outlive the object: the controller drops a component only once no
  // instance holds an object of it.
  MeshComponentObject(CRawItem* item, MeshComponent* component, bool use_low_resolution_tex);

  void ReleaseGLResources() override {}

  // The component's bundle template type; Unknown without a component.
  BundleTemplateType GetNameEnum() const;
  // The component's UUID (0, logged, without a component) and template name ("" without one).
  int32_t GetUUID() const;
  std::string GetName() const;
  // The bundle handle of the package.
  int32_t GetHandle() const;
  // Derives again the instance state the object's materials feed.
  void UpdateInstaceState(Instance* instance, int flag, const std::shared_ptr<SceneParams>& scene,
                          const std::shared_ptr<ControllerGlobalParams>& global);

  MeshComponent* m_mesh_component = nullptr;  // the package it was built from; outlives the object
  bool m_visible = true;
  uint32_t m_ar_mask_mode = 0;
  // In the mesh's own space: minimum x, y, z, then maximum x, y, z.
  std::vector<float> m_bounding_box = std::vector<float>(6, 0.0f);
  // 1 for the head and body material family.
  int32_t materialType = 0;
};

}  // namespace Controller
