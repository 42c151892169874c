// AR mode of a scene: the render mode every instance is drawn with, and the avatar-system
// variable "builtin_ar_mode" that item rules can test; both change together.
#pragma once

#include <memory>

namespace Controller {

class SceneParams;

// False for no scene. Marks every instance for a new state, transform and skeleton; the mesh
// objects rebuild their draw calls only when the variable changed.
bool EnterARMode_Impl(std::shared_ptr<SceneParams> scene);
bool QuitARMode_Impl(std::shared_ptr<SceneParams> scene);

}  // namespace Controller
