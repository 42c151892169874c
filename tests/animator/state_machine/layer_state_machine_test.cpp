/*
 * Drives a state-machine layer through entry, fades, interruptions, self transitions and exit, and
 * checks progress, pose and log after each step. The expected poses follow one rule: a state added
 * with base value v shows v + 100 * progress, and its progress grows by 1 per second, so B (1000)
 * at 0.15 shows 1015. During a fade the pose is source + transition progress * (target - source).
 * UpdateStateMachine makes one pass and returns the time it used; the layer's Update repeats it
 * with the rest. A first update of 0.0 therefore enters the first state without playing it.
 */
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "animator/animation/node_trees.h"
#include "animator/animation_math/frames_data.h"
#include "state_machine_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using animator::InterruptionSourceType;
using animator::Layer;
using animator::LayerType;
using animator::State;
using animator::StateType;
using kelo::test::StateMachine;

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(std::string const& text, std::string const& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(AnimatorLayerStates, BuiltInStatesAndRefusals) {
  kelo::test::LogCapture log;
  StateMachine m;
  Layer& layer = *m.layer;
  EXPECT_EQ(layer.entryState->GetType(), StateType::Entry);
  // The built-in states can be found by name and by uid, but they are not part of the states map,
  // which is empty at first.
  EXPECT_EQ(layer.GetStateByName("AnyState").lock(), layer.anyState);
  EXPECT_EQ(layer.GetState(layer.exitState->uid).lock(), layer.exitState);
  EXPECT_EQ(layer.currentState, layer.entryState);
  EXPECT_TRUE(layer.states.empty());

  // The first entry is refused for its type. The second has an allowed type but takes the name of
  // a built-in state.
  const struct {
    const char* name;
    StateType type;
    const char* message;
  } refused[] = {{"E", StateType::Entry, "(AddState) You can only add Normal state"},
                 {"Exit", StateType::Normal, "(AddState) DO NOT ADD SAME NAME STATE, NAME = Exit"}};
  for (auto const& r : refused) {
    EXPECT_EQ(layer.AddState(std::make_shared<State>(r.name, r.type, nullptr)), 0u) << r.name;
    EXPECT_TRUE(log.Has(r.message)) << r.name;
  }
  auto a = m.AddState("A", 0);
  EXPECT_EQ(layer.AddState(std::make_shared<State>("A", StateType::Normal, nullptr)), 0u);
  EXPECT_EQ(layer.states.size(), 1u);
  // A state belongs to one layer only, even when offered to the same one again.
  Layer other("other", LayerType::StateMachine);
  // This layer has no state called A, so the refusal comes from the ownership of the state and not
  // from its name.
  EXPECT_EQ(other.AddState(a), 0u);
  EXPECT_FALSE(a->Register(&layer));
  EXPECT_TRUE(log.Has("This State belong to another Layer!!!"));

  // Removal looks through the added states, so a built-in one is reported as not found and stays
  // in place.
  EXPECT_FALSE(layer.RemoveState(layer.entryState->uid));
  EXPECT_TRUE(log.Has("(RemoveState) CAN NOT FIND STATE UID = " + std::to_string(layer.entryState->uid)));
  EXPECT_FALSE(layer.RemoveStateByName("Entry"));

  Layer external("ext", LayerType::External);
  // An external layer has no built-in states and no animation_tmp. Asking for one gives an expired
  // pointer and a log entry.
  EXPECT_EQ(external.entryState, nullptr);
  EXPECT_EQ(external.animation_tmp, nullptr);
  EXPECT_EQ(external.AddState(std::make_shared<State>("B", StateType::Normal, nullptr)), 0u);
  EXPECT_TRUE(log.Has("(AddState) this Layer type is NOT StateMachine"));
  EXPECT_TRUE(external.GetAnyState().expired());
  EXPECT_TRUE(log.Has("(GetAnyState) this Layer type is NOT StateMachine"));
}

TEST(AnimatorLayerStates, RemovingTheStateInPlayResetsTheLayer) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  m.Enter(a);
  // Links in both directions, plus one from the any state below, so that B is the target of
  // several transitions when it is removed.
  m.Link(a, b, 1.0f);
  m.Link(b, a, 1.0f);
  m.layer->anyState->AddTransition(std::make_shared<animator::Transition>(m.layer->anyState, b));
  m.layer->Update(0.0);
  m.layer->Update(0.1);  // A fading to B
  // The fade has to be running here, or the removal would not exercise the reset.
  ASSERT_NE(m.layer->currentTransition, nullptr);
  EXPECT_TRUE(m.layer->RemoveStateByName("B"));
  // B is the target of the fade and not yet the current state, but removing it still sends the
  // layer back to its entry state.
  EXPECT_EQ(m.layer->currentState, m.layer->entryState);
  EXPECT_EQ(m.layer->currentTransition, nullptr);
  EXPECT_EQ(a->progress, 0.0);
  // The one transition of A led to B and is dropped with it. The entry's own transition leads to A
  // and survives, so the layer can start again.
  EXPECT_EQ(a->GetTransitionCount(), 0u);
  EXPECT_EQ(m.layer->anyState->GetTransitionCount(), 0u);
  EXPECT_EQ(b->GetLayer(), nullptr);
  EXPECT_EQ(m.layer->entryState->GetTransitionCount(), 1u);
}

