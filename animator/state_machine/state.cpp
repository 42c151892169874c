/*
 * Moves a state's playback along its clip and picks the transition to leave by. Update or
 * UpdateByProgress first saves the old progress in `lastprogress`, then samples the clip.
 * CheckTransition tests exit times on the span between the two values, so it has to run after the
 * update of the same step. The layer drives the current state by time, while a running transition
 * drives its target by progress. Most of the rest edits, searches and dumps the transition list,
 * whose order is the priority.
 */
#include "animator/state_machine/state.h"

#include <algorithm>
#include <cmath>

#include "animator/base/json_value.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/layer.h"
#include "animator/state_machine/transition.h"
#include "utils/log.h"

namespace animator {
namespace {

// Where a non-looping clip past its end is sampled, and the bound on a looping state's progress
// when its transitions are checked (so exit times are met on the first pass only).
constexpr float kLastProgress = 0.9999f;

double AtMostLast(double value) {
  const double limit = static_cast<double>(kLastProgress);
  return value <= limit ? value : limit;  // NaN gives the limit
}

// Zero comes from a clip without length and infinity from a speed of 0; dividing by either would
// spoil the progress. A negative time passes, so a negative speed makes the progress fall.
bool Usable(float scaledTime) { return scaledTime != 0.0f && std::isfinite(scaledTime); }

}  // namespace

State::State(std::string stateName, StateType stateType, std::shared_ptr<AnimationClip> clip)
    : name(std::move(stateName)), type(stateType), animation(stateType == StateType::Normal ? std::move(clip) : nullptr) {}

// The layer is held as a raw pointer that Update and CheckTransition follow, so UnRegister has to
// clear it before the layer is destroyed. It is also the only way to move a state to another
// layer, since a set pointer is never replaced here.
bool State::Register(Layer* owner) {
  if (layer != nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "This State belong to another Layer!!!");
    return false;
  }
  if (owner == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "_layer can not be NULL!!!");
    return false;
  }
  layer = owner;
  return true;
}

void State::UnRegister() {
  layer = nullptr;
  // The fake copy got its own raw pointer to the layer in GetFakeCopy, which would otherwise
  // outlive the registration.
  if (fakecopy) fakecopy->layer = nullptr;
}

float State::GetScaledAnimTime() const {
  if (!animation || layer == nullptr) return 1.0f;
  const AnimatorController* controller = layer->GetController();
  const float controllerSpeed = controller != nullptr ? controller->GetSpeed() : 1.0f;
  // A clip of 2 seconds with controller speed 1, layer speed 2 and state speed 2 gives 2 / (1 * (2
  // * 2)) = 0.5 seconds per unit of progress. A speed of 0 gives infinity, or NaN for an empty
  // clip, so callers test the result before they divide by it.
  return animation->animtime / (controllerSpeed * (layer->GetSpeed() * speed));
}

void State::Update(double time) {
  if (type != StateType::Normal || !animation || layer == nullptr) return;
  // Saved even when the progress then holds, so a frozen state shows an empty span instead of
  // repeating the last one. With a scaled time of 2, a step of 0.1 seconds adds 0.05.
  lastprogress = progress;
  const float scaled = GetScaledAnimTime();
  if (Usable(scaled)) progress += time / static_cast<double>(scaled);
  Sample();
}

// The value replaces the progress and is not added to it. Transition::Update uses this to place
// the target at the point that matches the fade.
void State::UpdateByProgress(double value) {
  if (type != StateType::Normal || !animation || layer == nullptr) return;
  lastprogress = progress;
  progress = value;
  Sample();
}

// Needs a clip and a layer, which both callers have checked. The progress itself is not capped: a
// non-looping clip keeps counting past 1 while its sample stays near the end, and `progressend`
// then stays set until Reset.
void State::Sample() {
  if (progress >= 1.0 && !animation->isLoop) {
    progressend = true;
    animation->UpdateAnim(kLastProgress, layer->GetBlending(), layer->GetMasks());
  } else {
    animation->UpdateAnim(static_cast<float>(progress), layer->GetBlending(), layer->GetMasks());
  }
}

// The copy samples into the same clip object as this state, so the layer copies this state's pose
// out before the transition updates the copy. Each call rewinds the copy, so it should be called
// once per self transition. `fakecopy` is what keeps the copy alive, since a transition refers to
// its target weakly.
std::shared_ptr<State> State::GetFakeCopy() {
  if (type != StateType::Normal) return nullptr;
  if (!fakecopy) fakecopy = std::make_shared<State>(name, type, animation);
  fakecopy->isFake = true;
  fakecopy->layer = layer;
  fakecopy->speed = speed;
  fakecopy->progress = fakecopy->lastprogress = 0.0;
  fakecopy->progressend = false;
  fakecopy->transitions.clear();
  return fakecopy;
}

