// What the main loop calls of the scene render, the tracking intake and the instance's bounds,
// collisions and bone positions, in the shape those layers give them; each does the least the
// loop needs until its layer fills it.
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"

namespace Controller {

bool ControllerManager::Render() { return m_controller_handle != 0 && m_current_scene != nullptr; }

void ControllerManager::ProcessFaceTracking() {}

void ControllerManager::ProcessHumanAnimationDriver() {}

void Instance::CreateBoneCollision(std::shared_ptr<SceneParams>) {}

std::vector<float> Instance::ComputeLocalBoundingBox(const std::vector<float>& init) { return init; }

std::vector<float> Instance::GetBoneWorldPos(std::string) { return {}; }

}  // namespace Controller
