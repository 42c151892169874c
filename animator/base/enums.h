// The animation library's enumerations and the names its dumps and log lines give them.
#pragma once

#include <cstdint>
#include <string>

namespace animator {

enum class DetailLevel : int32_t { None = 0, Low = 1, Medium = 2, High = 3, VeryHigh = 4 };
enum class BlendingType : int32_t { Override = 0, Additive = 1 };
enum class PairType : int32_t { Unknown = -1, NodeTrees = 0, BlendShape = 1, Camera = 2 };
enum class FrameType : int32_t { Unknown = -1, Float = 0, Vec2 = 1, Vec3 = 2, Vec4 = 3, Quat = 4, Mat4 = 5 };
enum class FramePackType : int32_t { Unknown = -1, Normal = 0, Mat4TRS = 1, Mat4TR = 2 };
enum class ParamType : int32_t { Float = 0, Int = 1, Bool = 2, Trigger = 3 };
enum class ConditionCompareType : int32_t {
  Greater = 0,
  Less = 1,
  Equals = 2,
  NotEqual = 3,
  True = 4,
  False = 5,
  Trigger = 6
};
enum class StateType : int32_t { Entry = 0, AnyState = 1, Exit = 2, Normal = 3 };
enum class LayerType : int32_t { StateMachine = 0, External = 1 };
enum class InterruptionSourceType : int32_t {
  None = 0,
  CurrentState = 1,
  NextState = 2,
  CurrentStateThenNextState = 3,
  NextStateThenCurrentState = 4
};
enum class Direction : int32_t { X = 0, Y = 1, Z = 2 };
// The sphere has no name: dumps and log lines print nothing for it.
enum class DynamicBoneColliderType : int32_t { Sphere = 0, Capsule = 1, Plane = 2 };
enum class ProjectMode : int32_t { Perspective = 0, Orthographic = 1 };

// The name of a value; the empty string for a value outside its enumeration.
std::string to_string(DetailLevel value);
std::string to_string(BlendingType value);
std::string to_string(PairType value);
std::string to_string(FrameType value);
std::string to_string(FramePackType value);
std::string to_string(ParamType value);
std::string to_string(ConditionCompareType value);
std::string to_string(StateType value);
std::string to_string(LayerType value);
std::string to_string(InterruptionSourceType value);
std::string to_string(Direction value);
std::string to_string(DynamicBoneColliderType value);
std::string to_string(ProjectMode value);

}  // namespace animator
