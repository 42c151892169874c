/*
 * Logs the request and hands C callers the library's version string.
 */
#include "core/api/kelo_c_api.h"
#include "utils/log.h"
#include "utils/version.h"

extern "C" {

KELO_API const char* vkGetVersion(void) {
  KLOGD(LOG_MODULE_PIPE, "vkGetVersion called\n");
  return kelo::GetVersion();
}

}  // extern "C"
