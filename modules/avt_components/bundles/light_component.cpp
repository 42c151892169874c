/*
 * Turns the parameters and animation clips of one light package into a single SceneLights set. The
 * constructor copies the package's data, picks the environment coefficients and runs
 * UpdateSceneLights, which reads the scene-wide settings, builds the parameter lights when there
 * are no clips, and caches the switches of the animated lights. From then on GetSceneLights hands
 * out the set; with clips it first runs Advance, which writes the frame and fraction, and then
 * BuildAnimatedLights, which samples the clips there. Both build paths clear and refill the same
 * list, so the returned reference shows only the latest state.
 */
#include "modules/avt_components/bundles/light_component.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/instance/avatar_math.h"
#include "modules/avt_components/instance/float_tracks.h"

namespace Controller {
namespace {

constexpr int kParameterLights = 3;
constexpr double kMinIntensity = 0.000001;
// Switches are stored as floats like the other parameters; a value above this counts as on.
constexpr float kFlagThreshold = 0.5f;
// The shortest reach a parameter light's attenuation divides by.
constexpr float kMinLightDistance = 0.001f;
constexpr double kPi = 3.1415926;
// A clip of this type makes no light: it only drives the environment intensity, and it takes no
// "L<n>_" number.
constexpr int32_t kEnvironmentType = 3;

std::string LightKey(int index, const char* key) { return fmt::format("L{}_{}", index, key); }

}  // namespace

// A null bundle is allowed: the parameters stay empty, so settings take their defaults and, as
// intensity defaults to 0, no parameter light is built.
LightComponent::LightComponent(std::shared_ptr<LightBundle> bundle, const std::vector<glm::vec4>& fallback_sh,
                               std::shared_ptr<GLTexture> fallback_ibl_specular)
    : m_scene_lights(MakeGLReleasable<SceneLights>()) {
  SceneLights& lights = *m_scene_lights;
  if (bundle) {
    m_bundle_handle = bundle->handle;
    m_params = bundle->floatParams;
    m_string_params = bundle->stringParams;
    m_animation = bundle->lightAnimation;
    lights.light_mask = bundle->tex_mask;
    lights.lut = bundle->tex_lut;
  }
  // Every reader of a set takes nine coefficients: a package without both its own specular
  // texture and nine coefficients takes the default lights' coefficients; without the texture,
  // their texture too. Without usable defaults the new set's nine zeros stay.
  const bool own_texture = bundle && bundle->ibl_specular;
  if (own_texture && bundle->sh.size() == SceneLights::kShCoefficients) lights.sh = bundle->sh;
  else if (fallback_sh.size() == SceneLights::kShCoefficients) lights.sh = fallback_sh;
  lights.ibl_specular = own_texture ? bundle->ibl_specular : std::move(fallback_ibl_specular);
  // Runs last because it reads the parameters and clips copied above.
  UpdateSceneLights();
}

float LightComponent::Param(const std::string& key, float fallback) {
  return LookupFromMap(m_params, key, {fallback})[0];
}

void LightComponent::UpdateSceneLights() {
  // With clips the list is left alone here; the next GetSceneLights refills it.
  if (m_animation.clips.empty()) BuildParameterLights();

  m_clip_switches.clear();
  int animated = 0;
  for (const LightAnimationClip& clip : m_animation.clips) {
    // Environment clips are skipped without raising the count, just as BuildAnimatedLights skips
    // them, so both number the lights alike. Clips of type spot, environment, directional read
    // "L0_" and "L1_" keys, and the directional one finds its switches at index 1.
    if (clip.type == kEnvironmentType) continue;
    m_clip_switches.push_back({Param(LightKey(animated, "enable_mask"), 0.0f) > kFlagThreshold,
                               Param(LightKey(animated, "enable_diffuse_wrap"), 0.0f) > kFlagThreshold,
                               Param(LightKey(animated, "enable_shadow"), 0.0f) > kFlagThreshold});
    ++animated;
  }

  SceneLights& lights = *m_scene_lights;
  lights.env_rotation = static_cast<float>(static_cast<double>(Param("env_rotate", 0.0f)) * kPi / 180.0);
  lights.env_intensity = Param("env_intensity", 0.0f);
  lights.enable_postprocess = Param("enable_postprocess", 0.0f) > kFlagThreshold;
  const auto tone_mapping = m_string_params.find("tone_mapping_type");
  lights.post.tone_mapping = tone_mapping != m_string_params.end() && tone_mapping->second == "ACES" ? 1 : 0;
  lights.post.exposure = Param("exposure", 1.0f);
  lights.post.contrast = Param("contrast", 1.0f);
  // Keeps contrast_center fixed under a scale and add: contrast 1.5 with centre 0.5 gives a bias
  // of -0.25, and 0.5 * 1.5 - 0.25 is 0.5 again.
  lights.post.contrast_bias = Param("contrast_center", 0.0f) * (1.0f - lights.post.contrast);
  lights.post.saturation = Param("saturation", 1.0f);
  const std::vector<float> vignette = LookupFromMap(m_params, "vignette_color", {0.0f, 0.0f, 0.0f});
  const float strength = Param("vignette_strength", 0.0f);
  // The 2.2 power is taken before the inversion, so black gives 2 * strength and white gives 0 in
  // each channel.
  for (int c = 0; c < 3; ++c) lights.post.vignette[c] = strength * (2.0f - 2.0f * std::pow(vignette[c], 2.2f));
  lights.post.vignette_softness = Param("vignette_softness", 0.0f);
}

// Refills the list from the parameters. A light without intensity is left out, so a light's place
// in the list can be lower than its parameter index i.
void LightComponent::BuildParameterLights() {
  std::vector<Light>& lights = m_scene_lights->lights;
  lights.clear();
  for (int i = 0; i < kParameterLights; ++i) {
    auto param = [&](const char* key, float fallback) { return Param(LightKey(i, key), fallback); };
    const float intensity = param("intensity", 0.0f);
    if (static_cast<double>(intensity) < kMinIntensity) continue;

    Light light{};
    const float type = param("type", 0.0f);
    // The type arrives as a float, so values from 0.5 up to but not including 1.5 count as 1, the
    // spot light; other values give a directional light.
    const bool spot = type >= 0.5f && type < 1.5f;
    light.type = spot ? LightType::Spot : LightType::Directional;
    light.color = CreateColor(param("R", 1.0f), param("G", 1.0f), param("B", 1.0f), intensity);
    // Must come before the positions below, which are derived from light.direction.
    SetYawPitchBasis(light, param("yaw", 0.0f), param("pitch", 0.0f));
    const float distance = param("distance", 200.0f);
    if (spot) {
      const glm::vec3 target(param("to_x", 0.0f), param("to_y", 160.0f), param("to_z", 0.0f));
      // Steps back from the target against the light's direction: target (0, 160, 0), distance 100
      // and direction (0, -1, 0) put the light at (0, 260, 0). The w of 1 marks a point, while the
      // directional case stores the way towards the light with w 0.
      light.position = glm::vec4(target - param("to_distance", 100.0f) * light.direction, 1.0f);
      // The default distance of 200 gives 0.005; a distance of 0 gives about 1000 instead of a
      // division by zero. Only this divisor is clamped, light.range keeps the raw value.
      light.attenuation.z = 1.0f / (distance > kMinLightDistance ? distance : kMinLightDistance);
    } else {
      light.position = glm::vec4(-light.direction, 0.0f);
    }
    light.range = distance;
    light.spot_angle = param("spotAngle", 30.0f);
    const float vignette = param("spotVignette", 1.0f);
    light.spot = glm::vec3(2.0f * vignette, vignette, param("spotSharpness", 1.0f));
    const glm::vec3 size(param("sizeX", 0.0f), param("sizeY", 0.0f), param("width", 0.0f));
    light.size = spot ? size * 0.5f : glm::vec3(size.x / 1000.0f, size.y / 1000.0f, size.z / 500.0f);
    const float curve = param("attenuation_curve", 0.0f);
    // The two terms sum to -1 for any curve: 0 gives (0, -1), 0.5 gives (-1, 0) and 1 gives (-2,
    // 1).
    light.attenuation.x = -2.0f * curve;
    light.attenuation.y = 2.0f * curve - 1.0f;
    light.light_flags = glm::vec4(1.0f);  // parameter lights always wrap their diffuse term
    if (param("enable_mask", 0.0f) > kFlagThreshold) {
      light.mask_enabled = true;
      // Uses the parameter index, not the place in the list, so a light keeps its channel when an
      // earlier one is left out.
      light.mask_channel[i] = 1.0f;
    }
    light.cast_shadow = i == 0 || param("enable_shadow", 0.0f) > kFlagThreshold;
    lights.push_back(light);
  }
}

// Returns the component's own set, which the next call with clips overwrites; LightSystem copies
// it before turning it. A step of 0 rebuilds the lights without moving the playback.
SceneLights& LightComponent::GetSceneLights(double delta_time) {
  if (m_animation.clips.empty()) return *m_scene_lights;
  Advance(delta_time);
  BuildAnimatedLights();
  return *m_scene_lights;
}

void LightComponent::Advance(double delta_time) {
  LightAnimation& a = m_animation;
  // Without frames or a positive rate (NaN included) the time, frame and fraction stay as they
  // were.
  if (a.frame_count <= 0 || !(a.fps > 0.0f)) return;
  if (delta_time > 0.0) a.time += delta_time;  // negative (or NaN) steps count as 0
  const double position = static_cast<double>(a.fps) * a.time;
  const double whole = std::floor(position);
  const double frames = static_cast<double>(a.frame_count);
  // Tested before the cast to an integer below, which is undefined for NaN and infinity.
  if (!std::isfinite(position)) {
    a.frame = 0;
    a.fraction = 0.0f;
  } else if (!a.loop && whole >= frames) {
    a.frame = a.frame_count - 1;  // holds the last frame
    a.fraction = 0.0f;
  } else {
    // At 30 frames per second and 0.55 seconds the position is 16.5; with 10 frames that is frame
    // 6, fraction 0.5. Rounding down also keeps a negative position in range: -1 becomes frame 9.
    a.frame = static_cast<int32_t>(whole - frames * std::floor(whole / frames));  // floor modulo
    a.fraction = static_cast<float>(position - whole);
  }
}

void LightComponent::BuildAnimatedLights() {
  const LightAnimation& a = m_animation;
  SceneLights& set = *m_scene_lights;
  set.lights.clear();
  for (size_t k = 0; k < a.clips.size(); ++k) {
    const LightAnimationClip& clip = a.clips[k];
    const float intensity = LinearFilterSample(clip.intensity, a.frame, a.fraction, 1.0f);
    if (clip.type == kEnvironmentType) {
      // Replaces the "env_intensity" parameter while the clip plays; a sampled 100 means 1.
      set.env_intensity = intensity / 100.0f;
      continue;
    }
    const glm::vec3 rotate = LinearFilterSample(clip.rotate, a.frame, a.fraction, glm::vec3(0.0f));
    const glm::vec3 translate = LinearFilterSample(clip.translate, a.frame, a.fraction, glm::vec3(0.0f));
    const glm::vec3 color = LinearFilterSample(clip.color, a.frame, a.fraction, glm::vec3(0.0f));
    const bool spot = clip.type == static_cast<int32_t>(LightType::Spot);
    const float inner = spot ? LinearFilterSample(clip.inner_cone, a.frame, a.fraction, 1.0f) : 0.0f;
    const float outer = spot ? LinearFilterSample(clip.outer_cone, a.frame, a.fraction, 1.0f) : 0.0f;
    // Counts the lights made so far, which is the number the switches were cached under.
    const int n = static_cast<int>(set.lights.size());
    // All switches are off when the clip list has grown since they were last read.
    const ClipLightSwitches on =
        static_cast<size_t>(n) < m_clip_switches.size() ? m_clip_switches[n] : ClipLightSwitches{};
    set.lights.push_back(CreateLight(static_cast<LightType>(clip.type), rotate, translate, color, intensity, inner,
                                     outer, on.mask, n, on.diffuse_wrap, k == 0 || on.shadow));
  }
}

}  // namespace Controller
