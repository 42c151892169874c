// Debug lines of one named value, at info level under the animation module bit.
#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace animator {

void print(glm::mat4 const& value, std::string name);  // one line per column
void print(glm::vec3 const& value, std::string name);
void print(glm::quat const& value, std::string name);  // x, y, z, w
void print(float value, std::string name);

}  // namespace animator
