// The enumerations of face-data transitions and the constant tables that read their names in
// packages (exact, case-sensitive), plus the avatar code's shared shadow-map target name.
#pragma once

#include "utils/kept_key.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Controller {

// Which face data a transition blends.
enum class TransitionType : int32_t {
  expression = 0,
  rotation = 1,
  translation = 2,
  eye_rotation = 3,
  tongue = 4,
  rotation_fix = 5,
};

// The tracking condition a transition applies under; also its slot in the transition table.
enum class TransitionCondition : int32_t {
  none = 0,
  track = 1,
  no_track = 2,
};
inline constexpr int kTransitionConditionCount = 3;

// Where a start or end value comes from. `constant` has no name: it is written as numbers.
enum class TransitionSource : int32_t {
  constant = 0,
  last_track_frame = 1,
  last_confidence_track_frame = 2,
  variable = 3,
  transit_data = 4,
};

// The input of a weight curve: elapsed milliseconds over the transition time.
enum class TransitionVariable : int32_t {
  time = 0,
};

extern const std::unordered_map<std::string, TransitionType>& TransitionTypeNameMap;
extern const std::unordered_map<std::string, TransitionCondition>& TransitionConditionNameMap;
extern const std::unordered_map<std::string, TransitionSource>& TransitionSourceNameMap;
extern const std::unordered_map<std::string, TransitionVariable>& TransitionVariableNameMap;

// Base name of the controller's shadow-map render targets, followed by "_" and the light index.
inline const std::string& SHADOW_MPA_NAME = kelo::KeptText("controller_shadow_map");

}  // namespace Controller
