// The run-time form of a light package in a scene: its parameters, its light animation with its
// own playback, and the set of scene lights it shows. Without animation clips the set holds up
// to three lights built from the parameters "L0_..." to "L2_..."; with clips it is rebuilt from
// them at the playback position every time it is asked for. The scene-wide settings (environment,
// tone-mapping colours) always come from the parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "modules/avt_components/bundles/light_animation.h"
#include "modules/avt_components/bundles/scene_lights.h"

class GLTexture;

namespace Controller {

class LightBundle;

class LightComponent {
 public:
  // Copies the package's parameters, animation and textures. A package without a specular
  // environment texture, or without nine coefficients, takes the fallback coefficients (and, in
  // the first case, the fallback texture) of the default lights.
  LightComponent(std::shared_ptr<LightBundle> bundle, const std::vector<glm::vec4>& fallback_sh,
                 std::shared_ptr<GLTexture> fallback_ibl_specular);

  // Rebuilds the parameter lights (when there are no clips) and the scene-wide settings; called
  // after every parameter change.
  void UpdateSceneLights();
  // With clips, advances the playback by delta_time seconds (a negative step counts as 0) and
  // rebuilds the lights from the clips; without, the set as it is.
  SceneLights& GetSceneLights(double delta_time);

  int32_t m_bundle_handle = 0;
  std::unordered_map<std::string, std::vector<float>> m_params;
  std::unordered_map<std::string, std::string> m_string_params;
  LightAnimation m_animation;
  std::shared_ptr<SceneLights> m_scene_lights;

 private:
  // "L<n>_enable_mask", "L<n>_enable_diffuse_wrap" and "L<n>_enable_shadow" of the n-th animated
  // light, read when the parameters change so that playback looks nothing up.
  struct ClipLightSwitches {
    bool mask = false;
    bool diffuse_wrap = false;
    bool shadow = false;
  };

  float Param(const std::string& key, float fallback);
  void BuildParameterLights();
  void Advance(double delta_time);
  void BuildAnimatedLights();

  std::vector<ClipLightSwitches> m_clip_switches;
};

}  // namespace Controller
