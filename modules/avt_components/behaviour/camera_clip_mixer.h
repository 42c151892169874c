// A scene's camera animation: one clip mixer per projection mode and the animation camera.
// Only the set-up a new scene makes is here yet; the mixers come with camera animation.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

namespace Controller {

class ControllerGlobalParams;

class CameraClipMixer {
 public:
  CameraClipMixer() = default;

  // Sets the mixer up for the scene's render camera.
  void Init(std::shared_ptr<ControllerGlobalParams>, float /*fov*/, float /*orth_size*/, glm::vec3 /*eye*/,
            glm::vec3 /*center*/, glm::vec3 /*up*/) {}
};

}  // namespace Controller
