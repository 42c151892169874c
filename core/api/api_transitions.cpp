// The transition and condition functions of the animation C API: transitions between states of a
// controller's layer and the conditions on parameters that guard them, all by name.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/condition.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "core/api/api_state_call.h"
#include "core/api/api_track_clip.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::AnimatorController;
using animator::Condition;
using animator::ConditionCompareType;
using animator::ParamType;
using animator::State;
using animator::Transition;
using kelo::anim_api::LayerNamed;
using kelo::anim_api::NameText;
using kelo::anim_api::OnAnimatorController;
using kelo::anim_api::StateNamed;

// The first transition of the source state to a state of that name; null after
// "(<api>) can not find transition targetStateName=<name>".
std::shared_ptr<Transition> TransitionNamed(State const& source, const char* api, const char* targetName) {
  // Locking the weak pointer gives the caller a shared one, which keeps the transition alive while
  // it is in use.
  auto transition = source.GetTransitionByTargetName(NameText(targetName)).lock();
  if (!transition)
    KLOGE(LOG_MODULE_ANIMATION, "({}) can not find transition targetStateName={}", api, NameText(targetName));
  return transition;
}

// Runs the body on the transition from the source to the target name in the layer.
template <typename R, typename F>
R OnTransition(const char* api, unsigned int controller, const char* layerName, const char* sourceName,
               const char* targetName, R failure, F&& body) {
  // Resolves the controller, layer, source state and transition in that order, and returns the
  // failure value at the first one missing, before the body runs. The target name is matched
  // against the source's own transitions, not looked up as a state of the layer.
  return OnAnimatorController(api, controller, failure, [&](AnimatorController& c) -> R {
    animator::Layer* layer = LayerNamed(c, api, layerName);
    if (!layer) return failure;
    auto source = StateNamed(*layer, api, "sourceState", sourceName);
    if (!source) return failure;
    auto transition = TransitionNamed(*source, api, targetName);
    return transition ? body(c, *transition) : failure;
  });
}

// A condition of the parameter's kind on it; null for a parameter of another kind.
std::shared_ptr<Condition> NewCondition(std::shared_ptr<animator::Param> const& param, int compareType, float value) {
  const auto type = static_cast<ConditionCompareType>(compareType);
  // The type tag decides which Param class the pointer is cast to, as static_pointer_cast makes no
  // check of its own. A new parameter kind needs its own case here, or it ends at the null below.
  switch (param->type) {
    case ParamType::Float:
      return std::make_shared<animator::ConditionFloat>(type, value,
                                                        std::static_pointer_cast<animator::ParamFloat>(param));
    case ParamType::Int:
      // The C API passes each compare value as a float, so an Int parameter has its value
      // converted first.
      return std::make_shared<animator::ConditionInt>(type, kelo::anim_api::ToInt32(value),
                                                      std::static_pointer_cast<animator::ParamInt>(param));
    case ParamType::Bool:
      // A Bool condition is built from the compare type alone and ignores the value; a Trigger
      // condition ignores both.
      return std::make_shared<animator::ConditionBool>(type, std::static_pointer_cast<animator::ParamBool>(param));
    case ParamType::Trigger:
      return std::make_shared<animator::ConditionTrigger>(std::static_pointer_cast<animator::ParamTrigger>(param));
  }
  return nullptr;
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateTransition(unsigned int animatorControllerUID, const char* layerName,
                                       const char* sourceStateName, const char* targetStateName, int hasExitTime,
                                       float exitTime, int fixedDuration, float duration, float offset,
                                       int interruptionSource, int orderedInterruption, int canTransitionToSelf) {
  // Both states must be found in the named layer; otherwise 0 is returned before a transition is
  // made. For the int switches any nonzero value means true. The functions that find a transition
  // by target name work on a single one, so a second transition to the same target cannot be told
  // apart by them.
  return OnAnimatorController(__func__, animatorControllerUID, 0u, [&](AnimatorController& c) -> unsigned int {
    // The name is spelled out because __func__ inside a lambda names the lambda's call operator,
    // not the exported function.
    animator::Layer* layer = LayerNamed(c, "CreateTransition", layerName);
    if (!layer) return 0;
    auto source = StateNamed(*layer, "CreateTransition", "sourceState", sourceStateName);
    if (!source) return 0;
    auto target = StateNamed(*layer, "CreateTransition", "targetState", targetStateName);
    if (!target) return 0;
    return source->AddTransition(std::make_shared<Transition>(
        source, target, hasExitTime != 0, exitTime, fixedDuration != 0, duration, offset,
        static_cast<animator::InterruptionSourceType>(interruptionSource), orderedInterruption != 0,
        canTransitionToSelf != 0));
  });
}

// A result of 1 means that the layer and source state were found. It does not tell whether a
// transition to that target existed, since the removal reports nothing back here.
KELO_API int DeleteTransition(unsigned int animatorControllerUID, const char* layerName, const char* sourceStateName,
                              const char* targetStateName) {
  return OnAnimatorController(__func__, animatorControllerUID, 0, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "DeleteTransition", layerName);
    if (!layer) return 0;
    auto source = StateNamed(*layer, "DeleteTransition", "sourceState", sourceStateName);
    if (!source) return 0;
    source->RemoveTransitionByTargetName(NameText(targetStateName));
    return 1;
  });
}

