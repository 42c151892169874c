// The instance's share of the scene render.
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"

namespace Controller {

// The composition of the head texture comes with the instance's appearance; until then the
// mesh objects draw with the head texture they hold.
void Instance::CompositeMainTexture(std::shared_ptr<SceneParams>, std::shared_ptr<ControllerGlobalParams>) {}

void Instance::Render(std::shared_ptr<ControllerGlobalParams> global, std::shared_ptr<SceneParams> scene,
                      Constants::RENDERQUEUE queue, Constants::RENDER_MODE mode) {
  for (const std::shared_ptr<MeshComponentObject>& object : mesh_objects)
    if (object) object->Render(this, queue, static_cast<int32_t>(mode), scene, global);
}

}  // namespace Controller
