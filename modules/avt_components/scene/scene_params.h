// One avatar scene. Only what components read of it is here yet (the scene handle); the scene
// record comes with the avatar records.
#pragma once

#include <cstdint>

#include "modules/avt_components/instance/gl_releasable.h"

namespace Controller {

class SceneParams : public GLReleasable {
 public:
  void ReleaseGLResources() override {}

  // The scene's handle; 0xFFFFFFFF while it has none.
  uint32_t handle = 0xFFFFFFFFu;
};

}  // namespace Controller
