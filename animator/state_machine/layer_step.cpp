// One step of a state-machine layer: leave Entry, play the current state or advance the running
// transition, start, end and interrupt transitions, and leave the step's pose in `animation`.
// The result is the time the step used; it is less than given when a transition ends inside the
// step, and Layer::Update hands the rest to the state it led to.
#include "animator/state_machine/layer.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "utils/log.h"

namespace animator {
namespace {

// States and transitions are told apart by identifier.
bool Same(Base const& a, Base const& b) { return a.uid == b.uid; }

}  // namespace

void Layer::CopyFromState(State const& state) {
  if (state.animation) animation->CopyFrom(state.animation.get(), masks, false);
}

void Layer::LerpToward(State const& state, double weight) {
  if (state.animation) animation->Lerp(state.animation.get(), static_cast<float>(weight), masks, false);
}

// The fade is over: the target takes over, or after a transition to itself the state carries on
// from its fake copy's progress.
void Layer::Finish(Transition& transition, std::shared_ptr<State> const& current, std::shared_ptr<State> const& target,
                   const char* message, const char* selfMessage) {
  if (!transition.isTransitionToSelf) {
    KLOGT(LOG_MODULE_ANIMATION, "{}", message);
    if (target->GetType() == StateType::Normal) CopyFromState(*target);
    if (!Same(*current, *target)) current->Reset();
    transition.Reset();
    currentState = target;
  } else {
    KLOGT(LOG_MODULE_ANIMATION, "{}", selfMessage);
    CopyFromState(*target);
    current->CopyProgress(target.get());
    transition.Reset();
  }
  currentTransition.reset();
}

double Layer::UpdateStateMachine(double time) {
  if (type != LayerType::StateMachine) {
    KLOGT(LOG_MODULE_ANIMATION, "(UpdateStateMachine) this Layer type is NOT StateMachine");
    return time;
  }
  if (!currentState || currentState->GetType() == StateType::Exit) {
    KLOGT(LOG_MODULE_ANIMATION, "layer:{} stop running!!!", name);
    return time;
  }
  if (currentState->GetType() == StateType::Entry) {
    currentTransition = currentState->CheckTransition(-1);
    if (!currentTransition) {
      KLOGT(LOG_MODULE_ANIMATION, "layer:{} has no Transition from Entry State,this layer will not start", name);
      return time;
    }
    auto first = currentTransition->targetState.lock();
    if (!first) {
      KLOGT(LOG_MODULE_ANIMATION, "layer:{} Transition.targetState from Entry State is expired,this layer will not start", name);
      return time;
    }
    currentState = std::move(first);
    currentTransition.reset();
  }
  // Owning references for the whole step.
  const std::shared_ptr<Transition> running = currentTransition;
  const auto source = running ? running->sourceState.lock() : nullptr;
  const auto next = running ? running->targetState.lock() : nullptr;
  if (!running || !source || !next) return Play(time);
  return Transit(time, running, source, next);
}

double Layer::Play(double time) {
  double used = time;
  const std::shared_ptr<State> current = currentState;
  current->Update(time);
  CopyFromState(*current);

  // Any State wins over the current state's own transitions.
  std::shared_ptr<Transition> candidate = anyState->CheckTransition(-1);
  const bool fromAnyState = candidate != nullptr;
  if (!candidate) candidate = current->CheckTransition(-1);
  if (fromAnyState && candidate->isTransitionToSelf) {
    KLOGT(LOG_MODULE_ANIMATION, "0 isTransitionToSelf!!!");
    candidate->targetState = current->GetFakeCopy();
  }
  const auto target = candidate ? candidate->targetState.lock() : nullptr;
  // A target without a clip (the Exit state among them) is not started from here.
  if (!target || !target->animation) return used;

  const double e = candidate->Update(true);
  if (e > 0.0) used = e;
  if (candidate->progress < 1.0) {
    KLOGT(LOG_MODULE_ANIMATION, "0 start transition!!!");
    LerpToward(*target, candidate->progress);
    currentTransition = candidate;
    return used;
  }
  Finish(*candidate, current, target, "0 start transition and end!!!", "0 start transition and end isTransitionToSelf!!!");
  return used;
}

double Layer::Transit(double time, std::shared_ptr<Transition> const& running, std::shared_ptr<State> const& source,
                      std::shared_ptr<State> const& next) {
  double used = time;
  const std::shared_ptr<State> current = currentState;
  current->Update(time);
  if (running->isInterruption) {
    animation->CopyFrom(animation_tmp.get(), masks, false);  // the pose frozen at the interruption
  } else {
    CopyFromState(*current);
  }
  const double advanced = running->Update(false);
  if (advanced >= 0.0) used = advanced;

  if (running->progress >= 1.0) {
    Finish(*running, current, next, "0 end transition!!!", "0 end transition isTransitionToSelf!!!");
    return used;
  }

  // An interrupting candidate: Any State first, then as the running transition allows.
  std::shared_ptr<Transition> interrupting = anyState->CheckTransition(-1);
  const int index = current->GetTransitionIndexByUID(running->uid);
  auto fromSource = [&] { return source->CheckTransition(index); };
  auto fromNext = [&] { return next->CheckTransition(-1); };
  if (!interrupting) {
    switch (running->interruptionSource) {
      case InterruptionSourceType::CurrentState: interrupting = fromSource(); break;
      case InterruptionSourceType::NextState: interrupting = fromNext(); break;
      case InterruptionSourceType::CurrentStateThenNextState:
        interrupting = fromSource();
        if (!interrupting) interrupting = fromNext();
        break;
      case InterruptionSourceType::NextStateThenCurrentState:
        interrupting = fromNext();
        if (!interrupting) interrupting = fromSource();
        break;
      default: break;
    }
  }
  const bool live = interrupting && !interrupting->sourceState.expired() && !interrupting->targetState.expired();
  LerpToward(*next, running->progress);
  if (!live) return used;

  KLOGT(LOG_MODULE_ANIMATION, "Interruption!!!");
  animation_tmp->CopyFrom(animation.get(), masks, false);
  interrupting->isInterruption = true;
  const std::shared_ptr<State> target = interrupting->targetState.lock();
  const bool replaces = !Same(*interrupting, *running);
  // The running transition gives way; its target goes back to the start unless it is playing.
  auto dropRunning = [&] {
    if (!replaces) return;
    if (!Same(*next, *current)) next->Reset();
    running->Reset();
  };

  if (current->name == target->name) {
    KLOGT(LOG_MODULE_ANIMATION, "1 isTransitionToSelf!!!");
    interrupting->isTransitionToSelf = true;
    const std::shared_ptr<State> fake = current->GetFakeCopy();
    interrupting->targetState = fake;
    const double e = interrupting->Update(true);
    if (e >= 0.0) used = e;
    if (interrupting->progress < 1.0) {
      KLOGT(LOG_MODULE_ANIMATION, "1 start transition isTransitionToSelf!!!");
      LerpToward(*fake, interrupting->progress);
      dropRunning();
      currentTransition = interrupting;
    } else {
      KLOGT(LOG_MODULE_ANIMATION, "1 start transition and end isTransitionToSelf!!!");
      CopyFromState(*fake);
      current->CopyProgress(fake.get());
      dropRunning();
      interrupting->Reset();
      currentTransition.reset();
    }
    return used;
  }

  KLOGT(LOG_MODULE_ANIMATION, "1 not isTransitionToSelf!!!");
  const double e = interrupting->Update(true);
  if (e > 0.0) used = e;
  if (interrupting->progress < 1.0) {
    KLOGT(LOG_MODULE_ANIMATION, "1 start not isTransitionToSelf!!!");
    LerpToward(*target, interrupting->progress);
    dropRunning();
    currentTransition = interrupting;
    return used;
  }
  KLOGT(LOG_MODULE_ANIMATION, "1 start transition and end not isTransitionToSelf!!!");
  if (target->GetType() == StateType::Normal) CopyFromState(*target);
  if (!Same(*target, *current)) current->Reset();
  if (!Same(*target, *next)) next->Reset();
  running->Reset();
  interrupting->Reset();
  currentState = target;
  currentTransition.reset();
  return used;
}

}  // namespace animator
