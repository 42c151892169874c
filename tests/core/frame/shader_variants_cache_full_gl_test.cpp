// The shader trial's draw states with the driver's shader cache full: a cache of its own so small
// that each build the trial puts there pushes out the one before.
#include <stdlib.h>

#include <string>

namespace {
// Before any context of the process is made.
[[maybe_unused]] const bool kCacheFull = [] {
  static std::string dir = "/tmp/kelo_full_cache_XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return false;
  setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
  setenv("MESA_SHADER_CACHE_MAX_SIZE", "1K", 1);
  return true;
}();
}  // namespace

#include "tests/core/frame/shader_variants.h"
