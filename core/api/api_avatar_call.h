// The calling pattern every avatar export follows: the global mutex for the whole call, one
// "<export> called" line at debug level, then the body on the controller. An exception leaving
// the body is logged and the export returns its failure value; the mutex is free again either
// way. The keyed exports hand their values to the controller's C-API table under their own name,
// through storage kept from call to call, so a call allocates nothing once warm.
#pragma once

#include <initializer_list>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/api_guard.h"
#include "modules/avt_components/controller/controller_manager.h"

namespace kelo::avatar_api {

enum class Trace { kCalledLine, kSilent };

// Handles cross the C API as int and are unsigned inside.
inline unsigned int Handle(int handle) { return static_cast<unsigned int>(handle); }

template <typename R, typename F>
R AvatarCall(const char* api, R failure, F&& body, Trace trace = Trace::kCalledLine) {
  return GuardedApiCall(LOG_MODULE_AVT, api, failure, [&]() -> R {
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    if (trace == Trace::kCalledLine) KLOGD(LOG_MODULE_AVT, "{} called", api);
    return static_cast<R>(body(Controller::ControllerManager::GetInstance()));
  });
}

// The values of the keyed export being called; only touched under the global mutex.
inline std::vector<float>& KeyedValues() {
  static auto& values = *new std::vector<float>();
  return values;
}

using KeyedSetter = bool (Controller::ControllerManager::*)(unsigned int, std::string_view, std::vector<float>&);

// The values (numbers of any kind, as floats) handed to the row of the export's name, on the
// scene or instance of the handle.
template <typename T>
int KeyedCall(const char* api, KeyedSetter set, unsigned int handle, std::span<const T> values) {
  return AvatarCall(api, 0, [&](Controller::ControllerManager& c) {
    std::vector<float>& held = KeyedValues();
    held.assign(values.begin(), values.end());
    return (c.*set)(handle, api, held);
  });
}

template <typename T>
int SceneParamCall(const char* api, unsigned int scene, std::span<const T> values) {
  return KeyedCall(api, &Controller::ControllerManager::SetSceneParam, scene, values);
}
inline int SceneParamCall(const char* api, unsigned int scene, std::initializer_list<float> values) {
  return SceneParamCall(api, scene, std::span<const float>(values.begin(), values.size()));
}

template <typename T>
int InstanceParamCall(const char* api, unsigned int instance, std::span<const T> values) {
  return KeyedCall(api, &Controller::ControllerManager::SetInstanceParam, instance, values);
}
inline int InstanceParamCall(const char* api, unsigned int instance, std::initializer_list<float> values) {
  return InstanceParamCall(api, instance, std::span<const float>(values.begin(), values.size()));
}

}  // namespace kelo::avatar_api
