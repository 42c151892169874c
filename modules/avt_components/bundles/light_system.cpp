#include "modules/avt_components/bundles/light_system.h"

#include <algorithm>
#include <utility>

namespace Controller {

LightSystem::LightSystem(std::shared_ptr<SceneLights> default_lights)
    : m_default_lights(std::move(default_lights)), m_current_lights(MakeGLReleasable<SceneLights>()) {
  if (m_default_lights) *m_current_lights = *m_default_lights;
}

void LightSystem::AddLightBundle(std::shared_ptr<LightBundle> bundle) {
  m_components.push_back(std::make_shared<LightComponent>(std::move(bundle)));
  m_current_index = static_cast<int32_t>(m_components.size()) - 1;
  m_dirty = true;
}

bool LightSystem::RemoveLightBundle(int handle) {
  const auto removed = std::remove_if(m_components.begin(), m_components.end(),
                                      [handle](const auto& c) { return c->m_bundle_handle == handle; });
  if (removed == m_components.end()) return false;
  m_components.erase(removed, m_components.end());
  *m_current_lights = m_default_lights ? *m_default_lights : *MakeGLReleasable<SceneLights>();
  m_current_index = -1;
  m_dirty = true;
  return true;
}

}  // namespace Controller
