#include "modules/controller/controller_manager.h"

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

}  // namespace Controller