// Called when a self transition ends, so the state goes on from where its copy had played to.
// Taking `lastprogress` too keeps the next exit-time span continuous.
void State::CopyProgress(State const* other) {
  if (other == nullptr || other->type != type) return;
  progress = other->progress;
  lastprogress = other->lastprogress;
  if (progress >= 1.0 && animation && !animation->isLoop) progressend = true;
}

void State::Reset() {
  // Weak references to the copy expire here unless someone else holds it; Transition::Reset puts
  // the real target back.
  fakecopy.reset();
  progress = lastprogress = 0.0;
  progressend = false;
  if (animation) animation->Reset();
}

std::shared_ptr<Transition> State::CheckTransition(int index) {
  if (type == StateType::Exit) return nullptr;
  // Entry takes its transition without testing exit time or conditions, and leaves triggers as
  // they are.
  if (type == StateType::Entry) return transitions.empty() ? nullptr : transitions.front();
  if (layer == nullptr) return nullptr;

  // Any State measures exit times on the layer's current state.
  State const* measured = this;
  if (type == StateType::AnyState) {
    measured = layer->currentState.get();
    if (measured == nullptr) return nullptr;
  }
  double last = measured->lastprogress;
  double now = measured->progress;
  // A looping state that goes from 2.9 to 3.1 gives 0.9999 for both ends, so an exit time of 0.5
  // is not met again. An exit time of 1 or more is not met while the clip loops.
  if (measured->animation && measured->animation->isLoop) {
    last = AtMostLast(last);
    now = AtMostLast(now);
  }

  for (size_t i = 0; i < transitions.size(); ++i) {
    Transition& t = *transitions[i];
    if (index >= 0) {
      const size_t skipped = static_cast<size_t>(index);
      // With index 1 in a list of four, transition 0 is considered, 1 is skipped, and 2 and 3 are
      // passed over when their `orderedInterruption` is set. A negative index skips nothing.
      if (i == skipped || (i > skipped && t.orderedInterruption)) continue;
    }
    if (!t.CheckExitTime(last, now) || !t.CheckCondition()) continue;
    KLOGT(LOG_MODULE_ANIMATION, "CheckTransition PASS!!! transition uid ={}", t.uid);
    // Checked before the triggers are consumed, so a transition whose target is gone does not use
    // one up.
    const auto target = t.targetState.lock();
    if (!target) {
      KLOGT(LOG_MODULE_ANIMATION, "ts->targetState.expired()");
      continue;
    }
    // Only with no transition running is a self transition marked here; the layer then swaps the
    // target for the fake copy. While one is running, the layer detects the case itself by
    // comparing state names.
    if (type == StateType::AnyState && !layer->currentTransition && layer->currentState &&
        target->uid == layer->currentState->uid) {
      if (!t.canTransitionToSelf) {
        KLOGT(LOG_MODULE_ANIMATION, "ts->canTransitionToSelf == false");
        continue;
      }
      t.isTransitionToSelf = true;
      t.UntirggerCondition();
      KLOGT(LOG_MODULE_ANIMATION, "ts->canTransitionToSelf");
      return transitions[i];
    }
    KLOGT(LOG_MODULE_ANIMATION, "ts else");
    t.UntirggerCondition();
    return transitions[i];
  }
  return nullptr;
}

uint32_t State::AddTransition(std::shared_ptr<Transition> transition) {
  const auto source = transition ? transition->sourceState.lock() : nullptr;
  if (!source || source->name != name) {
    KLOGE(LOG_MODULE_ANIMATION, "THIS IS NOT THE TRANSITION's SOURCE STATE!!!");
    return 0;
  }
  if (type == StateType::Entry && !transitions.empty()) {
    KLOGE(LOG_MODULE_ANIMATION, "Entry STATE CAN ONLY HAVE ONE Transition!!!");
    return 0;
  }
  // Read before the move, which leaves the pointer empty.
  const uint32_t uid = transition->uid;
  transitions.push_back(std::move(transition));
  return uid;
}

bool State::RemoveTransition(int index) {
  if (index < 0 || static_cast<size_t>(index) >= transitions.size()) {
    KLOGE(LOG_MODULE_ANIMATION, "transitions at {} do not exist", index);
    return false;
  }
  // Later transitions move up one place, so indexes obtained earlier no longer fit.
  transitions.erase(transitions.begin() + index);
  return true;
}