TEST(AnimatorCheckTransition, PriorityIndexAndTriggers) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  // Set by hand, so that transitions can be checked one call at a time without an update consuming
  // triggers.
  m.layer->currentState = a;
  std::shared_ptr<animator::Transition> t[4];
  std::shared_ptr<animator::ParamTrigger> p[4];
  for (int i = 0; i < 4; ++i) {
    t[i] = m.Link(a, b, 0.1f);
    p[i] = m.Trigger(t[i], "t" + std::to_string(i), true);
  }
  t[3]->orderedInterruption = false;
  // The first passing transition wins and only its trigger is consumed.
  EXPECT_EQ(a->CheckTransition(-1), t[0]);
  EXPECT_FALSE(p[0]->value);
  EXPECT_TRUE(p[1]->value);
  // Skipping t1: earlier ones always count, later ones only without ordered interruption.
  p[0]->value = true;
  EXPECT_EQ(a->CheckTransition(1), t[0]);
  // The trigger of t0 was used up by the call before. t2 comes after the skipped index and is
  // ordered, so it is passed over although its trigger is set; t3 is not ordered and passes.
  EXPECT_EQ(a->CheckTransition(1), t[3]);
  // With t3's trigger consumed as well, nothing is left that may pass. t2 still has its trigger,
  // since a transition that is passed over does not consume it.
  EXPECT_EQ(a->CheckTransition(1), nullptr);
  EXPECT_TRUE(p[2]->value);

  // Entry gives its first transition unchecked; Exit never gives one.
  m.Enter(a);
  // Enter has already given the entry state its transition, and a second one is refused.
  EXPECT_EQ(m.layer->entryState->AddTransition(std::make_shared<animator::Transition>(m.layer->entryState, b)), 0u);
  EXPECT_NE(m.layer->entryState->CheckTransition(-1), nullptr);
  EXPECT_EQ(m.layer->exitState->CheckTransition(-1), nullptr);
  EXPECT_EQ(b->AddTransition(t[0]), 0u);  // not its source

  // Removal by uid also drops the transitions whose target is gone.
  auto gone = std::make_shared<State>("gone", StateType::Normal, nullptr);
  // The transition does not keep its target alive, so resetting the last owner below leaves it
  // pointing at nothing.
  auto dangling = std::make_shared<animator::Transition>(a, gone);
  a->AddTransition(dangling);
  gone.reset();
  EXPECT_TRUE(a->GetTransitionByTargetName("gone").expired());
  // The call returns true for a uid that is not in the list, because it has dropped the dangling
  // transition. That takes the count from five back to four.
  EXPECT_TRUE(a->RemoveTransitionByUID(987654321));
  EXPECT_EQ(a->GetTransitionCount(), 4u);
  // All four remaining transitions lead to B, and the lookup gives the first of them.
  EXPECT_EQ(a->GetTransitionByTargetName("B").lock(), t[0]);
}

