// The light matrices and scene bounds behind the light uniform buffers: the texel-snapped
// orthographic shadow camera of a directional light, the perspective camera of a spot light, and
// the box that the scene's visible avatar meshes fill.
//
// "LightsUniforms" (864 bytes, std140): env_intensity, env_rotation, env_scale, padding; nine
// spherical-harmonics vec4; the shadow parameters vec4; the shadow map size, its inverse and two
// zeros; then three light blocks of 224 bytes: colour, right, up, direction, position,
// attenuation, size and spot (vec4 each), the view-projection mat4, the mask channel and the light
// flags. "FrameUniforms" (192 bytes): a light's view, inverse view and projection.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "modules/avt_components/bundles/light_system.h"

namespace Controller {

inline constexpr unsigned int kLightsUniformsSize = 864;
inline constexpr unsigned int kFrameUniformsSize = 192;

// The right-handed look-at camera at `eye` along `direction` and the orthographic box of the
// scene size around it, snapped so that the world origin falls on a texel of a shadow map of
// `resolution` texels; writes both and returns projection x view. A direction along +Y takes +Z as
// the camera's up; a box without size gets a small one.
glm::mat4 ComputeLightMVP(glm::vec3 eye, glm::vec3 direction, glm::vec3 size, float resolution, glm::mat4& view,
                          glm::mat4& projection);

// The shadow camera of a spot light: at its position along its direction with its up, a square
// perspective of its cone angle (kept within 0.1 to 179 degrees) from 1 to its range (at least
// 1.001), written into its shadow matrices.
void ComputeSpotLightCamera(Light& light);

struct SceneBounds {
  glm::vec3 min;
  glm::vec3 max;
};

// The scene's empty box widened by the eight corners of every visible mesh object without AR-mask
// bits, each placed by its instance's model matrix times the head-bone matrix (for an object whose
// item the avatar system classes as body part "head") or the root-bone matrix. With `refresh`
// set, every instance's mesh objects are told to refresh their uniforms.
SceneBounds ComputeSceneBounds(SceneParams& scene, const LightSystem::InstanceMap& instances, bool refresh);

}  // namespace Controller
