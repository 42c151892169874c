// How many of the largest mip levels of a KTX or DDS texture are left out when loading. The two
// exports at the end are C, for C and Objective-C hosts too.
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
#include <cstdint>

namespace imgTool {

enum LoadQuality : int32_t {
  LOAD_QUALITY_FULL = 0,
  LOAD_QUALITY_HALF = 1,
  LOAD_QUALITY_QUARTER = 2,
};

// The library-wide quality, read without the API mutex (the host may set it from any thread).
LoadQuality CurrentLoadQuality();

}  // namespace imgTool
#endif

// Library-wide load quality that item creation passes to its texture loads; 0 at load time.
#ifdef __cplusplus
extern "C" KELO_API int Load_Quality;
#else
extern KELO_API int Load_Quality;
#endif

// 1 when quality is 0, 1 or 2 and was stored; 0 (nothing changed) otherwise.
KELO_C_API int vkSetLoadQuality(int quality);
