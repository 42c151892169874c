// One set of scene lights: up to three lights the mesh shaders evaluate, the diffuse environment
// as spherical harmonics, the specular environment and light-mask textures, and the colour
// settings of the tone-mapping pass. The controller bundle gives the default set; light
// components and the light system build, cross-fade and turn others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/instance/gl_releasable.h"

class GLTexture;

namespace Controller {

enum class LightType : int32_t {
  Directional = 0,  // `position` is the unit vector towards the light, w = 0
  Point = 1,
  Spot = 2,
  Environment = 3,  // only the environment clip of a light animation; never in a set
};

// Copied as raw memory by the light lists, so it stays trivially copyable.
struct Light {
  LightType type = LightType::Directional;
  glm::vec3 color{1.0f};  // intensity multiplied in
  glm::vec3 right{-1.0f, 0.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};  // the way the light shines
  glm::vec4 position{0.0f};                // (x, y, z, 1) for positional lights, (-direction, 0) for directional ones
  float range = 0.0f;
  glm::vec3 attenuation{0.0f};
  glm::vec3 size{0.0f};
  float spot_angle = 30.0f;  // full cone, degrees
  glm::vec3 spot{0.0f};
  bool mask_enabled = false;
  glm::vec4 mask_channel{0.0f};
  glm::vec4 light_flags{1.0f};  // x: diffuse wrap
  bool cast_shadow = false;
  glm::mat4 shadow_view{0.0f};
  glm::mat4 shadow_projection{0.0f};
  glm::mat4 shadow_view_inverse{0.0f};
};

static_assert(std::is_trivially_copyable_v<Light>);

class SceneLights : public GLReleasable {
 public:
  // Colour settings of the tone-mapping pass, copied as one unit.
  struct PostSettings {
    int32_t tone_mapping = 0;  // 1: ACES
    float exposure = 1.0f;
    float contrast = 1.0f;
    float contrast_bias = 0.0f;
    float saturation = 1.0f;
    glm::vec3 vignette{0.0f};
    float vignette_softness = 0.0f;
  };

  static constexpr size_t kShCoefficients = 9;

  // Assignment copies every member and shares the textures; the target keeps its registration.
  SceneLights& operator=(const SceneLights&) = default;

  // Releases the GL objects of the three textures; the references stay.
  void ReleaseGLResources() override;

  std::vector<Light> lights = std::vector<Light>(2);
  float env_rotation = 0.0f;  // radians
  float env_intensity = 0.0f;
  std::vector<glm::vec4> sh = std::vector<glm::vec4>(kShCoefficients, glm::vec4(0.0f));  // (r, g, b, 0)
  std::shared_ptr<GLTexture> ibl_specular;
  std::shared_ptr<GLTexture> light_mask;
  bool enable_postprocess = false;
  std::shared_ptr<GLTexture> lut;
  PostSettings post;

 protected:
  SceneLights() = default;
  SceneLights(const SceneLights&) = default;
};

}  // namespace Controller
