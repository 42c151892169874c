// The sources that drive an avatar's animation layers; the animator keeps one group of layers
// per source.
#pragma once

#include <cstdint>
#include <string>

namespace Controller {

enum class ANIMATION_LAYER_TYPE : int32_t {
  Normal = 0,          // animations played by their handle (bundles, triggers)
  HumanProcessor = 1,  // the body pose from body tracking, fed as an external layer
  GestureLeft = 2,
  GestureRight = 3,
  HeadRotation = 4,  // the tracked head's rotation
};

inline constexpr int kAnimationLayerTypeCount = 5;

// The five values above; everything else is refused by the animator's per-type tables.
constexpr bool IsAnimationLayerType(ANIMATION_LAYER_TYPE type) {
  return static_cast<int32_t>(type) >= 0 && static_cast<int32_t>(type) < kAnimationLayerTypeCount;
}

// "Normal", "HumanProcessor", "GestureLeft", "GestureRight", "HeadRotation"; "Normal" for any
// value outside 1 to 4.
const std::string& AnimationLayerTypeToString(ANIMATION_LAYER_TYPE type);

}  // namespace Controller
