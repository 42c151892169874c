// An instance's animation runtime: skeleton and blendshape trees, layers, dynamic bones and
// deformation. Empty until the animator runtime comes.
#pragma once

namespace Controller {

class AnimatorComponent {
 public:
  AnimatorComponent() = default;
};

}  // namespace Controller
