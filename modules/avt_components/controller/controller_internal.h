// Small steps the controller's operations share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/controller/controller_manager.h"

namespace Controller {

class ControllerGlobalParams;
class ControllerManager;
class Instance;
class SceneParams;

// Templates 0 to 11 and 18 to 21: bundles kept as components of instances.
bool IsInstanceLevel(BundleTemplateType type);
// Templates 0 to 9.
bool IsMeshType(BundleTemplateType type);
// The scene's handle, or all bits set without a scene (for log lines).
uint32_t SceneHandleOf(const std::shared_ptr<SceneParams>& scene);
// The bundle item's script property "UUID" becomes 0, so its next binding builds its component
// again; nothing when the handle names no live item with a script object.
void ResetItemUUID(int handle);

// One queue of every instance drawn this frame, in handle order.
void DrawQueue(std::map<int, std::shared_ptr<Instance>>& instances, const std::shared_ptr<ControllerGlobalParams>& g,
               const std::shared_ptr<SceneParams>& s, Constants::RENDERQUEUE queue);

// Runs body on the scene of that handle; false, with nothing changed or logged, when there is none.
template <class Body>
bool OnScene(const ControllerManager& controller, unsigned int handle, Body&& body) {
  std::shared_ptr<SceneParams> scene;
  if (!controller.QuerySceneBySceneHandle(scene, handle) || !scene) return false;
  body(*scene);
  return true;
}

// Makes the scene the controller's current scene and, with an instance, the instance the
// scene's current instance, for the scope's life; both selections come back when it ends, also
// when an exception passes.
class SelectionScope {
 public:
  SelectionScope(ControllerManager& manager, std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance);
  ~SelectionScope();
  SelectionScope(const SelectionScope&) = delete;
  SelectionScope& operator=(const SelectionScope&) = delete;

 private:
  ControllerManager& m_manager;
  std::shared_ptr<SceneParams> m_scene;
  std::shared_ptr<SceneParams> m_previous_scene;
  std::shared_ptr<Instance> m_previous_instance;
  bool m_with_instance;
};

}  // namespace Controller
