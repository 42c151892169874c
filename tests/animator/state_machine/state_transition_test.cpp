#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state_machine_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using animator::State;
using animator::StateType;
using animator::Transition;
using kelo::test::StateMachine;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(AnimatorTransition, ExitTimeWindows) {
  const struct {
    float exitTime;
    double last, now;
    bool passes;
  } cases[] = {
      {0.25f, 0.2, 0.3, true},  {0.25f, 1.2, 1.3, true},  {0.25f, 0.3, 0.4, false},
      {0.25f, 0.9, 1.3, false},  // only the whole part of the earlier progress is taken off
      {1.5f, 1.4, 1.6, true},   {1.5f, 0.4, 0.6, false},  {1.5f, 2.4, 2.6, false},
      {0.25f, 0.25, 0.25, true},
  };
  for (auto const& c : cases) {
    Transition t(nullptr, nullptr, true, c.exitTime);
    EXPECT_EQ(t.CheckExitTime(c.last, c.now), c.passes) << c.exitTime << " " << c.last << " " << c.now;
  }
  Transition untimed(nullptr, nullptr, false, 0.25f);
  EXPECT_TRUE(untimed.CheckExitTime(0.9, 1.3));
}

TEST(AnimatorTransition, ConstructionReportsBadStatesAndClampsTimes) {
  kelo::test::LogCapture log;
  StateMachine m;
  auto a = m.AddState("A", 0);
  Transition fromExit(m.layer->exitState, a);
  EXPECT_TRUE(log.Has("Exit State CAN NOT BE sourceState"));
  Transition toEntry(a, m.layer->entryState, true, -1.0f, true, kNaN, -3.0f);
  EXPECT_TRUE(log.Has("Entry State OR AnyState CAN NOT BE targetState"));
  EXPECT_EQ(toEntry.exitTime, 0.0f);
  EXPECT_EQ(toEntry.duration, 0.0f);
  EXPECT_EQ(toEntry.offset, 0.0f);
  Transition none(nullptr, a);
  EXPECT_TRUE(log.Has("_sourceState OR _targetState CAN NOT BE NULL!!!"));
  EXPECT_EQ(none.Update(true), -1.0);
}

// A fixed fade is measured in the current state's progress and drives the target for the same
// seconds at its own speed.
TEST(AnimatorTransition, FixedFadeFollowsTheScaledClipTimes) {
  StateMachine m;
  auto a = m.AddState("A", 0, true, 20);  // 2 s
  auto b = m.AddState("B", 1000);         // 1 s
  m.layer->currentState = a;
  Transition t(a, b, false, 0.0f, true, 0.5f);
  a->UpdateByProgress(0.1);
  EXPECT_GT(t.Update(true), -1.0);
  EXPECT_DOUBLE_EQ(t.sourceStateProgressOffset, 0.1);
  a->Update(0.25);  // 0.125 units
  EXPECT_NEAR(t.Update(false), 0.25, 1e-6);
  EXPECT_NEAR(t.progress, 0.5, 1e-6);
  EXPECT_NEAR(b->progress, 0.25, 1e-6);
  a->Update(0.5);  // past the fade's end at 0.25 units
  EXPECT_NEAR(t.Update(false), 0.25, 1e-6);  // only the seconds up to the end
  EXPECT_NEAR(t.progress, 1.0, 1e-6);
  EXPECT_NEAR(t.sourceStateProgress, 0.25, 1e-6);
  EXPECT_NEAR(b->progress, 0.5, 1e-6);

  // With an exit time below 1, the offset is that time in the current pass of the clip.
  Transition timed(a, b, true, 0.5f, false, 0.25f);
  a->UpdateByProgress(2.6);
  timed.Update(true);
  EXPECT_NEAR(timed.sourceStateProgressOffset, 2.5, 1e-6);
  EXPECT_NEAR(timed.progress, 0.4, 1e-6);

  // Into Exit: the offset is fixed, the fade over, and no time accounted for.
  Transition out(a, m.layer->exitState, false);
  EXPECT_EQ(out.Update(true), -1.0);
  EXPECT_EQ(out.progress, 1.0);
  EXPECT_DOUBLE_EQ(out.sourceStateProgressOffset, 2.6);
}

