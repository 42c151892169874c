/*
 * Decides when a transition may start, then runs its fade and places the target state's clip to
 * match. State::CheckTransition asks for the exit time and the conditions, and consumes the
 * triggers of the transition it picks. The layer then calls Update(true) once to fix where the
 * fade began, and Update(false) on each later step, after it has advanced the current state.
 * Progress 1 means that the fade is over, and Reset then prepares the transition for its next use.
 * The end states are held weakly, so each use locks them first.
 */
#include "animator/state_machine/transition.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "animator/base/json_value.h"
#include "animator/state_machine/layer.h"
#include "animator/state_machine/state.h"
#include "utils/log.h"

namespace animator {
namespace {

// NaN fails the comparison and gives 0 as well.
float AtLeastZero(float value) { return value > 0.0f ? value : 0.0f; }

// Both scaled times are used as divisors in Update, so 0, infinity and NaN are sorted out first.
bool Usable(float scaledTime) { return scaledTime != 0.0f && std::isfinite(scaledTime); }

// The dump keys of the four state references, in dump order.
struct StateKey {
  const char* uid;
  const char* name;
  std::weak_ptr<State> const* state;
};

// The entries point into the transition, so the array must not outlive it.
std::array<StateKey, 4> StateKeys(Transition const& t) {
  return {{{"sourceState uid", "sourceState name", &t.sourceState},
           {"sourceState_origin uid", "sourceState_origin name", &t.sourceState_origin},
           {"targetState uid", "targetState name", &t.targetState},
           {"targetState_origin uid", "targetState_origin name", &t.targetState_origin}}};
}

rapidjson::Value StateUid(std::shared_ptr<State> const& state, rapidjson::Document& document) {
  return state ? to_value(state->uid, document) : empty_value();
}

rapidjson::Value StateName(std::shared_ptr<State> const& state, rapidjson::Document& document) {
  return state ? to_value(state->name, document) : empty_value();
}

}  // namespace

// The original ends are stored beside the working ones because a self transition redirects
// `targetState` to a fake copy. Unsuitable ends are logged but the object is still built; with a
// null end, Update finds nothing to lock and returns -1.
Transition::Transition(std::shared_ptr<State> const& source, std::shared_ptr<State> const& target, bool hasExit,
                       float exit, bool fixed, float length, float start, InterruptionSourceType interruption,
                       bool ordered, bool toSelf)
    : sourceState_origin(source),
      targetState_origin(target),
      sourceState(source),
      targetState(target),
      hasExitTime(hasExit),
      exitTime(AtLeastZero(exit)),
      fixedDuration(fixed),
      duration(AtLeastZero(length)),
      offset(AtLeastZero(start)),
      interruptionSource(interruption),
      orderedInterruption(ordered),
      canTransitionToSelf(toSelf) {
  if (!source || !target) {
    KLOGE(LOG_MODULE_ANIMATION, "_sourceState OR _targetState CAN NOT BE NULL!!!");
  } else if (source->GetType() == StateType::Exit) {
    KLOGE(LOG_MODULE_ANIMATION, "Exit State CAN NOT BE sourceState");
  } else if (target->GetType() == StateType::Entry || target->GetType() == StateType::AnyState) {
    KLOGE(LOG_MODULE_ANIMATION, "Entry State OR AnyState CAN NOT BE targetState");
  }
}

bool Transition::CheckExitTime(double last, double now) const {
  if (!hasExitTime) return true;
  const double e = static_cast<double>(exitTime);
  // An exit time below 1 is compared within one pass of the clip. With exit time 0.5, a step from
  // 2.4 to 2.6 becomes 0.4 to 0.6 and passes, so a non-looping state whose progress runs on meets
  // it again at 1.5 and 2.5. An exit time of 1 or more is compared with the full progress. Looping
  // states arrive here already capped by the caller.
  if (exitTime < 1.0f) {
    const double whole = std::trunc(last);
    last -= whole;
    now -= whole;
  }
  return last <= e && e <= now;
}

bool Transition::CheckCondition() const {
  // Every condition must hold; an empty list passes, and a null entry counts as met.
  return std::all_of(conditions.begin(), conditions.end(), [](auto const& c) { return !c || c->Compare(); });
}

// Only `value` is cleared, so resetting the parameter still restores its initial value. Conditions
// of other kinds, and those whose parameter is gone, are left alone.
void Transition::UntirggerCondition() {
  for (auto const& c : conditions) {
    if (!c || c->type != ConditionCompareType::Trigger) continue;
    auto* trigger = dynamic_cast<ConditionOn<ParamTrigger>*>(c.get());
    if (trigger == nullptr) continue;
    if (const auto parameter = trigger->param.lock()) parameter->value = false;
  }
}

// Ends the fade with the target placed at its start offset. The -1 tells the layer that no used
// time was measured, so it counts the whole step as used.
double Transition::EndAtOnce(State& target) {
  progress = 1.0;
  target.UpdateByProgress(static_cast<double>(offset));
  return -1.0;
}

// Returns the seconds of the step used up to the point the fade reached, or -1 when there is no
// such figure. After -1, a progress of 1 means the fade is over, while an unchanged progress means
// it could not be advanced.
double Transition::Update(bool firstUpdate) {
  const auto source = sourceState.lock();
  const auto target = targetState.lock();
  if (!source || !target) {
    KLOGE(LOG_MODULE_ANIMATION, "sourceState OR targetState is expired!!!call RemoveTransitionByUID or RemoveTransitionByTargetName");
    return -1.0;
  }
  if (source->GetType() == StateType::Entry) {
    progress = 1.0;
    return -1.0;
  }
  if (source->GetLayer() == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "sourceState->layer CAN NOT BE NULL!!!");
    return -1.0;
  }
  // Time is measured on the layer's current state and not on the source, because the source may be
  // Any State, which has no clip or progress of its own.
  const std::shared_ptr<State> current = source->GetLayer()->currentState;
  if (!current) return -1.0;
  const float tC = current->GetScaledAnimTime();

