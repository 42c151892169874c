// The instance's share of the scene render.
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"

namespace Controller {

// The blendshape, matrix-upload and composition steps come with the instance's pose and
// appearance; until then the mesh objects draw with what they already hold.
void Instance::ComputeBlendshape(std::shared_ptr<SceneParams>) {}
void Instance::UpdateMVPUniformBuffer() {}
void Instance::CompositeMainTexture(std::shared_ptr<SceneParams>, std::shared_ptr<ControllerGlobalParams>) {}

void Instance::Render(std::shared_ptr<ControllerGlobalParams> global, std::shared_ptr<SceneParams> scene,
                      Constants::RENDERQUEUE queue, Constants::RENDER_MODE mode) {
  for (const std::shared_ptr<MeshComponentObject>& object : mesh_objects)
    if (object) object->Render(this, queue, static_cast<int32_t>(mode), scene, global);
}

}  // namespace Controller
