// Profiling, the commit time, the physics release, the Hexagon delegate, and the exports that
// return a constant on this platform.
#include "core/api/api_guard.h"
#include "core/api/kelo_cxx_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_profiling_api.h"
#include "core/frame/ai_library_calls.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"
#include "utils/timer_manager.h"
#include "utils/version.h"

extern "C" {

KELO_API int vkProfileResetAllTimers(void) {
  // The stage timers are written by frames, so the reset waits for a running one.
  kelo::LockedApiCall(__func__, [] {
    VkAIWrapper::Instance().VKAITimerPoolResetAllTimers();
    kelo::TimerManager::Instance()->ResetAllTimer();
  });
  return 1;
}

KELO_API int vkProfileGetNumTimers(void) { return 0; }
KELO_API const char* vkProfileGetTimerName(int) { return ""; }
KELO_API int vkProfileGetTimerAverage(int) { return 0; }
KELO_API int vkProfileGetTimerCount(int) { return 0; }
KELO_API int vkProfileGetTimerMin(int) { return 0; }
KELO_API int vkProfileGetTimerMax(int) { return 0; }
KELO_API int vkRecordMemoryUsage(const char*) { return 0; }

KELO_API const char* vkGetCommitTime(void) {
  KLOGD(LOG_MODULE_PIPE, "vkGetCommitTime called\n");
  return kelo::GetCommitTime();
}

KELO_API int vkClearPhysics(void) {
  KLOGD(LOG_MODULE_PIPE, "vkClearPhysics call");
  // Frames step the same world through their scripts.
  kelo::LockedApiCall(__func__, [] { physicsRelease(); });
  return 1;
}

KELO_API void vkHexagonInitWithPath(const char* path) {
  kelo::LockedApiCall(__func__, [&] { kelo::AIHexagonInitWithPath(path); });
}

KELO_API void vkHexagonTearDown(void) {
  kelo::LockedApiCall(__func__, [] { kelo::AIHexagonTearDown(); });
}

KELO_API void vkSetQualityTradeoff(int) {}
KELO_API int vkSetFaceDetParam(const char*, float) { return 1; }
KELO_API int vkSetFaceTrackParam(const char*, float) { return 1; }

}  // extern "C"

KELO_API void vkLoadAnimModelSrc(void*, int) {}
KELO_API int vkLoadAnimModel(void*, int) { return 1; }