TEST(AnimatorCheckTransition, LoopingExitTimesCountOnTheFirstPassOnly) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  m.layer->currentState = a;
  // Leaves A when its progress passes 0.5, and then only if the condition added below holds.
  auto t = std::make_shared<animator::Transition>(a, b, true, 0.5f);
  a->AddTransition(t);
  auto on = std::make_shared<animator::ParamBool>("on", false);
  t->AddCondition(std::make_shared<animator::ConditionBool>(animator::ConditionCompareType::True, on));
  // Two calls make one step: the check compares the progress before and after it, and 0.5 lies
  // between 0.4 and 0.6.
  a->UpdateByProgress(0.4);
  a->UpdateByProgress(0.6);
  EXPECT_EQ(a->CheckTransition(-1), nullptr);  // the condition fails
  on->value = true;
  // In the second pass the step from 1.4 to 1.6 covers the same part of the clip, but the exit
  // time is not met again.
  a->UpdateByProgress(1.4);
  a->UpdateByProgress(1.6);
  EXPECT_EQ(a->CheckTransition(-1), nullptr);  // held at the end of the first pass
  // Puts the progress back into the first pass. The step from 0.45 to 0.55 crosses 0.5 and the
  // transition is given, which shows that the loop was the obstacle before.
  a->UpdateByProgress(0.45);
  a->UpdateByProgress(0.55);
  EXPECT_EQ(a->CheckTransition(-1), t);
}

TEST(AnimatorLayerStep, EntersFadesAndHandsOnTheRestOfTheStep) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  m.Enter(a);
  auto t = m.Link(a, b, 0.2f);
  auto go = m.Trigger(t, "go");
  // Sets the controller's time origin, so the step that follows is 0.1 s long and not 5.1 s.
  m.controller.Update(5.0);
  m.controller.Update(5.1);  // the first step already plays A
  EXPECT_EQ(m.layer->currentState, a);
  EXPECT_NEAR(m.Pose(), 10.0f, 1e-4f);

  go->value = true;
  // The whole step goes to A, and the transition is found at its end. It starts with progress 0
  // and takes its first time in the next step.
  EXPECT_NEAR(m.layer->UpdateStateMachine(0.1), 0.1, 1e-9);  // starts at A's 0.2
  EXPECT_EQ(m.layer->currentTransition, t);
  EXPECT_FALSE(go->value);
  EXPECT_NEAR(m.layer->UpdateStateMachine(0.15), 0.15, 1e-9);
  // 0.15 of the 0.2 fade is 0.75. Both states play meanwhile: A goes from 0.2 to 0.35 and B from 0
  // to 0.15, hence 35 and 1015 in the pose.
  EXPECT_NEAR(t->progress, 0.75, 1e-6);
  EXPECT_NEAR(m.Pose(), 35.0f + 0.75f * (1015.0f - 35.0f), 1e-3f);
  // The fade ends 0.05 s into this step.
  EXPECT_NEAR(m.layer->UpdateStateMachine(0.1), 0.05, 1e-6);
  EXPECT_EQ(m.layer->currentState, b);
  EXPECT_EQ(m.layer->currentTransition, nullptr);
  // A state that has been left goes back to the start, ready to be entered again.
  EXPECT_EQ(a->progress, 0.0);
  EXPECT_NEAR(b->progress, 0.2, 1e-6);
  // Through the layer's update the rest goes to B.
  m.layer->Update(0.1);
  EXPECT_NEAR(b->progress, 0.3, 1e-6);
  EXPECT_NEAR(m.Pose(), 1030.0f, 1e-3f);
}

