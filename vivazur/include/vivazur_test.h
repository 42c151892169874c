// Test-only interface of the stand-in AI library: results, the call trace and delays.
// kelo never includes this header.
#pragma once

#include <stdint.h>

#include "vivazur.h"

#ifdef __cplusplus
extern "C" {
#endif

// Call trace. While recording is on, every VKAI_ call is recorded with its name, its arguments as
// text (handles as "h<id>", null as "0", numbers in decimal) and the calling thread; the trace
// keeps the latest VKAITEST_TraceCapacity() calls, older ones are dropped.
VKAI_API void VKAITEST_ClearTrace(void);
// Recording is off until a test turns it on.
VKAI_API void VKAITEST_SetTraceEnabled(int on);
VKAI_API int VKAITEST_TraceCapacity(void);
VKAI_API int VKAITEST_TraceCount(void);
// Copies entry i; the texts are cut to their capacity and always terminated. 0 when out of range.
VKAI_API int VKAITEST_TraceGet(int index, char* name, int name_capacity, char* args, int args_capacity,
                               uint64_t* thread);
VKAI_API uint64_t VKAITEST_CurrentThread(void);
// Id of a live handle as the trace prints it; 0 for null or unknown handles.
VKAI_API int VKAITEST_HandleId(const void* handle);
VKAI_API int VKAITEST_IsLive(const void* handle);
VKAI_API int VKAITEST_LiveHandleCount(void);

// Processing calls write a result's tag, sleep this long, then write the rest.
VKAI_API void VKAITEST_SetProcessDelayUs(int microseconds);
// Two processing calls on one processor at the same time (the library is not reentrant).
VKAI_API int VKAITEST_OverlapCount(void);

// Replaces the scenario of a processor or segmenter (same JSON as a bundle). 0 when refused.
VKAI_API int VKAITEST_SetScenario(void* handle, const char* json);
// The frame tag read from the image by the last processing call into the result; -1 when none.
VKAI_API int64_t VKAITEST_FaceResultTag(const VKAI_FaceProcessorResult* result);
VKAI_API int64_t VKAITEST_HandResultTag(const VKAI_HandProcessorResult* result);
VKAI_API int64_t VKAITEST_HumanResultTag(const VKAI_HumanProcessorResult* result);
// Input tensor the last run received, as floats.
VKAI_API const float* VKAITEST_TfliteInput(VKAI_TfliteModel* model, int index, int* count);
// While set, runs of the model return 0 and leave no output tensors. 0 for an unknown model.
VKAI_API int VKAITEST_SetTfliteRunFails(VKAI_TfliteModel* model, int fails);
// The configuration text a segmenter was created with.
VKAI_API const char* VKAITEST_SegmenterConfig(VKAI_BackgroundSegmenter* segmenter);

#ifdef __cplusplus
}
#endif
