// The base of the sprite renderers (backgrounds, nine-slice sprites): the GL objects all layers
// of one kind share. Each kind derives its own; the frame renderer hands it to each layer's
// drawing.
#pragma once

#include "modules/avt_components/instance/gl_releasable.h"

namespace Controller {

class SpriteRenderer : public GLReleasable {
 public:
  void ReleaseGLResources() override = 0;
};

}  // namespace Controller
