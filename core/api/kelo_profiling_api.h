/* Profiling, the build's commit time, and the exports that keep their place for hosts linked
   against them but do nothing on this platform (they read no argument and touch no state). */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resets the AI library's timer pool, then this library's stage timers; returns 1. Waits for a
   running frame, which writes the stage timers. */
KELO_API int vkProfileResetAllTimers(void);
/* Inert profile-timer queries: 0, and an empty text for a name. */
KELO_API int vkProfileGetNumTimers(void);
KELO_API const char* vkProfileGetTimerName(int index);
KELO_API int vkProfileGetTimerAverage(int index);
KELO_API int vkProfileGetTimerCount(int index);
KELO_API int vkProfileGetTimerMin(int index);
KELO_API int vkProfileGetTimerMax(int index);
/* Inert: 0. */
KELO_API int vkRecordMemoryUsage(const char* tag);

/* The build's commit time, ISO 8601 with its time-zone offset; valid until the next call. */
KELO_API const char* vkGetCommitTime(void);

/* Releases the physics world (every joint, both world objects, the set-up flag), so the next
   physics set-up starts from nothing; returns 1, also with no world and when called twice. */
KELO_API int vkClearPhysics(void);

/* The AI library's Hexagon delegate, under the global mutex; a null path is refused. */
KELO_API void vkHexagonInitWithPath(const char* path);
KELO_API void vkHexagonTearDown(void);

/* Inert settings: nothing, and 1 from the two face parameter setters. */
KELO_API void vkSetQualityTradeoff(int quality);
KELO_API int vkSetFaceDetParam(const char* name, float value);
KELO_API int vkSetFaceTrackParam(const char* name, float value);

#ifdef __cplusplus
}
#endif
