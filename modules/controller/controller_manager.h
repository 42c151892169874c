// The process-wide avatar controller, as far as item binding, destruction and GL release reach
// it. Scenes, instances and components come with the avatar controller itself; until then the
// controller holds none, so it binds and unbinds nothing and has no GL objects to release.
#pragma once

class DukValue;

namespace Controller {

class ControllerManager {
 public:
  static ControllerManager& GetInstance();

  // 1 when the item's bundle was bound to the scene (instance false) or avatar instance
  // (instance true) named by handle; 0 when there is no such scene or instance, or it refused.
  int OnBind(unsigned int handle, bool instance, DukValue& item);
  // 1 when the item's component was detached there; 0 otherwise.
  int OnUnbind(unsigned int handle, bool instance, DukValue& item);
  // Drops what the controller built from a marked item everywhere; 0 when it knows nothing of it.
  int OnUnbindAll(DukValue& item);
  // Releases the GL objects of every avatar resource registered for GL release.
  void ReleaseGLResources();

  ControllerManager(const ControllerManager&) = delete;
  ControllerManager& operator=(const ControllerManager&) = delete;

 private:
  ControllerManager() = default;
};

}  // namespace Controller
