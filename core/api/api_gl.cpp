#include <mutex>

#include "core/gl/gl_capabilities.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "utils/log.h"

extern "C" {

KELO_API int vkCheckGLError(void) {
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  return g_context.m_gl_error;
}

KELO_API int vkSetForceUseGL2(int enable) {
  KLOGD(LOG_MODULE_PIPE, "vkSetForceUseGL2: {}", enable);
  if (enable == 0) return 1;
  // The frame reads these flags: change them between frames only.
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  kelo::ForceUseGL2();
  return 1;
}

}  // extern "C"
