// An edge of a layer's state machine from a source state to a target state. It may wait for an
// exit time of the source, is guarded by conditions on the controller's parameters and, once
// taken, cross-fades over a duration while it drives the target state's progress. The fade is
// measured on the layer's current state, which is not the source for a transition from Any
// State or one that interrupts another.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animator/state_machine/condition.h"

namespace animator {

class State;

class Transition : public Base {
 public:
  // Times below 0 or NaN are stored as 0. Bad states are logged; the transition is built anyway.
  Transition(std::shared_ptr<State> const& source, std::shared_ptr<State> const& target, bool hasExitTime = true,
             float exitTime = 0.75f, bool fixedDuration = true, float duration = 0.25f, float offset = 0.0f,
             InterruptionSourceType interruptionSource = InterruptionSourceType::None, bool orderedInterruption = true,
             bool canTransitionToSelf = true);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Advances the fade from the layer's current state and drives the target; the seconds it
  // accounts for, or -1 when it cannot run or its source is Entry or its target Exit. A fade whose
  // scaled clip times are 0 or not finite ends at once.
  double Update(bool firstUpdate);
  // Back to idle: the states as built, flags and progress cleared.
  void Reset();
  // Whether the exit time lies in [last, now]; below 1 it is met once in every whole unit.
  bool CheckExitTime(double last, double now) const;
  // True when every condition holds (none gives true).
  bool CheckCondition() const;
  // Clears the trigger parameters its conditions test.
  void UntirggerCondition();

  // The uid, or 0 (logged) when a condition on that parameter is present.
  uint32_t AddCondition(std::shared_ptr<Condition> condition);
  bool RemoveCondition(int index);
  // These remove every match and every condition whose parameter is gone; always true.
  bool RemoveConditionByUID(uint32_t uid);
  bool RemoveConditionByParamName(std::string const& paramName);
  int GetConditionIndexByUID(uint32_t uid) const;
  std::weak_ptr<Condition> GetCondition(int index) const;
  std::weak_ptr<Condition> GetConditionByUID(uint32_t uid) const;
  std::weak_ptr<Condition> GetConditionByParamName(std::string const& paramName) const;
  size_t GetConditionCount() const { return conditions.size(); }

  std::weak_ptr<State> sourceState_origin;
  std::weak_ptr<State> targetState_origin;
  std::vector<std::shared_ptr<Condition>> conditions;
  std::weak_ptr<State> sourceState;
  std::weak_ptr<State> targetState;
  bool hasExitTime;
  float exitTime;
  bool fixedDuration;
  float duration;
  float offset;
  InterruptionSourceType interruptionSource;
  bool orderedInterruption;
  bool canTransitionToSelf;
  bool isInterruption = false;
  bool isTransitionToSelf = false;
  double progress = 0.0;
  double sourceStateProgress = 0.0;
  double sourceStateProgressOffset = 0.0;

 private:
  // Ends the fade at once with the target at its start offset.
  double EndAtOnce(State& target);
  template <typename Match>
  void RemoveConditionsWhere(Match&& match);
};

}  // namespace animator
