// Runs the body of an exported function under the global mutex; no exception leaves it.
#pragma once

#include <exception>
#include <mutex>

#include "core/kelo_context.h"
#include "utils/log.h"

namespace kelo {

template <typename R, typename F>
R LockedApiCall(const char* api, R failure, F&& body) {
  try {
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    return body();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "{}: {}", api, e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_PIPE, "{}: unknown exception", api);
  }
  return failure;
}

template <typename F>
void LockedApiCall(const char* api, F&& body) {
  LockedApiCall(api, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace kelo
