// Triggers at run time: a component's event tests, the firing of its groups with every action
// type and condition, and a scene's trigger registry with its switch and callback.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/native_callbacks.h"
#include "modules/avt_components/behaviour/trigger_component.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "tests/core/log_capture.h"

namespace {

using namespace Controller;
using kelo::test::LogCapture;
using ET = TRIGGER_EVENT_TYPE;
using AT = TRIGGER_ACTION_TYPE;
constexpr auto kStage0 = TRIGGER_EVENT_STAGE_LEVEL::before_skeleton;
constexpr auto kStage1 = TRIGGER_EVENT_STAGE_LEVEL::after_skeleton;
// Rotations are passed as (x, y, z, w), so the identity has its 1 at the end. The glm::quat
// constructor takes w first, so the two forms can't be exchanged component by component.
const glm::vec4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The ranges map an index into the checked values to a pair of minimum and maximum. One index may
// occur more than once.
TriggerEvent RangeEvent(const std::string& name, ET type, const TriggerEvent::Ranges& ranges) {
  TriggerEvent e;
  e.type = type;
  e.name = name;
  e.ranges = ranges;
  return e;
}

TriggerCondition Condition(TRIGGER_CONDITION_TYPE type, const std::string& name, float interval = 0.0f) {
  TriggerCondition c;
  c.type = type;
  c.name = name;
  c.interval_time = interval;
  return c;
}

// Makes an action whose effect is just its flag, such as hiding or switching dynamic bones. The
// priority defaults to 0, which is still allowed to fire.
TriggerAction Flag(AT type, const std::string& name, bool flag, int32_t priority = 0) {
  TriggerAction a;
  a.type = type;
  a.name = name;
  a.flag = flag;
  a.priority = priority;
  return a;
}

// One component; every event is a type-1 event on expression entry 0 unless added otherwise, so
// a test drives events by the expression value it passes.
struct Fixture {
  TriggerComponent::Events events;
  TriggerComponent::Actions actions;
  // Entered in advance because most groups here name it. Without it a group whose trigger keeps
  // holding activates once and then stays quiet.
  TriggerComponent::Conditions conditions = {{"continuous", Condition(TRIGGER_CONDITION_TYPE::continuous, "continuous")}};
  std::vector<TriggerGroup> groups;
  TriggerPreProcessor pre;
  // The fixed seed makes random picks repeat from run to run.
  std::mt19937 random{7};