  if (firstUpdate) {
    if (hasExitTime) {
      // The fade counts from the exit time itself, not from the step that noticed it. With exit
      // time 0.5 and progress 2.6, the start is 2.5 and the first update already covers 0.1.
      // Without an exit time it starts at the present progress.
      const float whole = exitTime < 1.0f ? static_cast<float>(std::trunc(current->progress)) : 0.0f;
      sourceStateProgressOffset = static_cast<double>(exitTime + whole);
    } else {
      sourceStateProgressOffset = current->progress;
    }
  }
  // A frozen or lengthless current state would divide by 0: the fade is over.
  if (!Usable(tC)) return EndAtOnce(*target);

  sourceStateProgress = current->progress - sourceStateProgressOffset;
  // From here the fade is measured in lengths of the current clip. A fixed duration is in seconds:
  // 0.4 seconds on a clip scaled to 2 seconds gives 0.2. Otherwise the duration is already such a
  // fraction.
  const float d = fixedDuration ? duration / tC : duration;
  // Stops the fade at its own end when the step runs beyond it, which caps the progress at 1 and
  // leaves the surplus out of the elapsed time.
  sourceStateProgress = std::min(sourceStateProgress, static_cast<double>(d));
  // Exit has no clip to fade to, so the transition is over at once.
  if (target->GetType() == StateType::Exit) {
    progress = 1.0;
    return -1.0;
  }
  // A duration of 0 would divide by 0; such a transition completes on its first update.
  progress = d == 0.0f ? 1.0 : sourceStateProgress / static_cast<double>(d);
  const float tT = target->GetScaledAnimTime();
  if (!Usable(tT)) return EndAtOnce(*target);
  // Converts by way of seconds, so both clips advance by the same real time: 0.2 of a 2 second
  // clip is 0.4 seconds, or 0.4 of a 1 second clip.
  const double targetStateProgress = sourceStateProgress * static_cast<double>(tC) / static_cast<double>(tT);
  // Time from the start of the step to the point the fade reached. With last progress 2.4, present
  // progress 2.8, start 2.5 and a fade of 0.2 on a 2 second clip, it is (0.2 + 2.5 - 2.4) * 2 =
  // 0.6 of the 0.8 seconds. Layer::Update hands the other 0.2 to the next state. Before the fade's
  // end the result is the whole step.
  const double elapsedTime = (sourceStateProgress + sourceStateProgressOffset - current->lastprogress) * static_cast<double>(tC);
  KLOGT(LOG_MODULE_ANIMATION,
        "firstUpdate:{}, sourceStateProgressOffset:{:.4f}, sState.progress:{:.4f} ,progress:{:.4f} ,sourceStateProgress:{:.4f}, "
        "targetStateProgress:{:.4f}, elapsedTime:{:.4f}",
        firstUpdate ? "true" : "false", sourceStateProgressOffset, current->progress, progress, sourceStateProgress,
        targetStateProgress, elapsedTime);
  target->UpdateByProgress(static_cast<double>(offset) + targetStateProgress);
  return elapsedTime;
}

// Restoring the target matters after a self transition, whose target was the fake copy. Conditions
// and settings stay.
void Transition::Reset() {
  sourceState = sourceState_origin;
  targetState = targetState_origin;
  isInterruption = isTransitionToSelf = false;
  progress = sourceStateProgress = sourceStateProgressOffset = 0.0;
}

uint32_t Transition::AddCondition(std::shared_ptr<Condition> condition) {
  if (!condition) return 0;
  const std::string paramName = condition->ParamName();
  // One condition per parameter name is allowed, so a second one is refused with 0, as is a null
  // pointer.
  if (GetConditionByParamName(paramName).lock()) {
    KLOGE(LOG_MODULE_ANIMATION, "DO NOT ADD SAME PARAM CONDITION!!!");
    return 0;
  }
  const uint32_t uid = condition->uid;
  conditions.push_back(std::move(condition));
  return uid;
}

