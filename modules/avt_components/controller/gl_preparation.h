// Shader variants of the avatar materials built ahead of use, a few per frame, so a mesh's first
// draw in a new variant does not stall the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Material;

namespace Controller {

class SceneParams;

// One program family still to build: a data bundle's define set over the default sources.
struct NeedPrepareGrogram {
  std::string vertex_source;
  std::string fragment_source;
  std::string defines;
  int32_t skeleton_capacity = 0;
  std::shared_ptr<Material> material;
  // Bit i set: the program of render queue 1 << i is still to be built.
  std::vector<bool> queues;
};

// The uniforms every avatar program declares that come from the scene: identity matrices, the
// shadow map slot (the scene's "white"), the light block and the specular environment cube.
// Nothing without a current instance.
void UpdateShaderUniformFromScene(std::shared_ptr<Material> material, std::shared_ptr<SceneParams> scene);

// The scene's shared texture "white", made as one white texel when the scene lacks it.
uint32_t SceneWhiteTexture(SceneParams& scene);

}  // namespace Controller
