// A scene's lights: the default set of the controller bundle, the light components the scene's
// light bundles made and the current set the scene draws with. Light fades, rotation, animation
// and the light uniform buffers come with the lights.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/avt_components/bundles/light_component.h"
#include "modules/avt_components/bundles/scene_lights.h"

namespace Controller {

class LightSystem {
 public:
  // The current set is a set of its own, a copy of the default one (or a fresh set without it).
  explicit LightSystem(std::shared_ptr<SceneLights> default_lights);

  // Appends a light component made from the bundle (a bundle added twice makes two) and selects it.
  void AddLightBundle(std::shared_ptr<LightBundle> bundle);
  // Removes every light component of that bundle handle; when one went, the default lights are
  // current again. False when none had the handle.
  bool RemoveLightBundle(int handle);

  std::vector<std::shared_ptr<LightComponent>> m_components;
  std::shared_ptr<SceneLights> m_default_lights;
  // Index into m_components of the selected component; -1 selects the default lights.
  int32_t m_current_index = -1;
  std::shared_ptr<SceneLights> m_current_lights;
  bool m_dirty = true;
  bool enable_hdr = false;
};

}  // namespace Controller
