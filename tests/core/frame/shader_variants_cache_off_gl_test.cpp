// The shader trial's draw states with the driver's shader cache off, for the host and the trial
// alike: the host's driver builds everything the trial built again.
#include <cstdlib>

namespace {
// Before any context of the process is made.
[[maybe_unused]] const int kCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}  // namespace

#include "tests/core/frame/shader_variants.h"
