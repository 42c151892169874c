// A data bundle (templates "data", "item_data", "eyelid", "deformation_value", "age_level") as a
// component of the avatar controller. Only the bundle's identity is here; its tables and
// configuration values come with the data bundles.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/avt_components/instance/component.h"

namespace Controller {

class ControllerGlobalParams;

class DataComponent : public Component {
 public:
  // The identity from the description ("UUID", "name", "handle") and the resource name from the
  // package's globals.json ("unknow" without one).
  explicit DataComponent(DukValue& description);

  void ReleaseGLResources() override {}
  // Copies the bundle's configuration into the scene and the global data.
  void Update(const std::shared_ptr<SceneParams>& scene, const std::shared_ptr<ControllerGlobalParams>& global);

  // The item handle of the package.
  int32_t m_handle = 0;
};

}  // namespace Controller