TEST(AnimatorLayerStep, ExitTimeInsideTheStepAndZeroDuration) {
  // The exit time 0.5 is passed 0.1 into a step from 0.4 to 0.6.
  const struct {
    float duration;  // in units of A's progress
    double used;
    float pose;
    // With duration 0.2, A plays on to 0.6 and the 0.1 after the exit time fills half the fade:
    // 0.5 * 60 + 0.5 * 1010. With duration 0, B takes over at once at its first pose, and the
    // returned 0.1 leaves the other 0.1 to the caller.
    const char* current;
  } cases[] = {{0.2f, 0.2, 0.5f * 60.0f + 0.5f * 1010.0f, "A"}, {0.0f, 0.1, 1000.0f, "B"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.duration);
    StateMachine m;
    auto a = m.AddState("A", 0);
    auto b = m.AddState("B", 1000);
    m.Enter(a);
    a->AddTransition(std::make_shared<animator::Transition>(a, b, true, 0.5f, false, c.duration));
    // Enters A and plays it to 0.4 in a single update, still short of the exit time.
    m.layer->Update(0.4);
    EXPECT_NEAR(m.layer->UpdateStateMachine(0.2), c.used, 1e-9);
    EXPECT_EQ(m.layer->currentState->GetName(), c.current);
    EXPECT_NEAR(m.Pose(), c.pose, 1e-3f);
    if (c.duration == 0.0f) {
      EXPECT_EQ(a->progress, 0.0);
    }
  }
}

// A state without a clip never advances, so a fade out of it uses none of the time.
TEST(AnimatorLayerStep, AStepThatUsesNoTimeRepeatsTenTimes) {
  kelo::test::LogCapture log;
  StateMachine m;
  // The missing clip is what makes the state stand still.
  auto still = std::make_shared<State>("still", StateType::Normal, nullptr);
  m.layer->AddState(still);
  auto b = m.AddState("B", 1000);
  m.Enter(still);
  m.Link(still, b, 0.25f);
  // Enters the state and starts the fade. No repeats are logged yet.
  m.layer->Update(0.1);
  ASSERT_NE(m.layer->currentTransition, nullptr);
  EXPECT_FALSE(log.Has("Repeat UpdateStateMachine"));
  log.Clear();
  // Each pass reports no time used, so the remainder stays at 0.1 and the layer tries again. Ten
  // repeats are the limit that keeps this from running forever, and the message about it is logged
  // once.
  m.layer->Update(0.1);
  EXPECT_EQ(Count(log.text(), "Repeat UpdateStateMachine NumberOfUpdates:"), 10u);
  EXPECT_TRUE(log.Has("NumberOfUpdates:10,"));
  EXPECT_EQ(Count(log.text(), "deltaAnimTime is too large,Number Of Updates is over 10 !!! please RESET this layer name=L"), 1u);
  // Nothing carries over: the next update repeats as many times again, no more.
  log.Clear();
  // A step of zero has no time left to spend, so the first pass is enough.
  m.layer->Update(0.0);
  EXPECT_FALSE(log.Has("Repeat UpdateStateMachine"));
}

