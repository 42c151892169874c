// The shadow settings of a scene that the light uniform buffers carry to the mesh shaders, as the
// script parameters and the avatar C API set them. Each logs the setting under the name it was
// set by (a script key or an export's name) and marks the instances whose uniforms must refresh.
#pragma once

#include <string>
#include <vector>

namespace Controller {

class Instance;
class SceneParams;

// Shadows on when the first value is above 0.5; marks every instance of the scene.
void SetSceneShadowEnabled(SceneParams& scene, const std::string& name, const std::vector<float>& values);
// The shadow map's edge: the first value, at least 1 (also for NaN), truncated; marks every
// instance of the scene.
void SetSceneShadowMapSize(SceneParams& scene, const std::string& name, const std::vector<float>& values);
// The uniform and normal bias: the list is completed to two values with 0.01 and 0.1 first;
// marks `target`.
void SetSceneShadowBias(SceneParams& scene, Instance* target, const std::string& name, std::vector<float>& values);
// The scale of the shadow sampling offsets, the first value; marks `target`.
void SetSceneShadowSampleOffset(SceneParams& scene, Instance* target, const std::string& name,
                                const std::vector<float>& values);

}  // namespace Controller