// A frozen current state (speed 0 or NaN) or a clip of no length gives a scaled time that
// cannot divide: its progress holds and a fade out of it or into it ends at once.
TEST(AnimatorTransition, UnusableClipTimesHoldProgressAndEndTheFade) {
  const struct {
    const char* what;
    float sourceSpeed, targetSpeed;
    int targetFrames;
  } cases[] = {{"source speed 0", 0.0f, 1.0f, 10}, {"source speed NaN", kNaN, 1.0f, 10}, {"target speed 0", 1.0f, 0.0f, 10},
               {"target of no length", 1.0f, 1.0f, 0}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    StateMachine m;
    auto a = m.AddState("A", 0);
    auto b = m.AddState("B", 1000, true, c.targetFrames);
    a->SetSpeed(c.sourceSpeed);
    b->SetSpeed(c.targetSpeed);
    m.layer->currentState = a;
    a->UpdateByProgress(0.3);
    a->Update(0.2);
    EXPECT_NEAR(a->progress, c.sourceSpeed == 1.0f ? 0.5 : 0.3, 1e-9);
    Transition t(a, b, false, 0.0f, true, 0.5f, 0.25f);
    EXPECT_EQ(t.Update(true), -1.0);
    EXPECT_EQ(t.progress, 1.0);
    EXPECT_EQ(b->progress, 0.25);
    EXPECT_TRUE(std::isfinite(b->progress));
  }
}

TEST(AnimatorTransition, ConditionsAndTriggers) {
  kelo::test::LogCapture log;
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  auto t = m.Link(a, b, 0.1f);
  auto go = m.Trigger(t, "go", true);
  auto on = std::make_shared<animator::ParamBool>("on", true);
  m.controller.AddParam(on);
  EXPECT_NE(t->AddCondition(std::make_shared<animator::ConditionBool>(animator::ConditionCompareType::True, on)), 0u);
  EXPECT_EQ(t->AddCondition(std::make_shared<animator::ConditionTrigger>(go)), 0u);
  EXPECT_TRUE(log.Has("DO NOT ADD SAME PARAM CONDITION!!!"));
  EXPECT_EQ(t->GetConditionCount(), 2u);
  EXPECT_TRUE(t->CheckCondition());
  t->UntirggerCondition();
  EXPECT_FALSE(go->value);
  EXPECT_TRUE(on->value);  // not a trigger
  EXPECT_FALSE(t->CheckCondition());

  EXPECT_FALSE(t->RemoveCondition(2));
  EXPECT_TRUE(log.Has("condition at 2 do not exist"));
  EXPECT_EQ(t->GetConditionIndexByUID(12345678), -1);
  EXPECT_TRUE(log.Has("conditions do not exist uid:12345678"));
  // Removing by one name also drops the condition whose parameter is gone.
  m.controller.RemoveParamByName("go");
  go.reset();
  EXPECT_TRUE(t->RemoveConditionByParamName("nothing"));
  EXPECT_EQ(t->GetConditionCount(), 1u);
  EXPECT_FALSE(t->GetConditionByParamName("on").expired());
}

TEST(AnimatorState, ProgressEndAndFakeCopy) {
  StateMachine m;
  auto once = m.AddState("once", 0, false);
  once->Update(1.5);
  EXPECT_TRUE(once->progressend);
  EXPECT_EQ(once->progress, 1.5);
  EXPECT_EQ(m.Value(*once->animation), 90.0f);  // held on its last keyframe

  auto loop = m.AddState("loop", 0);
  loop->UpdateByProgress(0.4);
  auto fake = loop->GetFakeCopy();
  fake->UpdateByProgress(0.7);
  EXPECT_EQ(loop->GetFakeCopy(), fake);
  EXPECT_TRUE(fake->isFake);
  EXPECT_EQ(fake->progress, 0.0);
  EXPECT_EQ(fake->name, "loop");
  EXPECT_EQ(fake->animation, loop->animation);
  EXPECT_NE(fake->uid, loop->uid);
  loop->CopyProgress(m.layer->entryState.get());  // another type: nothing
  EXPECT_EQ(loop->progress, 0.4);
  loop->Reset();
  EXPECT_NE(loop->GetFakeCopy(), fake);
  EXPECT_EQ(m.layer->entryState->GetFakeCopy(), nullptr);
}

}  // namespace