TEST(AnimatorLayerStep, AnyStateInterruptsAndTheSnapshotIsTheSource) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  auto c = m.AddState("C", 2000);
  m.Enter(a);
  // None bars interruption by the transitions of A and B, but the any state can still break in, as
  // the test goes on to show.
  auto ab = m.Link(a, b, 1.0f, InterruptionSourceType::None);
  auto go = m.Trigger(ab, "go");
  auto toC = m.Link(m.layer->anyState, c, 0.5f);
  auto any = m.Trigger(toC, "any");
  m.layer->Update(0.0);
  go->value = true;
  // Plays A to 0.1 and starts the fade at the end of the step. The next update brings A to 0.2, B
  // to 0.1 and the fade to 0.1.
  m.layer->Update(0.1);
  m.layer->Update(0.1);
  EXPECT_NEAR(m.Pose(), 20.0f + 0.1f * (1010.0f - 20.0f), 1e-3f);

  any->value = true;
  m.layer->Update(0.1);
  // The old fade gets this step in full before it is interrupted: A at 0.3, B at 0.2 and the fade
  // at 0.2 give 30 + 0.2 * 990 = 228.
  const float snapshot = 30.0f + 0.2f * (1020.0f - 30.0f);
  EXPECT_NEAR(m.Pose(), snapshot, 1e-3f);
  EXPECT_EQ(m.layer->currentTransition, toC);
  EXPECT_TRUE(toC->isInterruption);
  EXPECT_EQ(m.layer->currentState, a);
  // The abandoned target and its transition are both wound back. A remains the current state until
  // the new fade is over.
  EXPECT_EQ(b->progress, 0.0);
  EXPECT_EQ(ab->progress, 0.0);

  // The source pose stays the snapshot while A keeps playing underneath.
  m.layer->Update(0.1);
  EXPECT_NEAR(a->progress, 0.4, 1e-9);
  // 0.1 of the 0.5 fade is 0.2, and C is at 0.1. The mix starts from the frozen 228, not from A's
  // own 40.
  EXPECT_NEAR(m.Pose(), snapshot + 0.2f * (2010.0f - snapshot), 1e-3f);
  // The fade ends 0.4 s into this step; C plays the rest.
  m.layer->Update(0.45);
  EXPECT_EQ(m.layer->currentState, c);
  EXPECT_FALSE(toC->isInterruption);
  EXPECT_EQ(a->progress, 0.0);
  // C has played since the interruption, through the fade and beyond it: 0.1 + 0.45 = 0.55.
  EXPECT_NEAR(c->progress, 0.55, 1e-6);
  EXPECT_NEAR(m.Pose(), 2055.0f, 1e-3f);
}

TEST(AnimatorLayerStep, SelfTransitionPlaysAgainstTheFakeCopy) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  m.Enter(a);
  auto again = m.Link(m.layer->anyState, a, 0.5f);
  auto trigger = m.Trigger(again, "again");
  m.layer->Update(0.0);
  m.layer->Update(0.3);

  // Skipped while the transition may not lead to the current state; the trigger stays.
  again->canTransitionToSelf = false;
  trigger->value = true;
  // A plays on from 0.3 to 0.4, the progress that the restart below begins from.
  m.layer->Update(0.1);
  EXPECT_EQ(m.layer->currentTransition, nullptr);
  EXPECT_TRUE(trigger->value);

  again->canTransitionToSelf = true;
  // A zero step is enough to start the transition, because the trigger was left set.
  m.layer->Update(0.0);
  ASSERT_EQ(m.layer->currentTransition, again);
  // A state has a single progress, so it cannot be source and target of the same fade. The target
  // is swapped for a copy that starts from 0 while A itself plays on.
  auto fake = again->targetState.lock();
  EXPECT_TRUE(fake->isFake);
  EXPECT_EQ(fake->name, "A");
  EXPECT_NE(fake, a);
  EXPECT_NEAR(m.Pose(), 40.0f, 1e-3f);

  m.layer->Update(0.25);
  EXPECT_NEAR(a->progress, 0.65, 1e-9);
  EXPECT_NEAR(fake->progress, 0.25, 1e-6);
  // Half of the 0.5 fade is done: A at 65 and the copy at 25 give 45.
  EXPECT_NEAR(m.Pose(), 65.0f + 0.5f * (25.0f - 65.0f), 1e-3f);
  // The fade ends 0.25 s into this step: A carries on from the copy's progress for the rest, and
  // the transition leads to A again.
  m.layer->Update(0.3);
  EXPECT_EQ(m.layer->currentTransition, nullptr);
  EXPECT_EQ(m.layer->currentState, a);
  // The copy had reached 0.25 + 0.25 = 0.5 when the fade ended. A takes that over and plays the
  // remaining 0.05.
  EXPECT_NEAR(a->progress, 0.55, 1e-6);
  EXPECT_EQ(again->targetState.lock(), a);
  EXPECT_FALSE(again->isTransitionToSelf);
  EXPECT_NEAR(m.Pose(), 55.0f, 1e-3f);
}

