// The state and parameter functions of the animation C API: states of a controller's layers and
// the controller's parameters, by name.
#include <memory>
#include <string>

#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/param.h"
#include "animator/state_machine/state.h"
#include "core/api/api_state_call.h"
#include "core/api/api_track_clip.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::AnimatorController;
using animator::Param;
using animator::ParamType;
using kelo::anim_api::LayerNamed;
using kelo::anim_api::NameText;
using kelo::anim_api::OnAnimatorController;
using kelo::anim_api::StateNamed;
using kelo::anim_api::ToInt32;

// The first state the layer's table yields, or null.
std::shared_ptr<animator::State> FirstTableState(animator::Layer const& layer) {
  // Follows the table's own order, which need not be the order in which states were created. Empty
  // entries are skipped.
  for (auto const& [uid, state] : layer.states) {
    if (state) return state;
  }
  return nullptr;
}

// A parameter of the type with the initial value in the type's own kind; null for another type.
std::shared_ptr<Param> NewParam(int type, std::string name, float value) {
  // The type is a plain number from the host, so a value matching no case falls out of the switch
  // to the null below. An initial value of 2.9 becomes 2.9, 2, true or true for the four kinds,
  // and 0 becomes false for the last two.
  switch (static_cast<ParamType>(type)) {
    case ParamType::Float: return std::make_shared<animator::ParamFloat>(std::move(name), value);
    case ParamType::Int: return std::make_shared<animator::ParamInt>(std::move(name), ToInt32(value));
    case ParamType::Bool: return std::make_shared<animator::ParamBool>(std::move(name), value != 0.0f);
    case ParamType::Trigger: return std::make_shared<animator::ParamTrigger>(std::move(name), value != 0.0f);
  }
  return nullptr;
}

// Sets the value in the parameter's kind; the name of its class for the trace line, or null.
const char* SetValue(Param& param, float value) {
  // The casts rely on the type tag agreeing with the object's real class, so a new kind of
  // parameter needs a case both here and in NewParam. Conversions match NewParam's: -1.7 becomes
  // -1 for Int and true for Bool or Trigger.
  switch (param.type) {
    case ParamType::Float: static_cast<animator::ParamFloat&>(param).value = value; return "ParamFloat";
    case ParamType::Int: static_cast<animator::ParamInt&>(param).value = ToInt32(value); return "ParamInt";
    case ParamType::Bool: static_cast<animator::ParamBool&>(param).value = value != 0.0f; return "ParamBool";
    case ParamType::Trigger: static_cast<animator::ParamTrigger&>(param).value = value != 0.0f; return "ParamTrigger";
  }
  return nullptr;
}

}  // namespace

extern "C" {

// The state goes first and the Entry state is looked after second; otherwise the state being
// deleted could be picked as the new target. On a state machine layer the result is 1 whether or
// not the name was found.
KELO_API int DeleteState(unsigned int animatorControllerUID, const char* layerName, const char* stateName) {
  return OnAnimatorController(__func__, animatorControllerUID, 0, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "DeleteState", layerName);
    if (!layer) return 0;
    layer->RemoveStateByName(NameText(stateName));
    // An External layer has logged that it holds no states.
    if (layer->GetType() != animator::LayerType::StateMachine) return 0;
    // Changes something only if Entry has no transition left and the layer still holds a state;
    // otherwise it returns without effect.
    kelo::anim_api::GiveEntryTransition(*layer, FirstTableState(*layer), "(DeleteState) ");
    return 1;
  });
}

// A result of 0 can mean a state at its start as well as a missing controller, layer or state; the
// missing ones are logged.
KELO_API float GetStateProgress(unsigned int animatorControllerUID, const char* layerName, const char* stateName) {
  return OnAnimatorController(__func__, animatorControllerUID, 0.0f, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "GetStateProgress", layerName);
    if (!layer) return 0.0f;
    auto state = StateNamed(*layer, "GetStateProgress", "state", stateName);
    return state ? static_cast<float>(state->progress) : 0.0f;
  });
}

KELO_API int SetStateLoop(unsigned int animatorControllerUID, const char* layerName, const char* stateName, int loop) {
  return OnAnimatorController(__func__, animatorControllerUID, 0, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "SetStateLoop", layerName);
    if (!layer) return 0;
    auto state = StateNamed(*layer, "SetStateLoop", "state", stateName);
    if (!state) return 0;
    // A state may exist without a clip, and the loop flag belongs to the clip, so there would be
    // nothing to write to.
    if (!state->animation) {
      KLOGE(LOG_MODULE_ANIMATION, "(SetStateLoop) state name={} has no clip", state->name);
      return 0;
    }
    // Changing the clip affects whatever else shares it. Any non-zero number means looping.
    state->animation->isLoop = loop != 0;
    return 1;
  });
}

// The parameter is complete before the controller sees it, and an unknown type gives 0 with
// nothing added.
KELO_API unsigned int CreateParam(unsigned int animatorControllerUID, int type, const char* paramName, float value) {
  return OnAnimatorController(__func__, animatorControllerUID, 0u, [&](AnimatorController& c) -> unsigned int {
    auto param = NewParam(type, NameText(paramName), value);
    return param ? c.AddParam(param) : 0u;
  });
}

// The result reports only that the controller was found, not that a parameter of that name
// existed.
KELO_API int DeleteParam(unsigned int animatorControllerUID, const char* paramName) {
  return OnAnimatorController(__func__, animatorControllerUID, 0, [&](AnimatorController& c) {
    c.RemoveParamByName(NameText(paramName));
    return 1;
  });
}

KELO_API int SetParamValue(unsigned int animatorControllerUID, const char* paramName, float value) {
  return OnAnimatorController(__func__, animatorControllerUID, 0, [&](AnimatorController& c) {
    // Locking the weak pointer keeps the parameter alive while its value is written.
    auto param = c.GetParamByName(NameText(paramName)).lock();
    if (!param) {
      KLOGE(LOG_MODULE_ANIMATION, "(SetParamValue) can not find param name={}", NameText(paramName));
      return 0;
    }
    const char* kind = SetValue(*param, value);
    // Reached with null only if the type tag matches no known kind; the value is then untouched.
    if (!kind) return 0;
    KLOGT(LOG_MODULE_ANIMATION, "(SetParamValue) set {} name={},value={}", kind, NameText(paramName), value);
    return 1;
  });
}

}  // extern "C"
