/* Exported C interface of the library. */
#pragma once

#include "core/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version text "major.minor.fix_ALL_<build>_<AI library version>"; valid until the next call. */
KELO_API const char* vkGetVersion(void);

/* First GL error recorded since the last render call, 0 for none. */
KELO_API int vkCheckGLError(void);
/* A non-zero argument forces the GL 2 code paths for the rest of the process; returns 1. */
KELO_API int vkSetForceUseGL2(int enable);

/* true: render targets keep every configuration they built; false (the default): only the last. */
KELO_API void vkSetRttCacheState(bool enable);

/* Logging: 1 opened; -1 invalid arguments; -2 the file logger could not be made; -3 none resulted. */
KELO_API int vkOpenFileLog(const char* path, int max_file_size, int max_files);
/* Levels 0 trace .. 6 off, for this library and the AI library; returns 1. */
KELO_API int vkSetLogLevel(int level);
KELO_API int vkGetLogLevel(void);
KELO_API void vkSetLogPrefix(const char* prefix);

#ifdef __cplusplus
}
#endif
