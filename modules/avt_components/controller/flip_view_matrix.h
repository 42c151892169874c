// The view of a camera mirrored in a horizontal ground plane, for the ground reflection.
#pragma once

#include <glm/mat4x4.hpp>

namespace Controller {

// The view matrix of the camera of `view` mirrored in the plane y = h. A view without an inverse,
// or a camera looking straight along its up vector, has no mirrored view: it is returned as given.
glm::mat4 GetFlipViewMatrix(const glm::mat4& view, float h);

}  // namespace Controller
