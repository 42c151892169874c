// AI library: version, log level and the stage profilers.
#pragma once

#if defined(__GNUC__)
#define VKAI_API __attribute__((visibility("default")))
#else
#define VKAI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int VKLOGLEVEL;

// Version text, owned by the library and valid for the process.
VKAI_API const char* VKAI_Version(void);
VKAI_API int VKAI_SetLogLevel(VKLOGLEVEL level);

// Named stack timers; every start is paired with a stop of the same name.
VKAI_API void VKAI_StackTimeProfileStart(const char* name);
VKAI_API void VKAI_StackTimeProfileStop(const char* name);

#ifdef __cplusplus
}
#endif