// Gives the progress of the layer's running transition when the named state is either end of it,
// and -1 otherwise, so that a progress of 0 stays distinct from no match.
KELO_API float GetTransitionProgress(unsigned int animatorControllerUID, const char* layerName, const char* stateName) {
  return OnAnimatorController(__func__, animatorControllerUID, -1.0f, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "GetTransitionProgress", layerName);
    // A layer with no transition running is an ordinary case and gives -1 without an error being
    // logged here.
    if (!layer || !layer->currentTransition) return -1.0f;
    Transition const& running = *layer->currentTransition;
    const std::string name = NameText(stateName);
    // The transition refers to its states weakly, so an end that no longer exists simply does not
    // match.
    auto named = [&](std::weak_ptr<State> const& state) {
      auto s = state.lock();
      return s && s->name == name;
    };
    // With a transition from Walk to Run at 0.4, both names give 0.4 and Idle gives -1.
    return named(running.sourceState) || named(running.targetState) ? static_cast<float>(running.progress) : -1.0f;
  });
}

// Overwrites the duration of the transitions the layer has now, both those of its states and those
// of the Any State. The fixedDuration setting is left alone, and transitions created later bring
// their own duration.
KELO_API int SetTransitionTime(unsigned int animatorControllerUID, const char* layerName, float duration) {
  return OnAnimatorController(__func__, animatorControllerUID, 0, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "SetTransitionTime", layerName);
    if (!layer) return 0;
    // An External layer has no Any State (it logs so) and no states.
    auto anyState = layer->GetAnyState().lock();
    // Checked before the first write, so a refused call changes no transition.
    if (!anyState) return 0;
    // NaN needs its own test, because std::max(NaN, 0.0f) compares false and would return the NaN.
    // A duration of -2 becomes 0, and 0.3 is kept.
    const float seconds = std::isnan(duration) ? 0.0f : std::max(duration, 0.0f);
    auto retime = [&](State const& state) {
      for (auto const& transition : state.transitions) {
        if (transition) transition->duration = seconds;
      }
    };
    for (auto const& [uid, state] : layer->states) {
      if (state) retime(*state);
    }
    // The Any State gets its own pass, so the result does not depend on whether the states map
    // holds it. Setting the same duration twice would change nothing.
    retime(*anyState);
    return 1;
  });
}

// Adds a condition to an existing transition, so CreateTransition has to come first. The result is
// what AddCondition returns, or 0 when the layer, state, transition or parameter is missing.
KELO_API unsigned int CreateCondition(unsigned int animatorControllerUID, const char* layerName,
                                      const char* sourceStateName, const char* targetStateName, const char* paramName,
                                      int compareType, float compareValue) {
  return OnTransition(__func__, animatorControllerUID, layerName, sourceStateName, targetStateName, 0u,
                      [&](AnimatorController& c, Transition& transition) -> unsigned int {
                        // Parameters belong to the controller, not to the layer, so conditions in
                        // different layers can share one. The condition is built on the parameter
                        // object itself, not on its name.
                        auto param = c.GetParamByName(NameText(paramName)).lock();
                        if (!param) {
                          KLOGE(LOG_MODULE_ANIMATION, "(CreateCondition) can not find param name={}",
                                NameText(paramName));
                          return 0;
                        }
                        auto condition = NewCondition(param, compareType, compareValue);
                        // A parameter kind that NewCondition does not know gives null, and the
                        // transition is then left as it was.
                        return condition ? transition.AddCondition(condition) : 0u;
                      });
}

// Works by the parameter's name on the transition alone, without looking it up in the controller.
// A result of 1 means the transition was found, even if no condition used that parameter.
KELO_API int DeleteCondition(unsigned int animatorControllerUID, const char* layerName, const char* sourceStateName,
                             const char* targetStateName, const char* paramName) {
  return OnTransition(__func__, animatorControllerUID, layerName, sourceStateName, targetStateName, 0,
                      [&](AnimatorController&, Transition& transition) {
                        transition.RemoveConditionByParamName(NameText(paramName));
                        return 1;
                      });
}

}  // extern "C"
