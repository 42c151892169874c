// A scene's lights: the default set of the controller bundle and the current set the scene
// draws with. Only the construction a scene makes is here yet; light components, fades,
// rotation and the light uniform buffers come with the lights.
#pragma once

#include <memory>

#include "modules/avt_components/bundles/scene_lights.h"

namespace Controller {

class LightSystem {
 public:
  // The current set is a set of its own, a copy of the default one (or a fresh set without it).
  explicit LightSystem(std::shared_ptr<SceneLights> default_lights);

  std::shared_ptr<SceneLights> m_default_lights;
  std::shared_ptr<SceneLights> m_current_lights;
};

}  // namespace Controller
