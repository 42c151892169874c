/* Exported calls for a GL context owned by the library that shares the host's. */
#pragma once

#include <stdbool.h>

#include "utils/kelo_api.h"

/* Creates the library's context sharing sharedContext (may be null), replacing an earlier one;
   the context current before the call is current again after it. Returns the new context's
   platform handle (an EGLContext here), or null. */
KELO_C_API void* vkInitGLContext(void* sharedContext);
/* Makes the library's context current on the calling thread; false without one. */
KELO_C_API bool vkMakeGLContextCurrent(void);
/* The platform context current on the calling thread, null when none. */
KELO_C_API void* vkGetCurrentGLContext(void);
/* Destroys the library's context; false when there is none. */
KELO_C_API bool vkDestroyGLContext(void);
