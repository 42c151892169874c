#include "modules/avt_components/controller/controller_manager.h"

namespace Controller {

ControllerManager& ControllerManager::GetInstance() {
  static ControllerManager* instance = new ControllerManager();  // lives until the process ends
  return *instance;
}

// No scene or instance exists yet, so every look-up fails.
int ControllerManager::OnBind(unsigned int, bool, DukValue&) { return 0; }
int ControllerManager::OnUnbind(unsigned int, bool, DukValue&) { return 0; }
int ControllerManager::OnUnbindAll(DukValue&) { return 0; }
void ControllerManager::ReleaseGLResources() {}

bool ControllerManager::IsNeedRenderCamera() const { return true; }
int64_t ControllerManager::GetAIType() const { return 0; }
bool ControllerManager::IfNeedPostProcessor() const { return false; }
glm::vec4 ControllerManager::GetClearColor() const { return glm::vec4(0.0f); }
void ControllerManager::MainLoop() {}
bool ControllerManager::KeloBundlesOnUpdate() { return false; }
bool ControllerManager::KeloBundlesRenderNonFace(int, int, float) { return false; }

}  // namespace Controller
