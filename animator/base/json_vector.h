// Three-vectors and quaternions (x, y, z, w: the scalar last) from JSON arrays of numbers. The
// rapidjson forms want the exact count and log what they refuse; the nlohmann forms take the
// first elements of a longer array and are silent. Anything else gives the default.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

namespace animator {

glm::vec3 readvec3(rapidjson::Value const& array, glm::vec3 const& defaultValue);
glm::quat readquat(rapidjson::Value const& array, glm::quat const& defaultValue);
glm::vec3 readvec3(nlohmann::json value, glm::vec3 const& defaultValue);
glm::quat readquat(nlohmann::json value, glm::quat const& defaultValue);

}  // namespace animator
