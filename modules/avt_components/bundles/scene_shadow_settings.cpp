/*
 * Turns lists of floats into the shadow fields of a scene and flags the instances that have to
 * pick them up. Each setter stores its value first, then marks, then logs what was stored. The
 * switch and the map size mark every instance of the scene, the bias and the sample offset just
 * the given target.
 */
#include "modules/avt_components/bundles/scene_shadow_settings.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_texture_size.h"

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/saturate.h"

namespace Controller {
namespace {

constexpr float kFlagThreshold = 0.5f;
constexpr float kDefaultUniformBias = 0.01f, kDefaultNormalBias = 0.1f;

// An empty list reads as 0, which turns shadows off, makes the map size 1 and the sample offset
// scale 0.
float First(const std::vector<float>& values) { return values.empty() ? 0.0f : values[0]; }

// Entries without an instance, or whose instance has no state, are passed over.
void MarkEveryInstance(SceneParams& scene) {
  for (auto& [entity, instance] : scene.instances)
    if (instance && instance->state) instance->state->appearance_dirty = true;
}

// A null target is accepted: the scene keeps the new setting, but nothing is marked.
void Mark(Instance* target) {
  if (target && target->state) target->state->appearance_dirty = true;
}

}  // namespace

void SetSceneShadowEnabled(SceneParams& scene, const std::string& name, const std::vector<float>& values) {
  scene.enable_shadow = First(values) > kFlagThreshold;
  MarkEveryInstance(scene);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", name, scene.enable_shadow);
}

void SetSceneShadowMapSize(SceneParams& scene, const std::string& name, const std::vector<float>& values) {
  // 1024.9 becomes 1024, and 0.5 becomes 1.
  const double value = First(values);
  // Truncated within int range; below 1, and NaN, give 1; no larger than GL can hold (when the
  // context tells).
  scene.shadow_map_size = value >= 1.0 ? kelo::Saturated<int32_t>(value) : 1;
  if (const int max = kelo::MaxTextureSize(); max > 0) scene.shadow_map_size = std::min(scene.shadow_map_size, max);
  MarkEveryInstance(scene);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): shadow_map_size = {}", name, scene.shadow_map_size);
}

void SetSceneShadowBias(SceneParams& scene, Instance* target, const std::string& name, std::vector<float>& values) {
  // An empty list passes through both tests and ends as {0.01, 0.1}; {0.02} ends as {0.02, 0.1}.
  // The caller's own list is completed, so it sees the added values.
  if (values.empty()) values.push_back(kDefaultUniformBias);
  if (values.size() == 1) values.push_back(kDefaultNormalBias);
  scene.shadow_uniform_bias = values[0];
  scene.shadow_normal_bias = values[1];
  Mark(target);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = [{},{}]", name, values[0], values[1]);
}

void SetSceneShadowSampleOffset(SceneParams& scene, Instance* target, const std::string& name,
                                const std::vector<float>& values) {
  scene.shadow_sample_offset_scale = First(values);
  Mark(target);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", name, scene.shadow_sample_offset_scale);
}

}  // namespace Controller
