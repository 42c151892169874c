// The mesh component and mesh object an item prepares at creation for a mesh package, so that
// the first binding takes them instead of reading the package under the global mutex.
#include <exception>
#include <stdexcept>
#include <memory>

#include "core/item_factory.h"
#include "core/raw_item.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "utils/log.h"

namespace kelo {

void AddAvatarMeshAssets(CRawItem& item) {
  using Controller::GLReleasableObject;
  using Controller::MeshComponent;
  using Controller::MeshComponentObject;
  try {
    auto component =
        std::make_unique<GLReleasableObject<MeshComponent>>(std::in_place, &item, MeshComponent::GlobalMutex::Take);
    auto object =
        std::make_unique<GLReleasableObject<MeshComponentObject>>(std::in_place, &item, component.get(), false);
    item.m_assets.reserve(item.m_assets.size() + 2);
    item.m_assets.push_back({component.release(), 0});
    item.m_assets.push_back({object.release(), 1});
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: the avatar mesh of the package is refused: {}", "AddAvatarMeshAssets", e.what());
    // The line above says what is wrong; item creation adds only that it failed.
    throw std::runtime_error("the avatar mesh of the package is refused");
  }
}

}  // namespace kelo
