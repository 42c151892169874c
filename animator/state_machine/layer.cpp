/*
 * Runs one layer, which is either a state machine with named states, three built-in states and a
 * transition in progress, or just a clip with its weight and masks. Update feeds a time step to
 * the machine in repeated passes until it is used up, and the controller then mixes the layer's
 * animation. States are owned here and point back to the layer by plain pointer, so removal and
 * the destructor must unregister them. Reset returns the machine to its entry state, and
 * RemoveState relies on it to let go of a state in use. State operations check the layer's type
 * first and return an empty result on other types.
 */
#include "animator/state_machine/layer.h"

#include <algorithm>
#include <cmath>

#include "animator/base/json_value.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "utils/log.h"

namespace animator {
namespace {

// A step is used up when less than this is left.
constexpr float kUsedUpThreshold = 0.0001f;

rapidjson::Value MaskDump(Mask const& mask, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("maskor", rapidjson::Value(mask.maskor), document.GetAllocator());
  out.AddMember("mask", to_value(std::vector<int>(mask.mask.begin(), mask.mask.end()), document), document.GetAllocator());
  return out;
}

// Indexed by StateType value, so the order must match the enum. AddState also refuses these names
// for ordinary states.
constexpr const char* kBuiltInNames[] = {"Entry", "AnyState", "Exit"};

// One number serves as index and as type: the value of StateType::Exit must pick "Exit" here and
// is cast back to that type. Only the three built-in types may be passed, since another value
// would index outside the names.
std::shared_ptr<State> BuiltIn(int which, Layer* layer) {
  auto state = std::make_shared<State>(kBuiltInNames[which], static_cast<StateType>(which), nullptr);
  state->Register(layer);
  return state;
}

}  // namespace

// The clip names read the member name, because layerName has already been moved from. Members are
// initialised in declaration order, so name must stay declared ahead of the clips. A state-machine
// layer called Arms gets the clips layerAnimation_Arms and layerAnimationTmp_Arms. Other types get
// neither the second clip nor any built-in states, so code that serves both must test those
// pointers.
Layer::Layer(std::string layerName, LayerType layerType)
    : name(std::move(layerName)),
      type(layerType),
      animation(std::make_shared<AnimationClip>("layerAnimation_" + name)),
      animation_tmp(layerType == LayerType::StateMachine ? std::make_shared<AnimationClip>("layerAnimationTmp_" + name)
                                                         : nullptr) {
  if (type != LayerType::StateMachine) return;
  entryState = BuiltIn(static_cast<int>(StateType::Entry), this);
  anyState = BuiltIn(static_cast<int>(StateType::AnyState), this);
  exitState = BuiltIn(static_cast<int>(StateType::Exit), this);
  currentState = entryState;
}

// States someone else still holds must not point at a layer that is gone.
Layer::~Layer() {
  for (auto const& [uid, state] : states) {
    if (state) state->UnRegister();
  }
  // The built-in states live outside the map and are null unless the layer is a state machine.
  for (State* state : {entryState.get(), anyState.get(), exitState.get()}) {
    if (state) state->UnRegister();
  }
}

bool Layer::IsStateMachine(const char* operation) const {
  if (type == LayerType::StateMachine) return true;
  KLOGW(LOG_MODULE_ANIMATION, "({}) this Layer type is NOT StateMachine", operation);
  return false;
}

uint32_t Layer::AddState(std::shared_ptr<State> state) {
  if (!IsStateMachine("AddState") || !state) return 0;
  if (state->GetType() != StateType::Normal) {
    KLOGW(LOG_MODULE_ANIMATION, "(AddState) You can only add Normal state");
    return 0;
  }
  // Both tests keep names unique within the layer, which matters because GetStateByName returns
  // the first match and RemoveState recognises a state in use by its name. A state called Exit is
  // refused although the map holds none.
  const bool builtInName = std::find(std::begin(kBuiltInNames), std::end(kBuiltInNames), state->name) != std::end(kBuiltInNames);
  const bool taken = std::any_of(states.begin(), states.end(), [&](auto const& entry) { return entry.second && entry.second->name == state->name; });
  if (builtInName || taken) {
    KLOGW(LOG_MODULE_ANIMATION, "(AddState) DO NOT ADD SAME NAME STATE, NAME = {}", state->name);
    return 0;
  }
  // Registering comes before the insert, so a refused state is never stored. The uid is read
  // before the move empties the pointer.
  if (!state->Register(this)) return 0;
  const uint32_t uid = state->uid;
  states.insert({uid, std::move(state)});
  return uid;
}

std::weak_ptr<State> Layer::GetStateByName(std::string const& stateName) {
  if (!IsStateMachine("GetStateByName")) return {};
  // The loop runs over pointers to the members, so no shared pointer is copied until one matches.
  for (auto const* builtIn : {&entryState, &anyState, &exitState}) {
    if (*builtIn && (*builtIn)->name == stateName) return *builtIn;
  }
  for (auto const& [uid, state] : states) {
    if (state && state->name == stateName) return state;
  }
  return {};
}

std::weak_ptr<State> Layer::GetState(uint32_t uid) {
  if (!IsStateMachine("GetState")) return {};
  for (auto const* builtIn : {&entryState, &anyState, &exitState}) {
    if (*builtIn && (*builtIn)->uid == uid) return *builtIn;
  }
  const auto it = states.find(uid);
  if (it == states.end()) return {};
  return it->second;
}

bool Layer::RemoveState(uint32_t uid) {
  if (!IsStateMachine("RemoveState")) return false;
  // Only the map is searched, so the uid of a built-in state ends in the warning and those states
  // cannot be removed.
  const auto it = states.find(uid);
  if (it == states.end()) {
    KLOGW(LOG_MODULE_ANIMATION, "(RemoveState) CAN NOT FIND STATE UID = {}", uid);
    return false;
  }
  // This copy keeps the state alive through the clean-up and past the erase of its map entry.
  const std::shared_ptr<State> removed = it->second;
  const std::string removedName = removed ? removed->name : std::string();
  // By name, so the state's fake copy counts as the state.
  const auto next = currentTransition ? currentTransition->targetState.lock() : nullptr;
  // If the layer is in this state or on its way to it, the whole layer goes back to Entry before
  // any transition is dropped. During a transition from Walk to Run, removing Run resets the
  // layer, while removing Jump leaves playback as it is.
  if ((currentState && currentState->name == removedName) || (next && next->name == removedName)) Reset();
  for (auto const& [stateUid, state] : states) {
    // The loop also visits the state being removed, and the erase waits until the walk over the
    // map is over.
    if (state) state->RemoveTransitionByTarget(uid);
  }
  for (State* builtIn : {entryState.get(), anyState.get(), exitState.get()}) {
    if (builtIn) builtIn->RemoveTransitionByTarget(uid);
  }
  if (removed) removed->UnRegister();
  states.erase(uid);
  KLOGT(LOG_MODULE_ANIMATION, "delete state at layer:{} statename:{}", name, removedName);
  return true;
}

bool Layer::RemoveStateByName(std::string const& stateName) {
  if (!IsStateMachine("RemoveStateByName")) return false;
  for (auto const& [uid, state] : states) {
    // RemoveState takes the uid by value, and the immediate return matters because its erase
    // invalidates the iteration.
    if (state && state->name == stateName) return RemoveState(uid);
  }
  return false;
}

std::weak_ptr<State> Layer::GetEntryState() {
  if (!IsStateMachine("GetEntryState")) return {};
  return entryState;
}

std::weak_ptr<State> Layer::GetAnyState() {
  if (!IsStateMachine("GetAnyState")) return {};
  return anyState;
}

std::weak_ptr<State> Layer::GetExitState() {
  if (!IsStateMachine("GetExitState")) return {};
  return exitState;
}

bool Layer::Register(AnimatorController* controller) {
  // A null controller is refused and the earlier pointer stays. The layer does not own its
  // controller.
  if (controller == nullptr) return false;
  animatorController = controller;
  return true;
}

// NaN is tested first because clamp would hand it back unchanged. 1.5 is stored as 1 and -0.2 as
// 0.
void Layer::SetWeight(float value) { weight = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// Written so that NaN fails the comparison and is stored as 0, as negative speeds are.
void Layer::SetSpeed(float value) { speed = value > 0.0f ? value : 0.0f; }

void Layer::ResetMask(uint32_t index) {
  const auto it = masks.find(index);
  if (it == masks.end()) return;
  // robin_map gives only const access through the iterator's arrow, so changes go through value().
  // The mask keeps its index and length, and just its contents become 0.
  std::fill(it.value().mask.begin(), it.value().mask.end(), 0);
  it.value().maskor = 0;
}

void Layer::ResetMaskAll() {
  // ResetMask neither inserts nor erases, so the iterator stays valid.
  for (auto it = masks.begin(); it != masks.end(); ++it) ResetMask(it->first);
}

void Layer::Update(double step) {
  if (type != LayerType::StateMachine) {
    KLOGT(LOG_MODULE_ANIMATION, "(Update) this Layer type is NOT StateMachine");
    return;
  }
  deltaAnimTime = step;
  // The result is the time this pass used, which can be less than the step. With a step of 0.1 and
  // a first pass that uses 0.04, the loop passes on the remaining 0.06; if that is used up,
  // elapsed is 0.1 and the loop ends after one repeat.
  double elapsed = UpdateStateMachine(step);
  int count = 0;
  // The threshold stops rounding remainders from causing further passes, and the count ends the
  // loop when passes keep leaving time over, for example by using none. The first pass is not
  // counted.
  while (std::fabs(step - elapsed) > static_cast<double>(kUsedUpThreshold) && count < MAXNUMOFUPDATES) {
    elapsed += UpdateStateMachine(step - elapsed);
    ++count;
    KLOGT(LOG_MODULE_ANIMATION, "Repeat UpdateStateMachine NumberOfUpdates:{}, elapsedTime:{:.4f}, deltaAnimTime:{:.4f}", count,
          elapsed, step);
  }
  if (count >= MAXNUMOFUPDATES) {
    KLOGE(LOG_MODULE_ANIMATION, "deltaAnimTime is too large,Number Of Updates is over {} !!! please RESET this layer name={}",
          MAXNUMOFUPDATES, name);
  }
}

// Brings playback back to its start; weight, speed, blending and masks keep their values. A layer
// of another type only has its clip reset.
void Layer::Reset() {
  if (animation) animation->Reset();
  if (type != LayerType::StateMachine) return;
  if (animation_tmp) animation_tmp->Reset();
  auto resetWithTransitions = [](State* state) {
    if (state == nullptr) return;
    for (auto const& t : state->transitions) {
      if (t) t->Reset();
    }
    state->Reset();
  };
  for (auto const& [uid, state] : states) resetWithTransitions(state.get());
  resetWithTransitions(entryState.get());
  resetWithTransitions(anyState.get());
  // The transitions stored on the exit state are not reset here, unlike those of the other states.
  if (exitState) exitState->Reset();
  // Dropping the transition together with the state change keeps the two consistent: the next
  // Update starts from Entry with nothing in progress.
  currentState = entryState;
  currentTransition.reset();
  deltaAnimTime = 0.0;
}

rapidjson::Value Layer::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  // Only the uid is written, because the controller's dump contains its layers and nesting it here
  // would recurse without end.
  out.AddMember("animatorController uid",
                animatorController ? to_value(animatorController->uid, document) : empty_value(), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  out.AddMember("weight", to_value(weight, document), allocator);
  out.AddMember("speed", to_value(speed, document), allocator);
  out.AddMember("blending", to_value(to_string(blending), document), allocator);
  out.AddMember("deltaAnimTime", rapidjson::Value(deltaAnimTime), allocator);
  out.AddMember("currentState uid", currentState ? to_value(currentState->uid, document) : empty_value(), allocator);
  out.AddMember("currentState name", currentState ? to_value(currentState->name, document) : empty_value(), allocator);
  out.AddMember("currentTransition uid", currentTransition ? to_value(currentTransition->uid, document) : empty_value(),
                allocator);
  if (currentTransition) {
    rapidjson::Value info(rapidjson::kObjectType);
    // The transition refers to its states weakly, so either end may be gone while it is still
    // current; its name is then dumped as an empty value.
    const auto source = currentTransition->sourceState.lock();
    const auto target = currentTransition->targetState.lock();
    info.AddMember("sourceState name", source ? to_value(source->name, document) : empty_value(), allocator);
    info.AddMember("targetState name", target ? to_value(target->name, document) : empty_value(), allocator);
    out.AddMember("currentTransition info", info, allocator);
  } else {
    out.AddMember("currentTransition info", empty_value(), allocator);
  }
  out.AddMember("entryState", dump_or_empty(entryState.get(), document, level), allocator);
  out.AddMember("anyState", dump_or_empty(anyState.get(), document, level), allocator);
  out.AddMember("exitState", dump_or_empty(exitState.get(), document, level), allocator);
  for (auto const& [uid, state] : states) {
    if (!state) continue;
    // Keyed by name, which AddState keeps unique, whereas the controller keys its layers by uid.
    out.AddMember(to_value("states[" + state->name + "]", document), state->PrintSelf(document, level), allocator);
  }
  out.AddMember("animation", dump_or_empty(animation.get(), document, level), allocator);
  out.AddMember("animation_tmp", dump_or_empty(animation_tmp.get(), document, level), allocator);
  for (auto const& [index, mask] : masks) {
    out.AddMember(to_value("masks[" + std::to_string(index) + "]", document), MaskDump(mask, document), allocator);
  }
  return out;
}

nlohmann::json Layer::PrintSelf(DetailLevel level) {
  nlohmann::json out = {
      {"Base", Base::PrintSelf(level)},
      {"animatorController uid", animatorController ? nlohmann::json(animatorController->uid) : nlohmann::json()},
      {"name", valid_utf8(name)},
      {"type", to_string(type)},
      {"weight", weight},
      {"speed", speed},
      {"blending", to_string(blending)},
      {"deltaAnimTime", deltaAnimTime},
      {"currentState uid", currentState ? nlohmann::json(currentState->uid) : nlohmann::json()},
      {"currentState name", currentState ? nlohmann::json(valid_utf8(currentState->name)) : nlohmann::json()},
      {"currentTransition uid", currentTransition ? nlohmann::json(currentTransition->uid) : nlohmann::json()},
      {"entryState", dump_or_empty(entryState.get(), level)},
      {"anyState", dump_or_empty(anyState.get(), level)},
      {"exitState", dump_or_empty(exitState.get(), level)},
      {"animation", dump_or_empty(animation.get(), level)},
      {"animation_tmp", dump_or_empty(animation_tmp.get(), level)},
  };
  // Stays null without a current transition, so the key is in the dump either way.
  nlohmann::json info;
  if (currentTransition) {
    const auto source = currentTransition->sourceState.lock();
    const auto target = currentTransition->targetState.lock();
    info["sourceState name"] = source ? nlohmann::json(valid_utf8(source->name)) : nlohmann::json();
    info["targetState name"] = target ? nlohmann::json(valid_utf8(target->name)) : nlohmann::json();
  }
  out["currentTransition info"] = info;
  for (auto const& [uid, state] : states) {
    if (state) out["states[" + valid_utf8(state->name) + "]"] = state->PrintSelf(level);
  }
  for (auto const& [index, mask] : masks) {
    out["masks[" + std::to_string(index) + "]"] = {{"maskor", mask.maskor}, {"mask", mask.mask}};
  }
  return out;
}

}  // namespace animator
