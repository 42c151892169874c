// Textures of the particle effects: the ones a bound item's description carries, and the
// scene's shared ones that stand in where a description gave none.
#pragma once

#include <memory>
#include <string>
#include <vector>

class DukValue;
class GLTexture;

namespace Controller {

class SceneParams;

// The native texture a script texture object carries; null for any other value.
std::shared_ptr<GLTexture> ScriptTexture(const DukValue& value);
// One entry per element of the array under key (null for elements that are not textures); none
// when the value is not an array.
std::vector<std::shared_ptr<GLTexture>> ScriptTextures(DukValue& description, const std::string& key);
// The scene's shared texture of that name, or null.
std::shared_ptr<GLTexture> SceneTexture(const SceneParams& scene, const std::string& name);

}  // namespace Controller
