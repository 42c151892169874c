// One set of scene lights: up to three lights the mesh shaders evaluate, the diffuse environment
// as spherical harmonics, the specular environment and light-mask textures, and the colour
// settings of the tone-mapping pass. The controller bundle gives the default set; light
// components and the light system build, cross-fade and turn others with the functions below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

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

// The coefficients of a package's "ibl" "sh": with exactly nine entries, `out` becomes them as
// (r, g, b, 0) and the result is true; with any other count `out` stays and the result is false.
// A list that is not an array of arrays of at least three numbers raises the JSON library's error.
bool ReadShCoefficients(const nlohmann::json& list, std::vector<glm::vec4>& out);

// One light of an animated light package. Angles in degrees; the colour is scaled by the
// intensity and 0.022. Point lights never cast shadows: they have no shadow camera.
Light CreateLight(LightType type, glm::vec3 euler_degrees, glm::vec3 position, glm::vec3 color, float intensity,
                  float inner_cone_degrees, float outer_cone_degrees, bool mask_enabled, int mask_channel,
                  bool diffuse_wrap, bool cast_shadow);

// The unit basis of a light turned by yaw about Y and pitch about X (degrees): (0, 0) shines
// along (0, 0, -1), a positive yaw turns it towards +X, a positive pitch downwards.
void SetYawPitchBasis(Light& light, float yaw_degrees, float pitch_degrees);

// The cross-fade of two lights at weight t (0: from, 1: to). Lights of different types are not
// blended: the light switches whole at t = 0.5, with a warning. The shadow matrices of `out` stay.
void MixLight(Light& out, const Light& from, const Light& to, float t);

// The cross-fade of two sets into a third; a light only one side has is shown whole throughout.
void MixSceneLights(SceneLights& out, const SceneLights& from, const SceneLights& to, float t);

// Turns every light by the rotation mode (1, 2, 3; any other value changes nothing) in place, and
// the environment by the same number of quarter turns.
void RotateSceneLights(SceneLights& lights, int mode);

}  // namespace Controller
