// The base of the sprite renderers (backgrounds, nine-slice sprites), which the frame renderer
// hands to each sprite component's drawing.
#pragma once

#include "modules/avt_components/instance/gl_releasable.h"

namespace Controller {

class SpriteRenderer : public GLReleasable {};

}  // namespace Controller
