// The guarded look-up the target, mixer, pair and external-input exports share: the body runs on
// the registered object; a missing handle logs "(<function>) <missing><handle>" and the export
// returns its failure value, as it does when the body throws.
#pragma once

#include "animator/api/animator_registries.h"
#include "core/api/api_guard.h"

namespace kelo::anim_api {

template <typename T, typename R, typename F>
R OnHandle(const char* api, animator::Registry<T>& registry, unsigned int handle, const char* missing, R failure,
           F&& body) {
  return GuardedApiCall(LOG_MODULE_ANIMATION, api, failure, [&]() -> R {
    T* object = animator::LookUp(registry, handle, api, missing);
    return object ? static_cast<R>(body(*object)) : failure;
  });
}

}  // namespace kelo::anim_api
