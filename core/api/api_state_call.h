// What the state, parameter and transition exports share: the controller look-up, states by name
// with their messages, and numbers made into Int values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "core/api/api_anim_call.h"
#include "utils/saturate.h"

namespace kelo::anim_api {

inline std::string NameText(const char* text) { return text ? std::string(text) : std::string(); }

// The body runs on the controller; a missing handle logs "(<api>) can not find animatorController
// UID=<handle>" and gives the failure value.
template <typename R, typename F>
R OnAnimatorController(const char* api, unsigned int handle, R failure, F&& body) {
  return OnHandle(api, animator::animatorControllers(), handle, animator::kNoController, failure, body);
}

// The state of that name in the layer (Entry, AnyState and Exit included); null after
// "(<api>) can not find <role> name=<name>".
inline std::shared_ptr<animator::State> StateNamed(animator::Layer& layer, const char* api, const char* role,
                                                   const char* name) {
  auto state = layer.GetStateByName(NameText(name)).lock();
  if (!state) KLOGE(LOG_MODULE_ANIMATION, "({}) can not find {} name={}", api, role, NameText(name));
  return state;
}

// Truncation toward zero saturated to 32 bits; NaN gives 0.
inline int32_t ToInt32(float value) { return Saturated<int32_t>(double(value)); }

}  // namespace kelo::anim_api
