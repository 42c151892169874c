// The process-wide avatar controller, as far as item binding, destruction, GL release and the
// full-path frame reach it. Scenes, instances and components come with the avatar controller
// itself; until then no controller is set up: it binds and unbinds nothing, has no GL objects to
// release, and its frame queries give the answers of a controller without a scene.
#pragma once

#include <cstdint>

#include <glm/vec4.hpp>

#include "core/ecs/avatar_engine.h"
#include "core/ecs/avatar_entity_manager.h"

class DukValue;

namespace Controller {

// It is also the engine the scenes build their avatar entity systems on.
class ControllerManager : public Kelo::FEngine {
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

  // The frame's questions. Without a current scene: the frame draws the camera image, needs no
  // AI work, runs no post-processing and clears to (0, 0, 0, 0).
  bool IsNeedRenderCamera() const;
  int64_t GetAIType() const;
  bool IfNeedPostProcessor() const;
  glm::vec4 GetClearColor() const;
  // The current scene's update and render into the current target; nothing without a scene.
  void MainLoop();
  // OnUpdate, then Preprocess and RenderNonFace, of the ordinary items bound to the current scene;
  // false when there is no controller.
  bool KeloBundlesOnUpdate();
  bool KeloBundlesRenderNonFace(int frame_id, int face_count, float focal_length);

  // Set by the frame driver before MainLoop: the render draws the camera image first.
  bool camera_in_avatar_render = false;
  // The avatar entity allocator; instance handles come from it.
  Kelo::FEntityManager* m_entity_manager = &Kelo::FEntityManager::Get();

  ControllerManager(const ControllerManager&) = delete;
  ControllerManager& operator=(const ControllerManager&) = delete;

 private:
  ControllerManager() = default;
};

}  // namespace Controller
