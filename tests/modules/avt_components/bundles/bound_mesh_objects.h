// Mesh objects bound to instances as far as the light bounds see them: each of a mesh component
// with a UUID of its own, entered under an item name into the scene's avatar items, so the avatar
// system knows its body part.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/item_packages.h"

namespace kelo::test {

// Items whose names begin "head" are of the body part "head".
inline void ClassifyHeads(Controller::SceneParams& scene) {
  scene.avatar_system.UpdateBundleResourceTypeMap({{"head", "head"}}, {{"head", {"head"}}});
}

class BoundMeshObjects {
 public:
  std::shared_ptr<Controller::MeshComponentObject> Add(Controller::SceneParams& scene, Controller::Instance& instance,
                                                       const std::string& item, const std::vector<float>& box) {
    auto package = PackageItem(WithEmptyMesh({}));
    auto component = Controller::MakeGLReleasable<Controller::MeshComponent>(package.get());
    component->m_uuid = static_cast<int32_t>(100 + components_.size());
    auto object = Controller::MakeGLReleasable<Controller::MeshComponentObject>(package.get(), component.get(), false);
    object->m_bounding_box = box;
    auto& avatars = scene.avatar_system;
    avatars.AddItem(avatars.FGetInstance(instance.entity), static_cast<uint32_t>(component->m_uuid), item, {});
    instance.mesh_objects.push_back(object);
    components_.push_back(component);
    return object;
  }

 private:
  std::vector<std::shared_ptr<Controller::MeshComponent>> components_;
};

}  // namespace kelo::test
