// Trigger records and the trigger component: defaults, stage levels, the rest-pose angle form,
// the filing of groups by stage and action type, and copies that keep run-time state in groups
// of their own.
#include "modules/avt_components/behaviour/trigger_component.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "tests/core/log_capture.h"

namespace Controller {
namespace {

using E = TRIGGER_EVENT_TYPE;
using A = TRIGGER_ACTION_TYPE;
using S = TRIGGER_EVENT_STAGE_LEVEL;

TEST(TriggerRecords, DefaultsAndStageLevels) {
  const TriggerEvent event;
  EXPECT_EQ(event.type, E::none);
  EXPECT_EQ(GetTriggerEventStageLevel(event.type), S::none);
  EXPECT_FALSE(event.fired);
  // The ranges member is an unordered container, and 1.0 is the standard library's starting load
  // factor, so this shows that default construction leaves its tuning alone.
  EXPECT_EQ(event.ranges.max_load_factor(), 1.0f);

  const TriggerAction action;
  EXPECT_EQ(action.type, A::unknown);
  EXPECT_EQ(static_cast<int32_t>(action.type), 8);

  // Types are given as plain integers so that values outside the enumeration can be tried as well.
  // Types 1 to 5 belong to stage 0 and 6 to 8 to stage 1. The neighbours -1, 0 and 9 give 3, the
  // level that stands for no stage.
  const struct {
    int32_t type;
    int32_t stage;
  } levels[] = {{-1, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 3}};
  for (const auto& c : levels)
    EXPECT_EQ(static_cast<int32_t>(GetTriggerEventStageLevel(static_cast<E>(c.type))), c.stage) << c.type;
}

// Each constructor fixes the type from its argument list alone, so a caller never passes it. The
// remaining checks pin the fields that a constructor has no argument for, because a field left
// unset would hold an arbitrary value.
TEST(TriggerRecords, ConstructorsLeaveWhatTheyDoNotTakeAtItsDefault) {
  const TriggerAction skeleton("play", "wave", 100001, 2);
  EXPECT_EQ(skeleton.type, A::skeleton_anim);
  EXPECT_EQ(skeleton.skeleton_anim_handle, 100001);
  EXPECT_EQ(skeleton.priority, 2);
  EXPECT_TRUE(skeleton.list.empty());
  EXPECT_EQ(skeleton.weight_eular_angle_index, -1);
  EXPECT_TRUE(skeleton.sign);
  EXPECT_TRUE(skeleton.flag);
  EXPECT_FALSE(skeleton.random);

  const TriggerAction colour("tint", "hair", {{1, 0, 0}}, 1, true);
  EXPECT_EQ(colour.type, A::color_change);
  EXPECT_TRUE(colour.random);
  EXPECT_EQ(colour.color_list.size(), 1u);
  EXPECT_EQ(colour.skeleton_anim_handle, 0);

  // The three angles bound two segments, one for each of the two blendshape indices. The first two
  // integers after the angles are the index of the driving angle and the index of the weighting
  // angle. Swapping them still compiles, which is why both are checked with different values.
  const TriggerAction rotation("turn", {10, 11}, {0, 30, 60}, 1, 0, 3, false);
  EXPECT_EQ(rotation.type, A::bs_anim_by_skeleton_rotation);
  EXPECT_FALSE(rotation.sign);
  EXPECT_FALSE(rotation.random);
  EXPECT_EQ(rotation.eular_angle_index, 1);
  EXPECT_EQ(rotation.weight_eular_angle_index, 0);

  const TriggerEvent bone("turned", "Head", glm::vec3(0, 90, 0));
  EXPECT_EQ(bone.type, E::skeleton_rotation);
  EXPECT_EQ(bone.rotation_reference, glm::vec3(0, 90, 0));
  EXPECT_EQ(bone.bundle_state, TRIGGER_EVENT_BUNDLE_STATE_TYPE::none);
  EXPECT_EQ(bone.skeleton_anim_handle, 0);
  EXPECT_TRUE(bone.ranges.empty());
  const TriggerEvent bundle("hat_on", "hat", TRIGGER_EVENT_BUNDLE_STATE_TYPE::bind);
  EXPECT_EQ(bundle.type, E::bundle);
  // Bundle events fire on a change, so they remember the previous state. Starting from 0 lets a
  // bundle that is already there on the first check count as newly bound.
  EXPECT_EQ(bundle.last_bundle_state, 0);
  EXPECT_EQ(TriggerEvent("end", "wave", 7, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::end).type, E::skeleton_anim);
  EXPECT_EQ(TriggerEvent("red", "hair", glm::vec3(0), glm::vec3(255)).type, E::color);
}

// Rest poses compare as Y, then X, then Z angles, written (x, y, z).
TEST(TriggerRecords, RotationsDecomposeYThenXThenZ) {
  auto about = [](float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); };
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // The single-axis rows give the same answer in any rotation order, so the last row, with three
  // different angles, is the one that pins the order. The row of 90 degrees about x is the
  // singular case: with the middle angle at 90, Y and Z are no longer unique, and the expected
  // answer puts both at zero.
  const struct {
    glm::quat rotation;
    glm::vec3 degrees;
  } cases[] = {
      {glm::quat(1, 0, 0, 0), {0, 0, 0}},
      {glm::quat(0.7071068f, 0, 0.7071068f, 0), {0, 90, 0}},  // w, x, y, z
      {about(90, x), {90, 0, 0}},
      {about(-40, z), {0, 0, -40}},
      {about(30, y) * about(20, x) * about(10, z), {20, 30, 10}},
  };
  for (const auto& c : cases) {
    // The result is in degrees and goes through single-precision trigonometry, so each angle is
    // compared within a thousandth of a degree instead of exactly.
    const glm::vec3 d = RotationToYXZDegrees(c.rotation);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.degrees[i], 1e-3f) << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z;
  }
}

