/*
 * Holds the light components of a scene and decides which light set is shown. A set moves in one
 * direction: from the selected component or the defaults into m_unturned, and from there, copied
 * and turned, into m_current_lights. A switch either copies the new set at once or saves
 * m_unturned as the start of a cross-fade that later Update calls carry out. Methods that change
 * what is shown set m_dirty, which makes Update refresh the copies and stays set until the uniform
 * buffer has been filled.
 */
#include "modules/avt_components/bundles/light_system.h"

#include <algorithm>
#include <utility>

#include "core/gl/context_seam.h"
#include "core/gl/gl_capabilities.h"
#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/light_component.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr double kMinStep = 0.000001;
constexpr float kMinFade = 0.000001f;
// From this weight on the target is copied whole instead of mixed.
constexpr float kFullWeight = 0.999999f;

// Under a safe release the context is gone, so a name is forgotten rather than queued: queued, it
// would later delete whatever object took that name in the next context.
void QueueBufferDelete(uint32_t& buffer) {
  if (buffer != 0 && !IS_SAFE_RELEASE) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, buffer);
  // Zero is what makes UpdateUniformBuffer create the buffers again.
  buffer = 0;
}

}  // namespace

LightSystem::LightSystem(std::shared_ptr<SceneLights> default_lights)
    : m_default_lights(std::move(default_lights)),
      m_fade_from(MakeGLReleasable<SceneLights>()),
      m_current_lights(MakeGLReleasable<SceneLights>()),
      m_unturned(MakeGLReleasable<SceneLights>()) {
  if (m_default_lights) {
    *m_unturned = *m_default_lights;
    *m_current_lights = *m_default_lights;
  }
}

void LightSystem::ReleaseGLResources() {
  QueueBufferDelete(m_light_buffer);
  QueueBufferDelete(m_light_frame_buffer);
  // Without this a scene with unchanged lights and no shadows would skip the upload and never get
  // its new buffers.
  m_dirty = true;
}

void LightSystem::AddLightBundle(std::shared_ptr<LightBundle> bundle) {
  // Allocated once and never destroyed, so the reference taken below stays valid and no destructor
  // runs at exit.
  static const auto& kNoCoefficients = *new std::vector<glm::vec4>();
  const std::vector<glm::vec4>& sh = m_default_lights ? m_default_lights->sh : kNoCoefficients;
  std::shared_ptr<GLTexture> specular = m_default_lights ? m_default_lights->ibl_specular : nullptr;
  m_components.push_back(std::make_shared<LightComponent>(std::move(bundle), sh, std::move(specular)));
  SwitchLightByIndex(static_cast<int>(m_components.size()) - 1, 0.0);
}

bool LightSystem::BindLightBundle(DukValue& bundle) {
  std::shared_ptr<LightBundle> light = LightBundle::Create(bundle);
  if (!light) return false;
  AddLightBundle(std::move(light));
  return true;
}

bool LightSystem::SwitchLightByIndex(int index, double fade_time) {
  if (index < 0 || static_cast<size_t>(index) >= m_components.size()) {
    KLOGE(LOG_MODULE_AVT, "{}: invalid index = {}", "SwitchLightByIndex", index);
    return false;
  }
  // The fade starts from what is shown now, so a switch during a running fade continues from the
  // mixed lights without a jump. A NaN time fails the comparison and switches at once.
  if (fade_time > static_cast<double>(kMinFade)) {
    *m_fade_from = *m_unturned;
    m_fade_duration = static_cast<float>(fade_time);
  } else {
    *m_unturned = m_components[static_cast<size_t>(index)]->GetSceneLights(0.0);
    m_fade_duration = 0.0f;
    Show();
  }
  m_current_index = index;
  m_fade_time = 0.0f;
  m_dirty = true;
  return true;
}

bool LightSystem::SwitchLight(int bundle_handle, float fade_time) {
  const auto it = FindComponent(bundle_handle);
  // An unknown handle yields the end iterator, hence an index equal to the number of components,
  // which SwitchLightByIndex logs and rejects.
  return SwitchLightByIndex(static_cast<int>(it - m_components.begin()), static_cast<double>(fade_time));
}

bool LightSystem::SwitchToDefaultLight(float fade_time) {
  if (fade_time > kMinFade) {
    *m_fade_from = *m_unturned;
    m_fade_duration = fade_time;
  } else {
    ShowDefaultLights();
    m_fade_duration = 0.0f;
  }
  // FadeTarget and Update read -1 as the default lights.
  m_current_index = -1;
  m_fade_time = 0.0f;
  m_dirty = true;
  return true;
}

bool LightSystem::RemoveLightBundle(int bundle_handle) {
  const auto removed =
      std::erase_if(m_components, [bundle_handle](const auto& c) { return c->m_bundle_handle == bundle_handle; });
  if (removed == 0) return false;
  // Removal shifts the later components, so the old index could name another component or none:
  // with index 2 of three, removing the first leaves only 0 and 1. The selection therefore goes
  // back to the defaults even when a different component was shown, and a fade ends since its
  // target may be gone.
  ShowDefaultLights();
  EndFade();
  m_current_index = -1;
  m_dirty = true;
  return true;
}

