// The instance's share of the frame's drawing: its visible mesh objects per render queue, the
// end of its frame, and the dynamic bones stepped, reset or refreshed about its root bone.
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

void Instance::Render(std::shared_ptr<ControllerGlobalParams> global_params, std::shared_ptr<SceneParams> scene,
                      Constants::RENDERQUEUE queue, Constants::RENDER_MODE mode) {
  for (size_t i = 0; i < mesh_objects.size(); ++i) {
    // Held for its draw: a draw may change the list.
    const std::shared_ptr<MeshComponentObject> object = mesh_objects[i];
    if (!object || !object->m_visible) continue;
    object->Render(this, queue, static_cast<int32_t>(mode), scene, global_params);
  }
}

void Instance::Postprocess() {
  if (!state->colours_to_check.empty()) ReportUnreachedColours();
  state->appearance_dirty = false;
  state->transform_dirty = false;
}

void Instance::UpdateDynamicBone(std::shared_ptr<SceneParams> scene, double delta_time, Constants::RENDER_MODE) {
  if (!scene || !scene->enable_dynamicbone) return;
  state->animator->UpdateDynamicBone(delta_time, state->RootBoneMatrix());
}

void Instance::ResetDynamicBone(bool immediate) { state->animator->ResetDynamicBone(immediate, state->RootBoneMatrix()); }

void Instance::RefreshDynamicBone(bool immediate) {
  state->animator->RefreshDynamicBone(immediate, state->RootBoneMatrix());
}

}  // namespace Controller
