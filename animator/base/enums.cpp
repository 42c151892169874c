/*
 * Each to_string overload hands its value, its table and the enumeration's first value to NameOf,
 * which turns the value into a table position. The tables must therefore follow the enumerators in
 * order and without gaps, and a change to an enumeration has to be repeated here.
 */
#include "animator/base/enums.h"

#include <array>
#include <string_view>

namespace animator {
namespace {

// Names indexed by value minus the enumeration's first value.
template <typename Enum, size_t N>
std::string NameOf(Enum value, int32_t first, const std::array<std::string_view, N>& names) {
  // The subtraction is done in 64 bits so that a large value minus -1 cannot overflow.
  // PairType::Camera is 2, and 2 - (-1) = 3 is the slot of "Camera".
  const int64_t slot = static_cast<int64_t>(static_cast<int32_t>(value)) - first;
  if (slot < 0 || slot >= static_cast<int64_t>(N)) return {};
  return std::string(names[static_cast<size_t>(slot)]);
}

constexpr std::array<std::string_view, 5> kDetailLevel{"None", "Low", "Medium", "High", "VeryHigh"};
constexpr std::array<std::string_view, 2> kBlendingType{"Override", "Additive"};
// This enumeration starts at -1, so "Unknown" takes slot 0 and every other name sits one past its
// value.
constexpr std::array<std::string_view, 4> kPairType{"Unknown", "NodeTrees", "BlendShape", "Camera"};
constexpr std::array<std::string_view, 7> kFrameType{"Unknown", "Float", "Vec2", "Vec3", "Vec4", "Quat", "Mat4"};
constexpr std::array<std::string_view, 4> kFramePackType{"Unknown", "Normal", "Mat4TRS", "Mat4TR"};
constexpr std::array<std::string_view, 4> kParamType{"Float", "Int", "Bool", "Trigger"};
// The stated size guards one way only: a name too many does not compile, but one too few leaves an
// empty last name.
constexpr std::array<std::string_view, 7> kConditionCompareType{"Greater", "Less",  "Equals", "NotEqual",
                                                                "True",    "False", "Trigger"};
constexpr std::array<std::string_view, 4> kStateType{"Entry", "AnyState", "Exit", "Normal"};
constexpr std::array<std::string_view, 2> kLayerType{"StateMachine", "External"};
constexpr std::array<std::string_view, 5> kInterruptionSourceType{
    "None", "CurrentState", "NextState", "CurrentStateThenNextState", "NextStateThenCurrentState"};
constexpr std::array<std::string_view, 3> kDirection{"X", "Y", "Z"};
// The empty entry holds slot 0 so that "Capsule" stays at 1 and "Plane" at 2. A sphere thus prints
// the same as a value out of range.
constexpr std::array<std::string_view, 3> kDynamicBoneColliderType{"", "Capsule", "Plane"};
constexpr std::array<std::string_view, 2> kProjectMode{"Perspective", "Orthographic"};

}  // namespace

std::string to_string(DetailLevel value) { return NameOf(value, 0, kDetailLevel); }
std::string to_string(BlendingType value) { return NameOf(value, 0, kBlendingType); }
// The -1 has to match the enumeration's first value; with 0 here, NodeTrees would print as
// "Unknown".
std::string to_string(PairType value) { return NameOf(value, -1, kPairType); }
std::string to_string(FrameType value) { return NameOf(value, -1, kFrameType); }
std::string to_string(FramePackType value) { return NameOf(value, -1, kFramePackType); }
std::string to_string(ParamType value) { return NameOf(value, 0, kParamType); }
std::string to_string(ConditionCompareType value) { return NameOf(value, 0, kConditionCompareType); }
std::string to_string(StateType value) { return NameOf(value, 0, kStateType); }
std::string to_string(LayerType value) { return NameOf(value, 0, kLayerType); }
std::string to_string(InterruptionSourceType value) { return NameOf(value, 0, kInterruptionSourceType); }
std::string to_string(Direction value) { return NameOf(value, 0, kDirection); }
std::string to_string(DynamicBoneColliderType value) { return NameOf(value, 0, kDynamicBoneColliderType); }
std::string to_string(ProjectMode value) { return NameOf(value, 0, kProjectMode); }

}  // namespace animator
