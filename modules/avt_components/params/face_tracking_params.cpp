// Parameters that decide how face tracking drives an instance's head. The head reset returns a
// draw-call-replacing head to its package.
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/log.h"

namespace Controller {

void ControllerManager::RegisterFaceTrackingParams() {
  m_param_setters["reset_head"] = &ControllerManager::ParamSetterResetHead;
  m_capi_setters["vkResetInstanceHead"] = &ControllerManager::ParamSetterResetHead;
}

bool ControllerManager::ParamSetterResetHead(const std::string& key, std::vector<float>& values) {
  if (values.empty() || !(values[0] > 0.5f)) return true;
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  MeshComponentObject* head = instance->state->head_mesh_object;
  if (head) {
    head->ResetBlendShapeAndMaterial(m_global_params);
    instance->face_component_array.clear();
  } else {
    KLOGE(LOG_MODULE_AVT, "head component is null! can't reset head.");
  }
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, true);
  return head != nullptr;
}

}  // namespace Controller
