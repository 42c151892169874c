// The shared renderer of scene backgrounds. It owns no GL object until the backgrounds come.
#pragma once

#include "modules/avt_components/scene/sprite_renderer.h"

namespace Controller {

class BackgroundRenderer : public SpriteRenderer {
 public:
  BackgroundRenderer() = default;
  void ReleaseGLResources() override {}
};

}  // namespace Controller