TEST(TriggerRecords, ACopiedGroupKeepsItsRunTimeState) {
  TriggerGroup group("eyes", {Trigger("look", {"up"}, "frames")}, {"always"}, A::uv_anim, "eyes_dc", "", 0.1f);
  EXPECT_EQ(group.fired_trigger_index, -1);
  EXPECT_EQ(group.playing_skeleton_anim_handle, 0);
  EXPECT_TRUE(group.enable_dynamic_bone);
  EXPECT_FALSE(group.triggers[0].satisfied);
  // Every value set here differs from the one a new group has, so a field that the copy dropped or
  // reset would show up below.
  group.uv_list_index = 2;
  group.uv_index = 9;
  group.bs_current_weights = {0.5f};
  group.color_value = {1, 0, 0};
  group.playing_skeleton_anim_handle = -1;
  group.triggers[0].satisfied = true;
  const TriggerGroup copy = group;
  EXPECT_EQ(copy.uv_list_index, 2);
  EXPECT_EQ(copy.uv_index, 9);
  EXPECT_EQ(copy.bs_current_weights, std::vector<float>{0.5f});
  EXPECT_EQ(copy.color_value, (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(copy.playing_skeleton_anim_handle, -1);
  EXPECT_TRUE(copy.triggers[0].satisfied);
}

TriggerEvent RangeEvent(const std::string& name, E type) {
  TriggerEvent event;
  event.type = type;
  event.name = name;
  return event;
}

// Groups of a face event alone, of a face event with an animation event, of two blendshape
// actions, and of a name the tables lack.
class TriggerComponentFiling : public testing::Test {
 protected:
  // Builds tables whose groups differ in the stage of their events and in action type. Triggers
  // refer to events and actions by name, so the map keys must match the names used in the groups.
  TriggerComponentFiling() {
    events = {{"smile", RangeEvent("smile", E::expr_face_processor)},
              {"blinked", RangeEvent("blinked", E::expr_anim)},
              {"wave_end", TriggerEvent("wave_end", "wave", 100001, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::end)}};
    actions = {{"frames", TriggerAction(A::uv_anim, "frames", {5, 7}, 0, false)},
               {"smile_bs", TriggerAction(A::bs_anim, "smile_bs", {3, 5}, 0, false)},
               {"grin_bs", TriggerAction(A::bs_anim, "grin_bs", {5, 7}, 0, false)},
               {"play", TriggerAction("play", "wave", 100001, 1)}};
    // The stage comes from all events of all triggers in a group: "face" has a trigger on "smile"
    // alone, yet "blinked" in its other trigger moves the whole group to stage 1. "more_eyes" has
    // a trigger without events and still belongs to stage 0.
    groups = {TriggerGroup("eyes", {Trigger("t", {"smile"}, "frames")}, {}, A::uv_anim, "eyes_dc", "", 0.1f),
              TriggerGroup("face", {Trigger("a", {"smile"}, "smile_bs"), Trigger("b", {"smile", "blinked"}, "grin_bs")},
                           {}, A::bs_anim, "", "", 0.1f),
              TriggerGroup("again", {Trigger("t", {"smile", "wave_end"}, "play")}, {}, A::skeleton_anim, "", "", 0.1f),
              TriggerGroup("more_eyes", {Trigger("t", {}, "frames")}, {}, A::uv_anim, "", "eyes", 0.1f)};
  }

  TriggerComponent::Events events;
  TriggerComponent::Actions actions;
  std::vector<TriggerGroup> groups;
};

TEST_F(TriggerComponentFiling, FilesEachGroupUnderItsHighestStageAndItsActionType) {
  TriggerPreProcessor preprocess;
  preprocess.enable_dynamic_bone = false;
  const TriggerComponent component(events, actions, {}, groups, preprocess);
  ASSERT_EQ(component.m_groups.size(), 4u);
  // The lists hold shared pointers, so the comparisons below test identity: a stage or type list
  // must refer to the very objects in m_groups, not to equal copies.
  const auto& g = component.m_groups;
  ASSERT_EQ(component.m_stage_groups.size(), 2u);
  EXPECT_EQ(component.m_stage_groups[0], (TriggerComponent::Groups{g[0], g[3]}));
  EXPECT_EQ(component.m_stage_groups[1], (TriggerComponent::Groups{g[1], g[2]}));
  // The lists are indexed by the number of the action type and cover 0 to 6. A type beyond that
  // has no list to go into.
  ASSERT_EQ(component.m_action_type_groups.size(), 7u);
  EXPECT_EQ(component.m_action_type_groups[0], TriggerComponent::Groups{g[2]});
  EXPECT_EQ(component.m_action_type_groups[2], (TriggerComponent::Groups{g[0], g[3]}));
  EXPECT_EQ(component.m_action_type_groups[3], TriggerComponent::Groups{g[1]});
  EXPECT_FALSE(component.m_preprocessor.enable_dynamic_bone);

  // The actions bring {3, 5} and {5, 7}. The shared 5 is kept once, which leaves three positions,
  // and both weight arrays get one zero for each position, not one for each blendshape number.
  EXPECT_EQ(g[1]->bs_list, (std::vector<int32_t>{3, 5, 7}));
  EXPECT_EQ(g[1]->max_bs_index, 7);
  EXPECT_EQ(g[1]->bs_target_weights, std::vector<float>(3, 0.0f));
  EXPECT_EQ(g[1]->bs_current_weights, std::vector<float>(3, 0.0f));
  EXPECT_TRUE(g[0]->bs_list.empty());  // only blendshape groups collect indices
  EXPECT_EQ(g[0]->max_bs_index, -1);
}

// The reader never gives such a group; made by hand it is kept but never run.
TEST_F(TriggerComponentFiling, AGroupWithAnUnknownEventIsFiledNowhere) {
  groups.push_back(TriggerGroup("odd", {Trigger("t", {"nowhere"}, "missing")}, {}, A::uv_anim, "", "", 0.1f));
  groups.push_back(TriggerGroup("typeless", {Trigger("t", {"smile"}, "frames")}, {}, A::unknown, "", "", 0.1f));
  // The messages are written while the component is being constructed, so the capture has to exist
  // before it.
  kelo::test::LogCapture log;
  const TriggerComponent component(events, actions, {}, groups, {});
  EXPECT_EQ(component.m_groups.size(), 6u);
  // A group needs both a valid stage and a valid action type to be filed at all. "typeless" has
  // stage 0 but is kept out of the stage list too, so the total stays at the four groups of the
  // fixture.
  EXPECT_EQ(component.m_stage_groups[0].size() + component.m_stage_groups[1].size(), 4u);
  EXPECT_EQ(component.m_action_type_groups[2].size(), 2u);
  // Names that the tables lack end up in the component's own maps as default entries, so a later
  // lookup by that name finds something inert.
  EXPECT_EQ(component.m_events.at("nowhere").type, E::none);
  EXPECT_EQ(component.m_actions.at("missing").type, A::unknown);
  EXPECT_TRUE(log.Has("TriggerComponent: trigger_group = odd is never run, stage = 3, action_type = 2"));
  EXPECT_TRUE(log.Has("TriggerComponent: trigger_group = typeless is never run, stage = 0, action_type = 8"));
}

TEST_F(TriggerComponentFiling, CopiesKeepRunTimeStateInGroupsOfTheirOwn) {
  TriggerComponent original(events, actions, {}, groups, {});
  original.m_groups[0]->uv_index = 7;
  original.m_events.at("smile").fired = true;

  // The stage and type lists have to point into the same component's m_groups. If a copy took over
  // the pointers as they are, updates through these lists would step the groups of the original.
  auto expect_own_groups = [](const TriggerComponent& c) {
    const auto& g = c.m_groups;
    EXPECT_EQ(c.m_stage_groups[0], (TriggerComponent::Groups{g[0], g[3]}));
    EXPECT_EQ(c.m_stage_groups[1], (TriggerComponent::Groups{g[1], g[2]}));
    EXPECT_EQ(c.m_action_type_groups[2], (TriggerComponent::Groups{g[0], g[3]}));
    EXPECT_EQ(c.m_action_type_groups[3], TriggerComponent::Groups{g[1]});
  };
  TriggerComponent copy(original);
  TriggerComponent assigned;
  assigned = original;
  for (TriggerComponent* c : {&copy, &assigned}) {
    expect_own_groups(*c);
    for (size_t i = 0; i < original.m_groups.size(); ++i) EXPECT_NE(c->m_groups[i], original.m_groups[i]);
    EXPECT_EQ(c->m_groups[0]->uv_index, 7);
    EXPECT_TRUE(c->m_events.at("smile").fired);
  }
  // Stepping one instance's copy leaves the other's alone.
  copy.m_groups[0]->uv_index = 9;
  // The weight is changed through the stage list, not through m_groups, to show that this path
  // also reaches only the copy's own group.
  copy.m_stage_groups[1][0]->bs_current_weights[0] = 0.5f;
  EXPECT_EQ(original.m_groups[0]->uv_index, 7);
  EXPECT_EQ(assigned.m_groups[0]->uv_index, 7);
  EXPECT_EQ(original.m_groups[1]->bs_current_weights[0], 0.0f);

  // A move hands over the same group objects, so the pointers noted here must reappear unchanged,
  // and the lists that refer to them stay valid.
  const auto groups_before = original.m_groups;
  const TriggerComponent moved(std::move(original));
  EXPECT_EQ(moved.m_groups, groups_before);
  expect_own_groups(moved);
}

}  // namespace
}  // namespace Controller
