/*
 * Names layer types from a table that the enum value indexes, so its order must match the enum.
 */
#include "modules/avt_components/behaviour/animation_layer_type.h"

#include <array>

namespace Controller {

const std::string& AnimationLayerTypeToString(ANIMATION_LAYER_TYPE type) {
  // Never deleted, so returned references stay valid during static destruction.
  static const auto& kNames = *new std::array<std::string, kAnimationLayerTypeCount>{
      "Normal", "HumanProcessor", "GestureLeft", "GestureRight", "HeadRotation"};
  return kNames[IsAnimationLayerType(type) ? static_cast<size_t>(type) : 0];
}

}  // namespace Controller