  // With the default bounds, an expression value of 0.7 fires the event and 0.0 does not. These
  // are the two values that most tests pass.
  void Event(const std::string& name, float min = 0.5f, float max = 1.0f) {
    events[name] = RangeEvent(name, ET::expr_face_processor, {{0, {min, max}}});
  }
  void Action(const TriggerAction& action) { actions[action.name] = action; }
  // The fifth constructor argument is derived from the group name, so group "g" shows up under the
  // key "dc_g" in the maps that a component returns.
  void Group(const std::string& name, AT type, std::vector<Trigger> triggers, std::vector<std::string> conds = {},
             const std::string& different_from = "", float max_time = 0.1f) {
    groups.emplace_back(name, triggers, conds, type, "dc_" + name, different_from, max_time);
  }
  // Builds a component from the tables without changing them, so one fixture can supply several
  // components that each start with fresh run-time state.
  TriggerComponent Make() const { return TriggerComponent(events, actions, conditions, groups, pre); }
};

// Runs stage 0 with expression value v; returns whether the named group activated.
bool Step(TriggerComponent& c, float v, std::mt19937& random, const std::string& group = "g", float dt = 0.5f) {
  // The events must be checked before the update, because the update reads the fired flags that
  // the check leaves behind. The index read afterwards is that of the latest update: it goes back
  // below zero when the group does not activate again.
  c.CheckFaceProcessorEvents({v}, kIdentity, glm::vec4(0.0f));
  c.UpdateTriggers(kStage0, dt, {}, random);
  return c.FindTriggerGroup(group)->fired_trigger_index >= 0;
}

TEST(TriggerEvents, RangesRotationsAndIndicesAreTestedAsTheTableSays) {
  struct Case {
    const char* what;
    TriggerEvent event;
    std::vector<float> expression;
    glm::vec4 rotation;
    bool fired;
  };
  // Both bounds are inclusive, and every entry must hold for the event to fire. In the row with
  // two entries for index 0, the value 0.5 lies in 0 to 1 but not in 0.6 to 1, so the event stays
  // off. With no entries there is nothing to fail, and the event fires.
  const std::vector<Case> cases = {
      {"no ranges", RangeEvent("e", ET::expr_face_processor, {}), {}, kIdentity, true},
      {"at the minimum", RangeEvent("e", ET::expr_face_processor, {{0, {0.5f, 1.0f}}}), {0.5f}, kIdentity, true},
      {"at the maximum", RangeEvent("e", ET::expr_face_processor, {{0, {0.5f, 1.0f}}}), {1.0f}, kIdentity, true},
      {"below", RangeEvent("e", ET::expr_face_processor, {{0, {0.5f, 1.0f}}}), {0.49f}, kIdentity, false},
      {"reversed bounds", RangeEvent("e", ET::expr_face_processor, {{0, {1.0f, 0.5f}}}), {0.7f}, kIdentity, false},
      {"both entries of one index", RangeEvent("e", ET::expr_face_processor, {{0, {0.0f, 1.0f}}, {0, {0.6f, 1.0f}}}),
       {0.5f}, kIdentity, false},
      {"identity is (0,0,0)", RangeEvent("e", ET::rotation_face_processor,
                                         {{0, {-0.01f, 0.01f}}, {1, {-0.01f, 0.01f}}, {2, {-0.01f, 0.01f}}}),
       {}, kIdentity, true},
      {"90 degrees about y", RangeEvent("e", ET::rotation_face_processor, {{1, {89.9f, 90.1f}}}), {},
       glm::vec4(0.0f, 0.7071068f, 0.0f, 0.7071068f), true},
      {"eye values as given", RangeEvent("e", ET::eyes_rotation_face_processor, {{3, {0.2f, 0.2f}}}), {}, kIdentity,
       false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.events["e"] = c.event;
    TriggerComponent component = f.Make();
    // The last argument supplies the eye values, which are compared raw, without conversion to
    // angles. Its fourth component is 0.25, which lies outside the range 0.2 to 0.2 of the eye
    // case.
    component.CheckFaceProcessorEvents(c.expression, c.rotation, glm::vec4(0.0f, 0.0f, 0.0f, 0.25f));
    EXPECT_EQ(component.m_events["e"].fired, c.fired) << c.what;
  }
}

// The event also has an entry for index 0 that the value 0.5 satisfies. It must stay off all the
// same: an index that can't be read counts as a failed test, not as one to skip.
TEST(TriggerEvents, AnIndexPastTheValuesIsLoggedAndNothingFires) {
  for (const bool expr_anim : {false, true}) {
    Fixture f;
    f.events["e"] = RangeEvent("e", expr_anim ? ET::expr_anim : ET::expr_face_processor,
                               {{99, {0.0f, 1.0f}}, {0, {0.0f, 1.0f}}});
    TriggerComponent c = f.Make();
    const std::vector<float> values(52, 0.5f);
    LogCapture log;
    if (expr_anim) c.CheckExprAnimEvents(values);
    else c.CheckFaceProcessorEvents(values, kIdentity, kIdentity);
    EXPECT_FALSE(c.m_events["e"].fired) << expr_anim;
    EXPECT_TRUE(log.Has(std::string(expr_anim ? "CheckExprAnimEvents" : "CheckFaceProcessorEvents") +
                        ": idx = 99 >= 52, TRIGGER_EVENT_TYPE = " + (expr_anim ? "6" : "1") +
                        ", TriggerEvent.name = e"))
        << log.text();
  }
}

TEST(TriggerEvents, BundleColourAnimationAndBoneEventsKeepTheirMemories) {
  Fixture f;
  f.events["bind"] = TriggerEvent("bind", "hat", TRIGGER_EVENT_BUNDLE_STATE_TYPE::bind);
  f.events["unbind"] = TriggerEvent("unbind", "hat", TRIGGER_EVENT_BUNDLE_STATE_TYPE::unbind);
  f.events["red"] = TriggerEvent("red", "hair_color", glm::vec3(200, 0, 0), glm::vec3(255, 50, 50));
  f.events["end"] = TriggerEvent("end", "wave", 42, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::end);
  f.events["start"] = TriggerEvent("start", "wave", 42, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::start);
  f.events["head"] = TriggerEvent("head", "Head", glm::vec3(0.0f, 10.0f, 0.0f));
  TriggerComponent c = f.Make();

  // Bind and unbind report a change, not a state. The hat appears and bind fires, it stays and
  // neither fires, it goes and unbind fires, and it returns and bind fires again.
  const std::vector<std::vector<std::string>> frames = {{"hat"}, {"hat", "x"}, {}, {"hat"}};
  std::vector<bool> bind, unbind;
  for (const auto& names : frames) {
    c.CheckBundleEvents(names);
    bind.push_back(c.m_events["bind"].fired);
    unbind.push_back(c.m_events["unbind"].fired);
  }
  EXPECT_EQ(bind, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(unbind, (std::vector<bool>{false, false, true, false}));

  // Each channel is compared with its own inclusive range: 200 to 255, 0 to 50 and 0 to 50. This
  // colour lies on a bound in all three, while 199.9 further down misses the first by a tenth.
  c.CheckColorEvents("hair_color", glm::vec3(255, 50, 0));
  EXPECT_TRUE(c.m_events["red"].fired);
  c.CheckColorEvents("lip_color", glm::vec3(0, 0, 0));  // another slot keeps the flag
  EXPECT_TRUE(c.m_events["red"].fired);
  c.CheckColorEvents("hair_color", glm::vec3(199.9f, 0, 0));
  EXPECT_FALSE(c.m_events["red"].fired);

  // The second argument is the progress of the animation: 0 fires the start event and 1 the end
  // event, provided the handle is the one the event was made with.
  c.CheckSkeletonAnimEvents(42, 0.0f);
  EXPECT_TRUE(c.m_events["start"].fired);
  EXPECT_FALSE(c.m_events["end"].fired);
  c.CheckSkeletonAnimEvents(43, 0.0f);  // another animation's start
  EXPECT_FALSE(c.m_events["start"].fired);
  c.CheckSkeletonAnimEvents(42, 1.0f);
  EXPECT_TRUE(c.m_events["end"].fired);
  // Handles 0 and -1 mean that no animation is playing. The last real one is still remembered
  // then, so the end event keeps holding after the animation has gone.
  for (const int32_t none : {0, -1}) {
    c.CheckSkeletonAnimEvents(none, 0.0f);
    EXPECT_TRUE(c.m_events["end"].fired) << none;
  }
  c.CheckSkeletonAnimEvents(7, 0.5f);  // a new animation clears the memory
  // The same call with handle 0 as above now gives the opposite answer, because the animation
  // remembered in between is 7 at half progress and no longer 42 at its end.
  c.CheckSkeletonAnimEvents(0, 0.0f);
  EXPECT_FALSE(c.m_events["end"].fired);

  c.CheckSkeletonRotationEvents({{"Head", glm::vec4(0.0f, 0.7071068f, 0.0f, 0.7071068f)}});
  EXPECT_TRUE(c.m_events["head"].fired);
  // The delta is the current angle minus the reference: 90 degrees about y less the reference of
  // 10 gives 80.
  EXPECT_NEAR(c.m_events["head"].rotation_delta.y, 80.0f, 1e-3f);
  // When the named bone is absent, the event is switched off and its delta goes back to zero, so
  // no angle from an earlier frame remains for an action to use.
  c.CheckSkeletonRotationEvents({{"Neck", kIdentity}});
  EXPECT_FALSE(c.m_events["head"].fired);
  EXPECT_EQ(c.m_events["head"].rotation_delta, glm::vec3(0.0f));
}

TEST(TriggerEvents, GroupsAreFiledByStageAndTypeAndQueriesAnswerFromTheFile) {
  Fixture f;
  f.Event("face");
  f.events["anim"] = TriggerEvent("anim", "wave", 42, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::end);
  f.Action(TriggerAction(AT::bs_anim, "a35", {3, 5}, 0, false));
  f.Action(TriggerAction(AT::bs_anim, "a57", {5, 7}, 0, false));
  f.Action(TriggerAction("play", "wave", 42, 0));
  // "face" belongs to stage 0 and "anim" to stage 1. The group has to wait for the later stage,
  // since the animation event is not known before it.
  f.Group("mixed", AT::bs_anim, {Trigger("t1", {"face", "anim"}, "a35"), Trigger("t2", {"face"}, "a57")});
  f.Group("face_only", AT::skeleton_anim, {Trigger("t", {"face"}, "play")});
  f.pre.enable_dynamic_bone = false;
  f.pre.default_uv_index = {{"eye", 3}};
  TriggerComponent c = f.Make();
  ASSERT_EQ(c.m_stage_groups[1].size(), 1u);
  EXPECT_EQ(c.m_stage_groups[1][0]->name, "mixed");
  EXPECT_EQ(c.m_stage_groups[0][0]->name, "face_only");
  EXPECT_EQ(c.FindTriggerGroup("mixed")->bs_list, (std::vector<int32_t>{3, 5, 7}));
  EXPECT_TRUE(c.HasTrigger(AT::skeleton_anim));
  EXPECT_FALSE(c.HasTrigger(AT::uv_anim));
  // Values that have no list of their own, such as 7 and unknown, are answered with false and not
  // used as an index.
  EXPECT_FALSE(c.HasTrigger(static_cast<AT>(7)));
  EXPECT_FALSE(c.HasTrigger(AT::unknown));
  EXPECT_EQ(c.GetSkeletonAnimationHandle(), std::vector<int32_t>{42});
  EXPECT_FALSE(c.GetDefaultEnableDynamicBone());
  TriggerComponent::UVIndexMap uv{{"eye", 1}, {"mouth", 2}};
  // The defaults are merged into the caller's map: "eye" is overwritten with 3, and "mouth", which
  // has no default, keeps its 2.
  c.GetDefaultUVIndexMap(uv);
  EXPECT_EQ(uv, (TriggerComponent::UVIndexMap{{"eye", 3}, {"mouth", 2}}));
  std::shared_ptr<TriggerGroup> found;
  // The return value is the position of the trigger within its group, and the group itself comes
  // back through the second argument.
  EXPECT_EQ(c.FindTrigger("t2", found), 1);
  EXPECT_EQ(found->name, "mixed");

  // An empty component, and one moved from, run nothing.
  TriggerComponent empty;
  // An empty component has no groups for the stage, and the update must cope with that instead of
  // relying on the lists being filled.
  empty.UpdateTriggers(kStage1, 0.1f, {}, f.random);
  TriggerComponent moved = std::move(c);
  c.UpdateTriggers(kStage0, 0.1f, {}, f.random);
  moved.CheckFaceProcessorEvents({0.7f}, kIdentity, kIdentity);
  moved.UpdateTriggers(kStage0, 0.1f, {}, f.random);  // names resolved before the move still hold
  EXPECT_EQ(moved.FindTriggerGroup("face_only")->fired_skeleton_anim_handle, 42);
}

TEST(TriggerFiring, PriorityConditionsAndIntervalsDecideWhenAGroupActivates) {
  {  // priority 2 beats 1 whatever their order; -1 never fires
    Fixture f;
    f.Event("e");
    f.Action(Flag(AT::dc_hide, "p1", true, 1));
    f.Action(Flag(AT::dc_hide, "p2", false, 2));
    f.Action(Flag(AT::dc_hide, "never", true, -1));
    f.Group("g", AT::dc_hide, {Trigger("t1", {"e"}, "p1"), Trigger("t2", {"e"}, "p2")});
    // The group is continuous, so the rule of activating once can't be the reason it stays quiet.
    // That leaves the priority of -1.
    f.Group("n", AT::dc_hide, {Trigger("t", {"e"}, "never")}, {"continuous"});
    TriggerComponent c = f.Make();
    ASSERT_TRUE(Step(c, 0.7f, f.random));
    // Both triggers hold, and the second wins by its priority of 2. Its flag is false, so the hide
    // map shows which action was really applied.
    EXPECT_EQ(c.FindTriggerGroup("g")->fired_trigger_index, 1);
    EXPECT_EQ(c.GetDCHideMap(), (TriggerComponent::DCHideMap{{"dc_g", false}}));
    EXPECT_FALSE(Step(c, 0.7f, f.random, "n"));
  }
  {  // without conditions a holding trigger activates once
    Fixture f;
    f.Event("e");
    f.Action(Flag(AT::dc_hide, "a", true));
    f.Group("g", AT::dc_hide, {Trigger("t", {"e"}, "a")});
    TriggerComponent c = f.Make();
    std::vector<bool> fired;
    for (int i = 0; i < 3; ++i) fired.push_back(Step(c, 0.7f, f.random));
    EXPECT_EQ(fired, (std::vector<bool>{true, false, false}));
  }
  {  // continuous with an interval of 2 s at 0.5 s per update: updates 1, 5 and 9
    Fixture f;
    f.Event("e");
    f.conditions["every2"] = Condition(TRIGGER_CONDITION_TYPE::interval_time, "every2", 2.0f);
    f.Action(Flag(AT::dc_hide, "a", true));
    f.Group("g", AT::dc_hide, {Trigger("t", {"e"}, "a")}, {"continuous", "every2"});
    TriggerComponent c = f.Make();
    std::vector<int> updates;
    // After an activation the group waits until 2 s have gone by. Four updates of 0.5 s make 2 s,
    // so the activation at update 1 is followed by those at 5 and 9.
    for (int i = 1; i <= 9; ++i)
      if (Step(c, 0.7f, f.random)) updates.push_back(i);
    EXPECT_EQ(updates, (std::vector<int>{1, 5, 9}));
  }
}

TEST(TriggerFiring, ASkeletonAnimationMustFinishUnlessTheGroupIsInterruptible) {
  for (const bool interruptible : {false, true}) {
    Fixture f;
    f.Event("e");
    f.conditions["stop"] = Condition(TRIGGER_CONDITION_TYPE::interruptible, "stop");
    f.Action(TriggerAction("play", "wave", 42, 0));
    // The group is continuous in both runs, so the difference in the second step comes from the
    // interruptible condition alone.
    std::vector<std::string> conds = {"continuous"};
    if (interruptible) conds.push_back("stop");
    f.Group("g", AT::skeleton_anim, {Trigger("t", {"e"}, "play")}, conds);
    TriggerComponent c = f.Make();
    ASSERT_TRUE(Step(c, 0.7f, f.random));
    EXPECT_EQ(c.GetFiredSkeletonAnimationHandle(), 42);
    EXPECT_EQ(c.GetPlayingSkeletonAnimationHandle(), 42);
    EXPECT_EQ(Step(c, 0.7f, f.random), interruptible);
    // Reporting progress 1 for the handle clears the group's record of a playing animation. Until
    // this report arrives, a group that can't be interrupted refuses to activate again.
    c.CheckSkeletonAnimEvents(42, 1.0f);  // finished
    EXPECT_EQ(c.GetPlayingSkeletonAnimationHandle(), 0);
    EXPECT_TRUE(Step(c, 0.7f, f.random));
  }
}

TEST(TriggerFiring, UVAndColourListsStepInTurnAndRandomPicksAvoidTheOtherGroup) {
  Fixture f;
  f.Event("e");
  f.Action(TriggerAction(AT::uv_anim, "turns", {5, 7, 9}, 0, false));
  f.Action(TriggerAction(AT::uv_anim, "random", {5, 7}, 0, true));
  f.Action(TriggerAction("colour", "hair_color", {{255, 0, 0}, {0, 255, 0}}, 0, false));
  f.Group("g", AT::uv_anim, {Trigger("t", {"e"}, "turns")}, {"continuous"});
  // Group "r" names "g" as the group whose index it must differ from, so its random pick depends
  // on what "g" shows.
  f.Group("r", AT::uv_anim, {Trigger("t", {"e"}, "random")}, {"continuous"}, "g");
  f.Group("c", AT::color_change, {Trigger("t", {"e"}, "colour")}, {"continuous"});
  for (const uint32_t seed : {1u, 2u, 3u}) {
    // A new component for each seed starts the lists from the beginning, so the expected sequence
    // is the same every time.
    TriggerComponent c = f.Make();
    std::mt19937 random(seed);
    std::vector<int32_t> uv;
    for (int i = 0; i < 4; ++i) {
      Step(c, 0.7f, random);
      uv.push_back(c.FindTriggerGroup("g")->uv_index);
      const int32_t other = c.FindTriggerGroup("r")->uv_index;
      // With "g" on 5 the pick can only be 7, with "g" on 7 only 5, and with "g" on 9 either will
      // do. The rule must hold whatever the seed.
      EXPECT_NE(other, uv.back()) << seed;
      EXPECT_EQ(c.GetUVIndexMap().at("dc_r"), other);
    }
    EXPECT_EQ(uv, (std::vector<int32_t>{5, 7, 9, 5})) << seed;
    TriggerComponent::ColorMap colours;
    c.GetColorMap(colours);
    EXPECT_EQ(colours.at("hair_color"), (std::vector<float>{0, 255, 0}));  // 4 turns over 2 entries
  }
  // Every entry equals the other group's: the pick ends, with the last draw.
  Fixture same;
  same.Event("e");
  same.Action(TriggerAction(AT::uv_anim, "one", {5}, 0, false));
  // No entry of this list can differ from the 5 of the other group. Drawing again until the values
  // differ would never finish, so the number of draws has to be limited.
  same.Action(TriggerAction(AT::uv_anim, "fives", {5, 5}, 0, true));
  same.Group("g", AT::uv_anim, {Trigger("t", {"e"}, "one")}, {"continuous"});
  same.Group("r", AT::uv_anim, {Trigger("t", {"e"}, "fives")}, {"continuous"}, "g");
  TriggerComponent c = same.Make();
  Step(c, 0.7f, same.random);
  EXPECT_EQ(c.FindTriggerGroup("r")->uv_index, 5);
}

TEST(TriggerFiring, BlendshapeWeightsBlendInAndOutAndBoneRotationsPickSegments) {
  Fixture f;
  f.Event("e");
  f.Action(TriggerAction(AT::bs_anim, "smile", {46}, 0, false));
  f.Group("g", AT::bs_anim, {Trigger("t", {"e"}, "smile")}, {"continuous"});
  TriggerComponent c = f.Make();
  std::vector<float> weights;
  // The group's time of 0.1 s and a step of 0.05 s move the weight half of the way to its target.
  // Towards 1 that gives 0.5 and 0.75. Once the trigger no longer holds, the target is 0 and the
  // weight halves to 0.375 and 0.1875.
  for (const float v : {0.7f, 0.7f, 0.0f, 0.0f}) {
    Step(c, v, f.random, "g", 0.05f);
    weights.push_back(c.FindTriggerGroup("g")->bs_current_weights[0]);
  }
  EXPECT_EQ(weights, (std::vector<float>{0.5f, 0.75f, 0.375f, 0.1875f}));
  std::vector<float> expression;
  // The empty vector grows just far enough to hold index 46, which makes 47 entries, and those
  // that no group drives are zero.
  c.ProcessExpresssion(expression, 2.0f);  // bs_anim weights are not scaled
  ASSERT_EQ(expression.size(), 47u);
  EXPECT_EQ(expression[46], 0.1875f);
  EXPECT_EQ(expression[0], 0.0f);

  struct Case {
    float angle, weighting;
    bool sign;
    std::vector<float> targets;  // positions 3, 5, 7 of bs_list
  };
  // The angles 0, 30 and 60 make two segments. At 15 the first entry is halfway up, at 45 it has
  // faded to a half while the second has risen to a half, and past 60 the second stays at 1. With
  // sign true a negative angle gives nothing, and with sign false -45 acts like 45. A weighting
  // angle of 90 brings every weight to zero.
  const std::vector<Case> cases = {
      {45, 0, true, {0, 0.5f, 0.5f}}, {15, 0, true, {0, 0.5f, 0}},  {90, 0, true, {0, 0, 1}},
      {-10, 0, true, {0, 0, 0}},      {-45, 0, false, {0, 0.5f, 0.5f}}, {45, 90, true, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    Fixture r;
    r.events["bone"] = TriggerEvent("bone", "Head", glm::vec3(0.0f));
    // No face check is made in this part, so the event never fires. Its trigger is there to bring
    // index 3 into the list ahead of 5 and 7.
    r.Event("off");
    r.Action(TriggerAction(AT::bs_anim_by_skeleton_rotation, "first", {3}, 0, false));
    r.Action(TriggerAction("turn", {5, 7}, {0, 30, 60}, 0, 1, 0, k.sign));
    // The second action's entries go to their own positions of [3, 5, 7].
    r.Group("g", AT::bs_anim_by_skeleton_rotation, {Trigger("never", {"off"}, "first"), Trigger("t", {"bone"}, "turn")},
            {"continuous"});
    TriggerComponent rc = r.Make();
    // The check is needed to set the fired flag. Its delta is replaced right after, so the
    // assignment has to come between the check and the update.
    rc.CheckSkeletonRotationEvents({{"Head", kIdentity}});
    // The angles are set directly: the decomposition has its own test above.
    rc.m_events["bone"].rotation_delta = glm::vec3(k.angle, k.weighting, 0.0f);
    // The bone event puts the group in the later stage. A single short step is enough to reach the
    // full weights here, unlike the gradual blend of plain blendshape actions above.
    rc.UpdateTriggers(kStage1, 0.05f, {}, r.random);
    const TriggerGroup& g = *rc.FindTriggerGroup("g");
    ASSERT_EQ(g.bs_list, (std::vector<int32_t>{3, 5, 7}));
    for (size_t p = 0; p < 3; ++p) EXPECT_NEAR(g.bs_current_weights[p], k.targets[p], 1e-6f) << k.angle << " " << p;
  }
}

TEST(TriggerFiring, ActivationsAreQueuedForTheHostWithTheControllerHandle) {
  // The vector is static so that the callback, a lambda without captures, can reach it. It is
  // cleared first because it keeps its contents if the test runs more than once in a process.
  static std::vector<std::pair<int, int>> calls;
  calls.clear();
  const uint64_t id = kelo::NativeCallbacks::Instance().Register([](int a, int b) { calls.emplace_back(a, b); });
  Fixture f;
  f.Event("e");
  f.Action(Flag(AT::dc_hide, "a", true));
  f.Group("g", AT::dc_hide, {Trigger("t", {"e"}, "a")}, {"continuous"});
  TriggerComponent c = f.Make();
  for (int i = 0; i < 2; ++i) {
    c.CheckFaceProcessorEvents({0.7f}, kIdentity, kIdentity);
    // The pair holds the id of the registered callback and the controller handle. The handle 3
    // comes back as the first argument of each call.
    c.UpdateTriggers(kStage0, 0.1f, {id, 3}, f.random);
  }
  EXPECT_TRUE(calls.empty());  // nothing is called from inside the update
  kelo::NativeCallbacks::Instance().DeliverQueued();
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, 1}, {3, 1}}));
  // Delivery empties the queue, so a second one without new activations calls nothing.
  kelo::NativeCallbacks::Instance().DeliverQueued();
  EXPECT_EQ(calls.size(), 2u);
}

