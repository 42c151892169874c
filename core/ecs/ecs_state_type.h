// Indices of the on/off flags of an entity's state record.
#pragma once

#include <cstdint>

namespace kelo {

enum eEcsStateType : uint32_t {
  ECS_STATE_BUNDLE = 0,         // the entity's item takes part in the current render call
  ECS_STATE_GAME_OBJECT = 1,    // the entity itself; off in a new record
  ECS_STATE_SPRITE_RENDER = 2,
  ECS_STATE_SCRIPT = 3,
  ECS_STATE_COLLIDER_2D = 4,
  ECS_STATE_ANIM_CURVES = 5,
};

inline constexpr uint32_t kEcsStateCount = 6;

}  // namespace kelo