// Dead entries are dropped whatever the match says, and they are tested first, so the match only
// sees a live target. The locked pointer keeps that target alive during the call.
template <typename Match>
void State::RemoveTransitionsWhere(Match&& match) {
  std::erase_if(transitions, [&](std::shared_ptr<Transition> const& t) {
    if (!t) return true;
    const auto target = t->targetState.lock();
    return t->sourceState.expired() || !target || match(*t, *target);
  });
}

bool State::RemoveTransitionByUID(uint32_t uid) {
  RemoveTransitionsWhere([&](Transition const& t, State const&) { return t.uid == uid; });
  return true;
}

// Compares the present `targetState`, not `targetState_origin`.
bool State::RemoveTransitionByTarget(uint32_t targetUid) {
  RemoveTransitionsWhere([&](Transition const&, State const& target) { return target.uid == targetUid; });
  return true;
}

bool State::RemoveTransitionByTargetName(std::string const& targetName) {
  RemoveTransitionsWhere([&](Transition const&, State const& target) { return target.name == targetName; });
  return true;
}

int State::GetTransitionIndexByUID(uint32_t uid) const {
  for (size_t i = 0; i < transitions.size(); ++i) {
    if (transitions[i] && transitions[i]->uid == uid) return static_cast<int>(i);
  }
  // The layer passes this result on to CheckTransition, where -1 means that nothing is skipped.
  return -1;
}

std::weak_ptr<Transition> State::GetTransition(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= transitions.size()) return {};
  return transitions[static_cast<size_t>(index)];
}

std::weak_ptr<Transition> State::GetTransitionByUID(uint32_t uid) const {
  const int index = GetTransitionIndexByUID(uid);
  return index < 0 ? std::weak_ptr<Transition>() : transitions[static_cast<size_t>(index)];
}

// Several transitions may lead to the same target; the one with the highest priority is returned.
std::weak_ptr<Transition> State::GetTransitionByTarget(uint32_t targetUid) const {
  for (auto const& t : transitions) {
    const auto target = t ? t->targetState.lock() : nullptr;
    if (target && target->uid == targetUid) return t;
  }
  return {};
}

std::weak_ptr<Transition> State::GetTransitionByTargetName(std::string const& targetName) const {
  for (auto const& t : transitions) {
    const auto target = t ? t->targetState.lock() : nullptr;
    if (target && target->name == targetName) return t;
  }
  return {};
}

rapidjson::Value State::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("layer uid", layer ? to_value(layer->uid, document) : empty_value(), allocator);
  out.AddMember("layer name", layer ? to_value(layer->name, document) : empty_value(), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  out.AddMember("speed", to_value(speed, document), allocator);
  out.AddMember("fakecopy uid", fakecopy ? to_value(fakecopy->uid, document) : empty_value(), allocator);
  out.AddMember("isFake", rapidjson::Value(isFake), allocator);
  out.AddMember("progress", rapidjson::Value(progress), allocator);
  out.AddMember("lastprogress", rapidjson::Value(lastprogress), allocator);
  out.AddMember("progressend", rapidjson::Value(progressend), allocator);
  for (size_t i = 0; i < transitions.size(); ++i) {
    // The key is a temporary string, so unlike the literal keys it cannot be added by reference.
    out.AddMember(to_value("transitions[" + std::to_string(i) + "]", document),
                  dump_or_empty(transitions[i].get(), document, level), allocator);
  }
  out.AddMember("animation", dump_or_empty(animation.get(), document, level), allocator);
  return out;
}

// Uses the same keys as the rapidjson dump, with 0 and an empty string where there is no layer or
// fake copy. The list becomes an object because each element is a pair that starts with a string.
nlohmann::json State::PrintSelf(DetailLevel level) {
  nlohmann::json out = {
      {"Base", Base::PrintSelf(level)},
      {"layer uid", layer ? layer->uid : 0u},
      {"layer name", layer ? valid_utf8(layer->name) : std::string()},
      {"name", valid_utf8(name)},
      {"type", to_string(type)},
      {"speed", speed},
      {"fakecopy uid", fakecopy ? fakecopy->uid : 0u},
      {"isFake", isFake},
      {"progress", progress},
      {"lastprogress", lastprogress},
      {"progressend", progressend},
  };
  for (size_t i = 0; i < transitions.size(); ++i) {
    out["transitions[" + std::to_string(i) + "]"] = dump_or_empty(transitions[i].get(), level);
  }
  out["animation"] = dump_or_empty(animation.get(), level);
  return out;
}

}  // namespace animator