TEST(AnimatorLayerStep, ExitStopsTheLayerUntilReset) {
  kelo::test::LogCapture log;
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  m.Enter(a);
  auto go = m.Trigger(m.Link(a, b, 1.0f), "go", true);
  auto out = m.Link(m.layer->anyState, m.layer->exitState, 0.1f);
  auto stop = m.Trigger(out, "stop");
  m.layer->Update(0.0);  // the fade to B starts at once
  m.layer->Update(0.1);
  stop->value = true;
  // Exit becomes the current state in the same step, without the 0.1 fade being played. The pose
  // held is that of the broken fade, with A and B both at 0.2 and the fade at 0.2.
  m.layer->Update(0.1);  // Exit is reached by interrupting the fade
  EXPECT_EQ(m.layer->currentState, m.layer->exitState);
  const float held = m.Pose();
  EXPECT_NEAR(held, 20.0f + 0.2f * (1020.0f - 20.0f), 1e-3f);
  log.Clear();
  // The stopped layer reports the whole step as used, so the layer's update has no rest to repeat,
  // and the pose stays exactly as it was.
  EXPECT_EQ(m.layer->UpdateStateMachine(0.1), 0.1);
  EXPECT_EQ(m.Pose(), held);
  EXPECT_TRUE(log.Has("layer:L stop running!!!"));

  // The controller's reset starts the layer over, with the trigger set as created.
  go->value = false;
  m.controller.Reset();
  EXPECT_EQ(m.layer->currentState, m.layer->entryState);
  EXPECT_TRUE(go->value);
  // Sets a new time origin after the reset, and its step of zero already enters A.
  m.controller.Update(1.0);
  EXPECT_EQ(m.layer->currentState, a);
  m.controller.Update(1.1);
  EXPECT_EQ(m.layer->currentTransition->targetState.lock(), b);
}

// Two bones over a 4-keyframe clip at 4 fps, played by a state to 0.375 (keyframe 1.5) and mixed
// at weight 0.5 onto the rest pose.
TEST(AnimatorLayerMix, StateClipMixesIntoTheBones) {
  auto tree = std::make_shared<animator::NodeTrees>(
      R"({"b0":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("b1":{"parentname":"b0","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})");
  auto pair = std::make_shared<animator::PairNodeTrees>(tree);
  pair->MakeIndexNameMap(std::vector<std::string>{"b0", "b1"});
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
  for (int k = 0; k < 4; ++k) {
    for (int bone = 0; bone < 2; ++bone) {
      // The arrays are flat, keyframe by keyframe with both bones in each: bone b of keyframe k is
      // at 2 * k + b. The y tells the bones apart.
      t.emplace_back(float(k), 10.0f * float(bone), 0.0f);
      r.push_back(glm::angleAxis(glm::radians(20.0f * float(k)), glm::vec3(0, 0, 1)));
      s.emplace_back(1.0f + float(k), 1.0f, 1.0f);
    }
  }
  auto clip = std::make_shared<animator::AnimationClip>(4, 4.0f, true, "walk");
  // One track each for translation, rotation and scale, in that order, all with the clip's 4
  // keyframes.
  ASSERT_TRUE(clip->AddFramesData(pair.get(), {std::make_shared<animator::FramesData<glm::vec3>>(t, 4, 0, 1, "t", true),
                                               std::make_shared<animator::FramesData<glm::quat>>(r, 4, 0, 1, "r", true),
                                               std::make_shared<animator::FramesData<glm::vec3>>(s, 4, 0, 1, "s", true)}));
  animator::AnimatorController controller;
  controller.AddPair(pair);
  auto layer = std::make_shared<Layer>("L", LayerType::StateMachine);
  layer->SetWeight(0.5f);
  controller.AddLayer(layer);
  auto walk = std::make_shared<State>("walk", StateType::Normal, clip);
  layer->AddState(walk);
  layer->entryState->AddTransition(std::make_shared<animator::Transition>(layer->entryState, walk));
  controller.Update(0.0);
  controller.Update(0.375);
  // Updating moves the states; the bones are written here. At 0.375 s and 4 fps the clip stands at
  // keyframe 1.5, between k = 1 and k = 2.
  controller.MixLayer();

  for (int bone = 0; bone < 2; ++bone) {
    SCOPED_TRACE(bone);
    const glm::mat4 local = tree->GetLocalMat_ByName("b" + std::to_string(bone));
    // Translation (1.5, 10 bone, 0) half way from (0, 1, 0); scale 2.5 half way from 1; a turn
    // of 30 degrees half way from none.
    EXPECT_NEAR(local[3].x, 0.75f, 1e-5f);
    EXPECT_NEAR(local[3].y, 0.5f + 5.0f * float(bone), 1e-5f);
    // The length of the first column is the x scale, whatever the rotation. Its direction gives
    // the angle in the next check, whatever the scale.
    EXPECT_NEAR(glm::length(glm::vec3(local[0])), 1.75f, 1e-5f);
    EXPECT_NEAR(std::atan2(local[0].y, local[0].x), glm::radians(15.0f), 1e-5f);
  }

  // Removing the pair also takes its tracks out of the state's clip.
  EXPECT_TRUE(controller.RemovePairByUID(pair->uid));
  // The state plays the same clip object the test holds, so the removal of its three tracks can be
  // seen here.
  EXPECT_TRUE(clip->frameunits.empty());
}

