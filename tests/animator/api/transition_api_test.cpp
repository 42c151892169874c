/*
 * Builds transitions and conditions between three states through the C API, then checks the stored
 * fields, the refusals with their log lines, and the run-time behaviour. The first tests read
 * Transition and Condition objects directly after create, retime and delete calls. The last two
 * feed rising absolute times to UpdateAnimatorController, change a parameter between updates and
 * follow the switch through the progress calls. All of them rely on Idle being the first state
 * created, because that makes it Entry's target and the state that plays first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animator/state_machine/condition.h"
#include "animator/state_machine/param.h"
#include "animator/state_machine/transition.h"
#include "tests/animator/api/state_builder_fixture.h"
#include "tests/core/log_capture.h"

namespace {

class TransitionApi : public kelo::test::StateBuilderTest {
 protected:
  // The base SetUp has to run first, as AddState needs its controller and weightPair. The order of
  // the names matters too: Idle comes first and so receives the automatic transition from Entry.
  void SetUp() override {
    StateBuilderTest::SetUp();
    for (const char* name : {"Idle", "Walk", "Run"}) ASSERT_NE(AddState(name), 0u);
  }
  unsigned int AddState(const char* name) {
    const float keys[] = {0.0f, 1.0f};
    return CreateState(controller, "base", name, 2, 2.0f, 1, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                       weightPair, 0, 0, keys, 2);
  }
  // A transition with the defaults but for the three times.
  unsigned int Connect(const char* from, const char* to, float exitTime = 0.75f, float duration = 0.25f,
                       float offset = 0.0f) {
    // The arguments after the names are an exit-time flag, the exit time, a fixed-duration flag,
    // the duration, the offset, the interruption source, the ordered-interruption flag and the
    // transition-to-self flag.
    return CreateTransition(controller, "base", from, to, 1, exitTime, 1, duration, offset, 0, 1, 1);
  }
  // The source state must exist, since its pointer is used unchecked; Entry and AnyState work as
  // sources as well. The returned shared pointer keeps the transition readable even if it is later
  // removed from its state.
  std::shared_ptr<animator::Transition> First(const char* from, const char* to) {
    return StateOf(from)->GetTransitionByTargetName(to).lock();
  }
};

TEST_F(TransitionApi, CreateStoresClampedTimesAndEntryKeepsOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every flag and the interruption source differ from what Connect passes, so a field left at
  // those values would show. The times cover both clamped kinds: negative and NaN inputs are each
  // stored as 0.
  const unsigned int uid = CreateTransition(controller, "base", "Idle", "Walk", 0, -1.0f, 0, -0.5f, nan, 3, 0, 0);
  ASSERT_NE(uid, 0u);
  auto t = First("Idle", "Walk");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->uid, uid);
  EXPECT_EQ(t->exitTime, 0.0f);
  EXPECT_EQ(t->duration, 0.0f);
  EXPECT_EQ(t->offset, 0.0f);
  EXPECT_FALSE(t->hasExitTime);
  EXPECT_FALSE(t->fixedDuration);
  EXPECT_EQ(t->interruptionSource, animator::InterruptionSourceType::CurrentStateThenNextState);
  EXPECT_FALSE(t->orderedInterruption);
  EXPECT_FALSE(t->canTransitionToSelf);

  kelo::test::LogCapture log;
  // Entry already leads to Idle, so a second transition is refused with 0 and the first stays.
  // Only after that one is deleted does Entry accept Walk.
  EXPECT_EQ(Connect("Entry", "Walk"), 0u);
  EXPECT_TRUE(log.Has("Entry STATE CAN ONLY HAVE ONE Transition!!!"));
  EXPECT_EQ(First("Entry", "Idle") != nullptr, true);
  EXPECT_EQ(DeleteTransition(controller, "base", "Entry", "Idle"), 1);
  EXPECT_NE(Connect("Entry", "Walk"), 0u);

  // Two between the same states: one delete removes both.
  EXPECT_NE(Connect("Walk", "Run"), 0u);
  EXPECT_NE(Connect("Walk", "Run"), 0u);
  EXPECT_EQ(StateOf("Walk")->GetTransitionCount(), 2u);
  EXPECT_EQ(DeleteTransition(controller, "base", "Walk", "Run"), 1);
  EXPECT_EQ(StateOf("Walk")->GetTransitionCount(), 0u);
  // A target that matches no transition, or even no state, still gives 1. An unknown source state
  // gives 0, as the table below checks.
  EXPECT_EQ(DeleteTransition(controller, "base", "Walk", "nothing"), 1);

  // The calls run while the table is initialised, with the log already capturing.
  // DeleteTransition's result is cast because braces do not allow a narrowing conversion from int
  // to unsigned.
  const struct {
    unsigned int result;
    const char* line;
  } misses[] = {
      {Connect("none", "Walk"), "(CreateTransition) can not find sourceState name=none"},
      {Connect("Idle", "none"), "(CreateTransition) can not find targetState name=none"},
      {CreateTransition(controller, "x", "Idle", "Walk", 1, 0, 1, 0, 0, 0, 1, 1),
       "(CreateTransition) can not find layer name=x"},
      {static_cast<unsigned int>(DeleteTransition(controller, "base", "none", "Walk")),
       "(DeleteTransition) can not find sourceState name=none"},
      {CreateTransition(8080u, "base", "Idle", "Walk", 1, 0, 1, 0, 0, 0, 1, 1),
       "(CreateTransition) can not find animatorController UID=8080"},
  };
  for (auto const& m : misses) {
    EXPECT_EQ(m.result, 0u) << m.line;
    EXPECT_TRUE(log.Has(m.line)) << m.line;
  }
}

// One call changes the duration of the transitions from ordinary states and from AnyState alike.
// The new time is clamped like the one given at creation, so -3 and NaN both store 0.
TEST_F(TransitionApi, SetTransitionTimeRetimesAllButEntry) {
  // The durations start above zero and differ from each other, so that the 0 read back below can
  // only come from the retiming.
  ASSERT_NE(Connect("Idle", "Walk", 0.5f, 1.0f), 0u);
  ASSERT_NE(Connect("AnyState", "Run", 0.5f, 2.0f), 0u);
  EXPECT_EQ(SetTransitionTime(controller, "base", -3.0f), 1);
  EXPECT_EQ(First("Idle", "Walk")->duration, 0.0f);
  EXPECT_EQ(First("AnyState", "Run")->duration, 0.0f);
  // 0.25 is the duration the automatic Entry transition was created with, and it survives the
  // call.
  EXPECT_EQ(First("Entry", "Idle")->duration, 0.25f);
  EXPECT_EQ(SetTransitionTime(controller, "base", 0.4f), 1);
  EXPECT_FLOAT_EQ(First("Idle", "Walk")->duration, 0.4f);
  EXPECT_FLOAT_EQ(First("AnyState", "Run")->duration, 0.4f);
  EXPECT_EQ(SetTransitionTime(controller, "base", std::nanf("")), 1);
  EXPECT_EQ(First("Idle", "Walk")->duration, 0.0f);

  kelo::test::LogCapture log;
  // A layer without a state machine has no transitions to retime, so the call must find this layer
  // and then fail on its type.
  ASSERT_NE(CreateLayerExternal(controller, "live", 1.0f, 0, weightPair), 0u);
  EXPECT_EQ(SetTransitionTime(controller, "live", 1.0f), 0);
  EXPECT_TRUE(log.Has("this Layer type is NOT StateMachine"));
  EXPECT_EQ(SetTransitionTime(controller, "none", 1.0f), 0);
  EXPECT_TRUE(log.Has("(SetTransitionTime) can not find layer name=none"));
}

// The class of a condition follows from the kind of its parameter, looked up by name, and not from
// the compare code. The four parameters must therefore exist before their conditions are created.
TEST_F(TransitionApi, ConditionsTakeTheirParametersKind) {
  ASSERT_NE(Connect("Idle", "Walk"), 0u);
  ASSERT_NE(CreateParam(controller, 3, "go", 0.0f), 0u);
  ASSERT_NE(CreateParam(controller, 1, "steps", 0.0f), 0u);
  ASSERT_NE(CreateParam(controller, 0, "speed", 0.0f), 0u);
  ASSERT_NE(CreateParam(controller, 2, "on", 0.0f), 0u);

  // A trigger stores compare type Trigger whatever was passed; an Int value is truncated.
  ASSERT_NE(CreateCondition(controller, "base", "Idle", "Walk", "go", 0, 1.0f), 0u);
  ASSERT_NE(CreateCondition(controller, "base", "Idle", "Walk", "steps", 2, 2.7f), 0u);
  ASSERT_NE(CreateCondition(controller, "base", "Idle", "Walk", "speed", 0, 0.5f), 0u);
  ASSERT_NE(CreateCondition(controller, "base", "Idle", "Walk", "on", 4, 0.0f), 0u);
  auto t = First("Idle", "Walk");
  ASSERT_EQ(t->GetConditionCount(), 4u);
  EXPECT_EQ(t->GetConditionByParamName("go").lock()->type, animator::ConditionCompareType::Trigger);
  // The cast yields null if the condition is of another class, so it checks the kind as well as
  // giving access to comparevalue, where 2.7 has become 2.
  auto steps = std::dynamic_pointer_cast<animator::ConditionInt>(t->GetConditionByParamName("steps").lock());
  ASSERT_NE(steps, nullptr);
  EXPECT_EQ(steps->comparevalue, 2);
  EXPECT_NE(std::dynamic_pointer_cast<animator::ConditionFloat>(t->GetConditionByParamName("speed").lock()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<animator::ConditionBool>(t->GetConditionByParamName("on").lock()), nullptr);

  kelo::test::LogCapture log;
  // A transition takes one condition per parameter. A different compare code, 6 here against 0
  // before, does not make it a new condition.
  EXPECT_EQ(CreateCondition(controller, "base", "Idle", "Walk", "go", 6, 1.0f), 0u);
  EXPECT_TRUE(log.Has("DO NOT ADD SAME PARAM CONDITION!!!"));
  EXPECT_EQ(t->GetConditionCount(), 4u);

  // Each row has one thing missing. Idle and Run both exist, for example, but no transition joins
  // them, so the transition lookup is what fails.
  const struct {
    unsigned int result;
    const char* line;
  } misses[] = {
      {CreateCondition(controller, "base", "Idle", "Walk", "none", 0, 0), "(CreateCondition) can not find param name=none"},
      {CreateCondition(controller, "base", "Idle", "Run", "go", 6, 1),
       "(CreateCondition) can not find transition targetStateName=Run"},
      {CreateCondition(controller, "base", "none", "Walk", "go", 6, 1), "(CreateCondition) can not find sourceState name=none"},
      {static_cast<unsigned int>(DeleteCondition(controller, "base", "Idle", "Run", "go")),
       "(DeleteCondition) can not find transition targetStateName=Run"},
  };
  for (auto const& m : misses) {
    EXPECT_EQ(m.result, 0u) << m.line;
    EXPECT_TRUE(log.Has(m.line)) << m.line;
  }

  // A deleted parameter's condition is removed by any name.
  EXPECT_EQ(DeleteParam(controller, "speed"), 1);
  // No parameter is called "other", yet the count falls from 4 to 3 because the condition on the
  // deleted "speed" goes. Removing "steps" then leaves 2, those on "go" and "on".
  EXPECT_EQ(DeleteCondition(controller, "base", "Idle", "Walk", "other"), 1);
  EXPECT_EQ(t->GetConditionCount(), 3u);
  EXPECT_EQ(DeleteCondition(controller, "base", "Idle", "Walk", "steps"), 1);
  EXPECT_EQ(t->GetConditionCount(), 2u);
}

// The avatar's road through the C API alone: a Trigger parameter fires a transition at the next
// update, the trigger is cleared, and the new state plays into the bone tree.
TEST_F(TransitionApi, TriggerFiresTheTransitionAndTheStatePlays) {
  // Wave holds the hip at (0, 7, 0) over a one-second looping clip.
  const std::vector<float> translate{0, 7, 0, 0, 7, 0}, rotate{0, 0, 0, 1, 0, 0, 0, 1}, scale{1, 1, 1, 1, 1, 1};
  // One bone over two frames needs 2 x 3 translation floats, 2 x 4 rotation floats in x, y, z, w
  // order and 2 x 3 scale floats, hence 6, 8 and 6. The map names only the hip, so the other bones
  // of the tree get no track.
  ASSERT_NE(CreateState(controller, "base", "Wave", 2, 2.0f, 1, 1, bones, R"({"hip":{"index":0}})", 1,
                        translate.data(), 6, rotate.data(), 8, scale.data(), 6, 0, 0, 0, nullptr, 0),
            0u);
  ASSERT_NE(CreateParam(controller, 3, "wave", 0.0f), 0u);
  // Without an exit time and with zero duration, nothing but the condition holds the switch back,
  // and it completes within a single update.
  ASSERT_NE(CreateTransition(controller, "base", "Idle", "Wave", 0, 0.0f, 1, 0.0f, 0.0f, 0, 1, 1), 0u);
  ASSERT_NE(CreateCondition(controller, "base", "Idle", "Wave", "wave", 6, 1.0f), 0u);

  EXPECT_EQ(UpdateAnimatorController(controller, 100.0), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 100.5), 1);
  // Two updates have passed and Wave has not started, which shows that the unset trigger blocks
  // the transition.
  EXPECT_EQ(GetStateProgress(controller, "base", "Wave"), 0.0f);
  // -1 says that no running transition involves the state; 0 would be a valid progress.
  EXPECT_EQ(GetTransitionProgress(controller, "base", "Idle"), -1.0f);

  EXPECT_EQ(SetParamValue(controller, "wave", 1.0f), 1);
  // Holding the parameter itself lets the test read the same object before and after the update
  // that consumes it.
  auto trigger = std::static_pointer_cast<animator::ParamTrigger>(Controller().GetParamByName("wave").lock());
  EXPECT_TRUE(trigger->value);
  EXPECT_EQ(UpdateAnimatorController(controller, 101.0), 1);
  EXPECT_FALSE(trigger->value);
  EXPECT_EQ(Layer().currentState, StateOf("Wave"));

  // Wave was entered at 101.0, so 2.5 seconds have passed at 103.5. Over a one-second clip that is
  // a progress of 2.5: it counts whole loops and does not wrap to 0.5.
  EXPECT_EQ(UpdateAnimatorController(controller, 103.5), 1);
  EXPECT_NEAR(GetStateProgress(controller, "base", "Wave"), 2.5f, 1e-4f);
  // The pose is read from the bone tree after mixing. Elements 12 to 14 of the local matrix are
  // its translation, and both key frames hold the same one, so the sampled moment does not affect
  // the result.
  EXPECT_EQ(MixLayerAnimatorController(controller), 1);
  EXPECT_TRUE(kelo::test::Near(&Local("hip")[12], std::array<float, 3>{0, 7, 0}.data(), 3));
}

TEST_F(TransitionApi, TransitionProgressNamesEitherStateOfTheRunningFade) {
  ASSERT_NE(CreateParam(controller, 2, "walk", 0.0f), 0u);
  ASSERT_NE(CreateTransition(controller, "base", "Idle", "Walk", 0, 0.0f, 1, 1.0f, 0.0f, 0, 1, 1), 0u);
  ASSERT_NE(CreateCondition(controller, "base", "Idle", "Walk", "walk", 4, 0.0f), 0u);
  EXPECT_EQ(UpdateAnimatorController(controller, 10.0), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 10.1), 1);
  EXPECT_EQ(SetParamValue(controller, "walk", 1.0f), 1);
  // The parameter was set after the update at 10.1, so this update is the one that starts the
  // one-second fade. 10.6 then lies inside the fade and 12.0 well past its end.
  EXPECT_EQ(UpdateAnimatorController(controller, 10.2), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 10.6), 1);
  const float fromIdle = GetTransitionProgress(controller, "base", "Idle");
  EXPECT_GT(fromIdle, 0.0f);
  EXPECT_LT(fromIdle, 1.0f);
  // Source and target report the same fade, so the two values must be identical. An uninvolved
  // state and an unknown layer both give -1.
  EXPECT_EQ(GetTransitionProgress(controller, "base", "Walk"), fromIdle);
  EXPECT_EQ(GetTransitionProgress(controller, "base", "Run"), -1.0f);
  EXPECT_EQ(GetTransitionProgress(controller, "none", "Idle"), -1.0f);
  // Once the fade is over nothing runs.
  EXPECT_EQ(UpdateAnimatorController(controller, 12.0), 1);
  // A finished fade is reported as -1, not as 1, so a caller cannot wait for the progress to reach
  // 1.
  EXPECT_EQ(GetTransitionProgress(controller, "base", "Walk"), -1.0f);
}

}  // namespace
