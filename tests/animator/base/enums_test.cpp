/*
 * Casts plain integers to the enum types and compares what to_string returns with the expected
 * text. One test walks a table of values that have a name; the other takes values that have none
 * and expects an empty string, not an error. Both go through the same casting helper.
 */
#include "animator/base/enums.h"

#include <gtest/gtest.h>

namespace {

using namespace animator;

// Taking an int lets a test ask for values that no name belongs to, such as 5 for DetailLevel.
template <typename Enum>
std::string Name(int value) {
  return to_string(static_cast<Enum>(value));
}

TEST(AnimatorEnums, NamesOfEveryTable) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {Name<DetailLevel>(0), "None"},
      {Name<DetailLevel>(4), "VeryHigh"},
      {Name<BlendingType>(1), "Additive"},
      {Name<PairType>(-1), "Unknown"},
      {Name<PairType>(0), "NodeTrees"},
      {Name<PairType>(2), "Camera"},
      {Name<FrameType>(-1), "Unknown"},
      {Name<FrameType>(0), "Float"},
      {Name<FrameType>(4), "Quat"},
      {Name<FrameType>(5), "Mat4"},
      {Name<FramePackType>(-1), "Unknown"},
      {Name<FramePackType>(2), "Mat4TR"},
      {Name<ParamType>(3), "Trigger"},
      {Name<ConditionCompareType>(3), "NotEqual"},
      {Name<ConditionCompareType>(6), "Trigger"},
      {Name<StateType>(1), "AnyState"},
      {Name<LayerType>(1), "External"},
      {Name<InterruptionSourceType>(4), "NextStateThenCurrentState"},
      {Name<Direction>(2), "Z"},
      {Name<DynamicBoneColliderType>(1), "Capsule"},
      {Name<DynamicBoneColliderType>(2), "Plane"},
      {Name<ProjectMode>(1), "Orthographic"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

TEST(AnimatorEnums, ValuesOutsideATableAndTheSphereHaveNoName) {
  // The lower edge differs between enums: -1 is "Unknown" for PairType and FrameType but nameless
  // for DetailLevel and StateType, so PairType is probed at -2. INT32_MIN is the value from which
  // nothing can be subtracted without overflow.
  const std::string names[] = {
      Name<BlendingType>(2),  Name<DetailLevel>(5),  Name<DetailLevel>(-1),         Name<PairType>(3),
      Name<PairType>(-2),     Name<FrameType>(6),    Name<FramePackType>(3),        Name<ParamType>(4),
      Name<StateType>(-1),    Name<Direction>(3),    Name<ProjectMode>(2),          Name<LayerType>(2),
      Name<ConditionCompareType>(7),                 Name<InterruptionSourceType>(5),
      Name<DynamicBoneColliderType>(0),              Name<DynamicBoneColliderType>(3),
      Name<FrameType>(INT32_MIN),
  };
  for (const std::string& name : names) EXPECT_EQ(name, "");
}

}  // namespace