TEST(TriggerSystemRegistry, RegistrationSwitchAndMergesFollowTheirKeys) {
  Fixture f;
  f.Event("e");
  f.Action(TriggerAction("red", "hair_color", {{255, 0, 0}}, 0, false));
  f.Action(Flag(AT::dynamic_bone_controll, "bones", false));
  f.Group("g", AT::color_change, {Trigger("t", {"e"}, "red")}, {"continuous"});
  f.Group("b", AT::dynamic_bone_controll, {Trigger("t", {"e"}, "bones")}, {"continuous"});
  f.pre.default_trigger_color = {{"lip_color", {1, 2, 3}}};
  // This component serves as a template for the registrations below and is never stepped itself.
  const TriggerComponent component = f.Make();

  TriggerSystem system;
  system.AddComponentTriggers(1, 10, TriggerComponent());  // no groups: nothing, no entry
  EXPECT_EQ(system.FindTriggerComponent(1, 10), nullptr);
  // Registrations are keyed by an instance and a second number within it. The three calls make two
  // entries for instance 1 and one for instance 2.
  system.AddComponentTriggers(1, 10, component);
  system.AddComponentTriggers(1, 11, component);
  system.AddComponentTriggers(2, 10, component);
  // Registration copies the groups: the instances fire apart.
  EXPECT_NE(system.FindTriggerComponent(1, 10)->FindTriggerGroup("g"), component.FindTriggerGroup("g"));
  EXPECT_NE(system.FindTriggerComponent(1, 10)->FindTriggerGroup("g"),
            system.FindTriggerComponent(2, 10)->FindTriggerGroup("g"));

  // The check is addressed to an instance and reaches all its components, while the update that
  // follows steps the whole registry. Instance 2 gets a value below the range, so it has no colour
  // afterwards.
  system.CheckFaceProcessorEvents(1, {0.7f}, kIdentity, kIdentity);
  system.CheckFaceProcessorEvents(2, {0.0f}, kIdentity, kIdentity);
  system.UpdateTriggers(kStage0, 0.1f);
  EXPECT_EQ(system.GetColorMap(1), (TriggerSystem::ColorMap{{"hair_color", {255, 0, 0}}}));  // two bundles, one slot
  EXPECT_TRUE(system.GetColorMap(2).empty());
  // Starting from true makes the written false visible. The return value tells whether an action
  // decided the flag at all, so a caller can keep its own setting otherwise.
  bool enable = true;
  EXPECT_TRUE(system.GetEnableDynamicBone(1, 10, enable));
  EXPECT_FALSE(enable);
  EXPECT_TRUE(system.HasFiredTrigger(1, 10, AT::color_change));
  EXPECT_FALSE(system.HasFiredTrigger(1, 10, static_cast<AT>(7)));

  system.m_enable = false;  // off: gated answers are empty, the file's answers stay
  EXPECT_TRUE(system.GetColorMap(1).empty());
  EXPECT_FALSE(system.HasFiredTrigger(1, 10, AT::color_change));
  enable = true;
  EXPECT_FALSE(system.GetEnableDynamicBone(1, 10, enable));
  EXPECT_TRUE(system.HasTrigger(1, 10, AT::color_change));
  EXPECT_EQ(system.GetDefaultColorMap(1, 10), (TriggerSystem::ColorMap{{"lip_color", {1, 2, 3}}}));
  // With the switch on, this value would turn the event off and the update would set the fired
  // index back. The index still being 0 below shows that both calls leave the state alone while
  // the switch is off.
  system.CheckFaceProcessorEvents(1, {0.0f}, kIdentity, kIdentity);
  system.UpdateTriggers(kStage0, 0.1f);
  EXPECT_EQ(system.FindTriggerComponent(1, 10)->FindTriggerGroup("g")->fired_trigger_index, 0);  // untouched
  system.m_enable = true;

  // An unknown pair is answered with neutral values: dynamic bones enabled, handle 0, an empty
  // list and an expression left as it was. Callers need not test for registration first.
  EXPECT_TRUE(system.GetDefaultEnableDynamicBone(9, 9));  // unregistered pair
  EXPECT_EQ(system.GetFiredSkeletonAnimationHandle(9, 9), 0);
  EXPECT_TRUE(system.GetSkeletonAnimationHandle(9, 9).empty());
  std::vector<float> expression = {0.25f};
  system.ProcessExpresssion(9, 9, 1.0f, expression);
  EXPECT_EQ(expression, std::vector<float>{0.25f});

  system.DeleteComponentTriggers(1, 10);
  system.DeleteComponentTriggers(1, 11);
  EXPECT_EQ(system.FindTriggerComponent(1, 11), nullptr);
  system.CheckFaceProcessorEvents(1, {0.7f}, kIdentity, kIdentity);  // an empty entry: nothing
  // Removes everything under the instance in one call, where the deletions above take one pair at
  // a time.
  system.DestroyInstanceTriggers(2);
  EXPECT_EQ(system.FindTriggerComponent(2, 10), nullptr);
}

}  // namespace