bool Transition::RemoveCondition(int index) {
  if (index < 0 || static_cast<size_t>(index) >= conditions.size()) {
    KLOGW(LOG_MODULE_ANIMATION, "condition at {} do not exist", index);
    return false;
  }
  conditions.erase(conditions.begin() + index);
  return true;
}

// Conditions whose parameter is gone are removed along with the matches, and are tested first so
// the match is not run on them.
template <typename Match>
void Transition::RemoveConditionsWhere(Match&& match) {
  std::erase_if(conditions, [&](std::shared_ptr<Condition> const& c) { return !c || c->isParamExpired() || match(*c); });
}

bool Transition::RemoveConditionByUID(uint32_t uid) {
  RemoveConditionsWhere([&](Condition& c) { return c.uid == uid; });
  return true;
}

bool Transition::RemoveConditionByParamName(std::string const& paramName) {
  RemoveConditionsWhere([&](Condition& c) { return c.ParamName() == paramName; });
  return true;
}

// A miss is logged as a warning, so this is not a silent way to test for a condition.
int Transition::GetConditionIndexByUID(uint32_t uid) const {
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (conditions[i] && conditions[i]->uid == uid) return static_cast<int>(i);
  }
  KLOGW(LOG_MODULE_ANIMATION, "conditions do not exist uid:{}", uid);
  return -1;
}

std::weak_ptr<Condition> Transition::GetCondition(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= conditions.size()) return {};
  return conditions[static_cast<size_t>(index)];
}

std::weak_ptr<Condition> Transition::GetConditionByUID(uint32_t uid) const {
  for (auto const& c : conditions) {
    if (c && c->uid == uid) return c;
  }
  return {};
}

std::weak_ptr<Condition> Transition::GetConditionByParamName(std::string const& paramName) const {
  for (auto const& c : conditions) {
    if (c && c->ParamName() == paramName) return c;
  }
  return {};
}

rapidjson::Value Transition::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  for (auto const& s : StateKeys(*this)) {
    const auto state = s.state->lock();
    // The keys come as plain pointers, which rapidjson takes only through an explicit StringRef.
    // It stores them without copying, which works because they are string literals.
    out.AddMember(rapidjson::StringRef(s.uid), StateUid(state, document), allocator);
    out.AddMember(rapidjson::StringRef(s.name), StateName(state, document), allocator);
  }
  out.AddMember("hasExitTime", rapidjson::Value(hasExitTime), allocator);
  out.AddMember("exitTime", to_value(exitTime, document), allocator);
  out.AddMember("fixedDuration", rapidjson::Value(fixedDuration), allocator);
  out.AddMember("duration", to_value(duration, document), allocator);
  out.AddMember("offset", to_value(offset, document), allocator);
  out.AddMember("interruptionSource", to_value(to_string(interruptionSource), document), allocator);
  out.AddMember("orderedInterruption", rapidjson::Value(orderedInterruption), allocator);
  out.AddMember("canTransitionToSelf", rapidjson::Value(canTransitionToSelf), allocator);
  out.AddMember("isInterruption", rapidjson::Value(isInterruption), allocator);
  out.AddMember("isTransitionToSelf", rapidjson::Value(isTransitionToSelf), allocator);
  out.AddMember("progress", rapidjson::Value(progress), allocator);
  out.AddMember("sourceStateProgress", rapidjson::Value(sourceStateProgress), allocator);
  out.AddMember("sourceStateProgressOffset", rapidjson::Value(sourceStateProgressOffset), allocator);
  for (size_t i = 0; i < conditions.size(); ++i) {
    out.AddMember(to_value("condition[" + std::to_string(i) + "]", document),
                  dump_or_empty(conditions[i].get(), document, level), allocator);
  }
  return out;
}

// Uses the same keys as the rapidjson dump; a state that is gone is written as uid 0 with an empty
// name.
nlohmann::json Transition::PrintSelf(DetailLevel level) {
  nlohmann::json out = {{"Base", Base::PrintSelf(level)}};
  for (auto const& s : StateKeys(*this)) {
    const auto state = s.state->lock();
    out[s.uid] = state ? state->uid : 0u;
    out[s.name] = state ? valid_utf8(state->name) : std::string();
  }
  out["hasExitTime"] = hasExitTime;
  out["exitTime"] = exitTime;
  out["fixedDuration"] = fixedDuration;
  out["duration"] = duration;
  out["offset"] = offset;
  out["interruptionSource"] = to_string(interruptionSource);
  out["orderedInterruption"] = orderedInterruption;
  out["canTransitionToSelf"] = canTransitionToSelf;
  out["isInterruption"] = isInterruption;
  out["isTransitionToSelf"] = isTransitionToSelf;
  out["progress"] = progress;
  out["sourceStateProgress"] = sourceStateProgress;
  out["sourceStateProgressOffset"] = sourceStateProgressOffset;
  for (size_t i = 0; i < conditions.size(); ++i) {
    out["condition[" + std::to_string(i) + "]"] = dump_or_empty(conditions[i].get(), level);
  }
  return out;
}

}  // namespace animator
