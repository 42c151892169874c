// Directions through a bone's global rotation, for the dynamic bones.
#include <glm/gtc/matrix_inverse.hpp>

#include "animator/animation/node.h"

namespace animator {

glm::vec3 Node::transformDirection(glm::vec3 const& v) {
  SyncGlobalCopy();
  return glm::mat3_cast(globalRotate) * v;
}

glm::vec3 Node::inverseTransformDirection(glm::vec3 const& v) {
  SyncGlobalCopy();
  return glm::vec3(glm::inverse(glm::mat4_cast(globalRotate)) * glm::vec4(v, 1.0f));
}

}  // namespace animator