void LightSystem::SetRotationMode(int mode) {
  m_rotation_mode = mode;
  m_dirty = true;
}

bool LightSystem::SetParam(int bundle_handle, const std::string& name, const std::vector<float>& value) {
  const auto it = FindComponent(bundle_handle);
  if (it == m_components.end()) {
    KLOGE(LOG_MODULE_AVT, "{}: invalid bundle_handle = {}", "SetParam", bundle_handle);
    return false;
  }
  (*it)->m_params[name] = value;
  (*it)->UpdateSceneLights();
  // Makes the next Update copy the set again; without clips nothing else would bring the new value
  // on screen.
  m_dirty = true;
  return true;
}

bool LightSystem::Update(double delta_time) {
  // Written as a negated comparison so that a NaN step counts as no time. Pending changes are
  // still processed then, with a step of 0.
  if (!(delta_time >= kMinStep) && !m_dirty) return false;
  if (!(delta_time > 0.0)) delta_time = 0.0;
  LightComponent* selected = m_current_index >= 0 ? m_components[static_cast<size_t>(m_current_index)].get() : nullptr;

  if (m_fade_duration < kMinFade) {
    if (selected && !selected->m_animation.clips.empty()) {
      *m_unturned = selected->GetSceneLights(delta_time);
      m_dirty = true;
    } else if (m_dirty) {
      // The shown lights are copied before they are turned, so turns never add up.
      if (selected) *m_unturned = selected->GetSceneLights(delta_time);
      else ShowDefaultLights();
    }
  } else {
    // The weight comes from the time before this step, so a fade begins at 0. With a duration of 1
    // and steps of 0.4 the weights are 0 and 0.4; the third update reaches 1.2 and shows the
    // target whole.
    const float weight = std::min(m_fade_time / m_fade_duration, 1.0f);
    const float elapsed = static_cast<float>(static_cast<double>(m_fade_time) + delta_time);
    // The update whose time passes the duration shows the target whole, whatever its weight.
    const bool last = elapsed > m_fade_duration;
    // FadeTarget advances the target's animation, so at most one branch calls it per update; at
    // weight near 0 the target does not move yet.
    if (last || weight > kFullWeight) *m_unturned = FadeTarget(delta_time);
    else if (weight < kMinFade) *m_unturned = *m_fade_from;
    else MixSceneLights(*m_unturned, *m_fade_from, FadeTarget(delta_time), weight);
    m_fade_time = elapsed;
    // Sends the following updates down the direct path above.
    if (last) m_fade_duration = 0.0f;
    m_dirty = true;
  }
  if (!m_dirty) return false;
  Show();
  return true;
}

void LightSystem::ResetAnimation() {
  m_dirty = true;
  EndFade();
  if (m_current_index >= 0) {
    // Only the playback is rewound here; the set itself is rebuilt by the next Update, which
    // m_dirty forces.
    LightAnimation& animation = m_components[static_cast<size_t>(m_current_index)]->m_animation;
    animation.time = 0.0;
    animation.frame = 0;
    animation.fraction = 0.0f;
  } else {
    ShowDefaultLights();
  }
  KLOGI(LOG_MODULE_AVT, "{}: called", "ResetAnimation");
}

void LightSystem::ShowDefaultLights() {
  if (m_default_lights) *m_unturned = *m_default_lights;
  else *m_unturned = *MakeGLReleasable<SceneLights>();  // no controller defaults: a fresh set
  Show();
}

// Starts from a new copy each time, so calling it twice gives the same result. The copy also
// replaces the shadow matrices in the current lights, which UpdateUniformBuffer then has to
// compute again.
void LightSystem::Show() {
  *m_current_lights = *m_unturned;
  RotateSceneLights(*m_current_lights, m_rotation_mode);
}

SceneLights& LightSystem::FadeTarget(double delta_time) {
  if (m_current_index >= 0) return m_components[static_cast<size_t>(m_current_index)]->GetSceneLights(delta_time);
  if (m_default_lights) return *m_default_lights;
  return *m_fade_from;  // no defaults to fade to: the fade holds its start
}

LightSystem::Components::iterator LightSystem::FindComponent(int bundle_handle) {
  // The same package may be added twice; the first one answers here, while RemoveLightBundle drops
  // them all.
  return std::find_if(m_components.begin(), m_components.end(),
                      [bundle_handle](const auto& c) { return c->m_bundle_handle == bundle_handle; });
}

void LightSystem::EndFade() {
  // A zero duration is what Update takes as no fade; the shown lights are not touched.
  m_fade_duration = 0.0f;
  m_fade_time = 0.0f;
}

}  // namespace Controller
