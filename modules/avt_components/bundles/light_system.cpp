#include "modules/avt_components/bundles/light_system.h"

#include <utility>

namespace Controller {

LightSystem::LightSystem(std::shared_ptr<SceneLights> default_lights)
    : m_default_lights(std::move(default_lights)), m_current_lights(MakeGLReleasable<SceneLights>()) {
  if (m_default_lights) *m_current_lights = *m_default_lights;
}

}  // namespace Controller
