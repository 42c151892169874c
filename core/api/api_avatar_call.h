// The calling pattern every avatar export follows: the global mutex for the whole call, one
// "<export> called" line at debug level, then the body on the controller. An exception leaving
// the body is logged and the export returns its failure value; the mutex is free again either
// way. The keyed exports hand their values to the controller's C-API table under their own name.
#pragma once

#include <mutex>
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

inline int SceneParamCall(const char* api, unsigned int scene, std::vector<float> values) {
  return AvatarCall(api, 0, [&](Controller::ControllerManager& c) { return c.SetSceneParam(scene, api, values); });
}

inline int InstanceParamCall(const char* api, unsigned int instance, std::vector<float> values) {
  return AvatarCall(api, 0,
                    [&](Controller::ControllerManager& c) { return c.SetInstanceParam(instance, api, values); });
}

}  // namespace kelo::avatar_api
