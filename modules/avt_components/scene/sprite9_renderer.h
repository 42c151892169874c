// The shared renderer of nine-slice sprites. It owns no GL object until the sprites come.
#pragma once

#include "modules/avt_components/scene/sprite_renderer.h"

namespace Controller {

class Sprite9Renderer : public SpriteRenderer {
 public:
  Sprite9Renderer() = default;
  void ReleaseGLResources() override {}
};

}  // namespace Controller
