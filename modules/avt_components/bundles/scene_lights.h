// One set of scene lights: the lights the mesh shaders evaluate, the environment light, its
// textures and the tone-mapping settings. Only the records are here yet; building, mixing and
// rotating sets, and their GL release, come with the lights.
#pragma once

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
  Directional = 0,
  Point = 1,
  Spot = 2,
  Environment = 3,  // only a light animation's environment clip has it
};

struct Light {
  LightType type = LightType::Directional;
  glm::vec3 color{1.0f};  // the intensity multiplied in
  glm::vec3 right{-1.0f, 0.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  glm::vec4 position{0.0f};  // directional lights: (-direction, 0)
  float range = 0.0f;
  glm::vec3 attenuation{0.0f};
  glm::vec3 size{0.0f};
  float spot_angle = 30.0f;  // degrees, the full cone
  glm::vec3 spot{0.0f};
  bool mask_enabled = false;
  glm::vec4 mask_channel{0.0f};
  glm::vec4 light_flags{1.0f};
  bool cast_shadow = false;
  glm::mat4 shadow_view{0.0f};
  glm::mat4 shadow_projection{0.0f};
  glm::mat4 shadow_view_inverse{0.0f};
};
static_assert(std::is_trivially_copyable_v<Light>, "light lists are copied as raw memory");

class SceneLights : public GLReleasable {
 public:
  struct PostSettings {
    int32_t tone_mapping = 0;  // 1: ACES
    float exposure = 1.0f;
    float contrast = 1.0f;
    float contrast_bias = 0.0f;
    float saturation = 1.0f;
    glm::vec3 vignette{0.0f};
    float vignette_softness = 0.0f;
  };

  static constexpr size_t kShCount = 9;

  // A copy shares the textures; assigning into a set keeps its registration.
  SceneLights() = default;
  SceneLights(const SceneLights&) = default;
  SceneLights& operator=(const SceneLights&) = default;

  void ReleaseGLResources() override {}

  std::vector<Light> lights = std::vector<Light>(2);
  float env_rotation = 0.0f;  // radians
  float env_intensity = 0.0f;
  std::vector<glm::vec4> sh = std::vector<glm::vec4>(kShCount, glm::vec4(0.0f));
  std::shared_ptr<GLTexture> ibl_specular;
  std::shared_ptr<GLTexture> light_mask;
  bool enable_postprocess = false;
  std::shared_ptr<GLTexture> lut;
  PostSettings post;
};

}  // namespace Controller
