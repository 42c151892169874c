// Enumerations shared by the avatar controller's parts: how animation layers mix, which way the
// head turns for a head-rotation clip, the kind of an animation bundle and the scene's render mode.
#pragma once

#include <cstdint>

#include "animator/base/enums.h"

namespace Controller {

class Constants {
 public:
  // The animation library's own values: they are passed to it unchanged.
  using BlendingType = animator::BlendingType;
  using ProjectMode = animator::ProjectMode;

  // One direction of the tracked head's Euler angles (degrees); for Z the negative direction has
  // the lower value, unlike X and Y.
  enum class HeadRotateAnimType : int32_t {
    XPositive = 0,  // about X, 0 or more
    XNegative = 1,
    YPositive = 2,
    YNegative = 3,
    ZNegative = 4,
    ZPositive = 5,
  };

  // "anim_type" of an animation bundle; any other value builds no layer state.
  enum class AnimationType : int32_t {
    Body = 0,
    Gesture = 1,
    HeadRotation = 3,
  };

  // Every value but Normal counts as the AR mode.
  enum class RENDER_MODE : int32_t {
    Normal = 0,
    AR = 1,
  };
};

}  // namespace Controller