TEST(AnimatorLayerDump, StatesAndTheRunningTransition) {
  StateMachine m;
  auto a = m.AddState("A", 0);
  auto b = m.AddState("B", 1000);
  m.Enter(a);
  m.Trigger(m.Link(a, b, 1.0f), "go", true);
  m.layer->Update(0.0);
  // Keeps the fade from A to B running, so that the dump has a current transition to describe.
  m.layer->Update(0.1);
  rapidjson::Document document;
  auto value = m.layer->PrintSelf(document, animator::DetailLevel::High);
  std::vector<std::string> keys;
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) keys.emplace_back(it->name.GetString());
  // The least number of members that allows the indexed checks below, with room for more.
  ASSERT_GE(keys.size(), 18u);
  EXPECT_EQ(keys[8], "currentState uid");
  EXPECT_EQ(keys[11], "currentTransition info");
  EXPECT_EQ(keys[12], "entryState");
  // The built-in states are listed under fixed names before the added ones. Added states are keyed
  // by name in brackets.
  EXPECT_EQ(keys[15].rfind("states[", 0), 0u);
  EXPECT_STREQ(value["currentTransition info"]["targetState name"].GetString(), "B");
  EXPECT_STREQ(value["states[A]"]["transitions[0]"]["targetState name"].GetString(), "B");
  EXPECT_STREQ(value["states[A]"]["transitions[0]"]["condition[0]"]["param name"].GetString(), "go");
  // A state without a clip shows the string "NULL" in this form, while the JSON form below has a
  // real null.
  EXPECT_STREQ(value["exitState"]["animation"].GetString(), "NULL");
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  value.Accept(writer);
  // The last argument turns exceptions off, so malformed text yields a discarded value that the
  // check can report.
  EXPECT_FALSE(nlohmann::json::parse(text.GetString(), nullptr, false).is_discarded());

  auto json = m.layer->PrintSelf(animator::DetailLevel::High);
  EXPECT_EQ(json["states[B]"]["layer name"], "L");
  // While the fade runs, the source is still the current state.
  EXPECT_EQ(json["currentState name"], "A");
  EXPECT_EQ(json["states[A]"]["transitions[0]"]["targetState uid"], b->uid);
  EXPECT_TRUE(json["exitState"]["animation"].is_null());
}

}  // namespace
