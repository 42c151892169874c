#include <mutex>

#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/api/api_guard.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "utils/log.h"

extern "C" {

KELO_API int vkCheckGLError(void) {
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  return g_context.m_gl_error;
}

// The face-transfer result; read under the global mutex, since a frame may be remaking it.
KELO_API int vkGetFaceTransferTexID(void) {
  return kelo::LockedApiCall("vkGetFaceTransferTexID", 0, [] {
    const std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt("facechange_rtt2");
    return target ? static_cast<int>(target->getTex()) : 0;
  });
}

KELO_API int vkSetForceUseGL2(int enable) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  KLOGD(LOG_MODULE_PIPE, "vkSetForceUseGL2: {}", enable);
  if (enable == 0) return 1;
  // The frame reads these flags: change them between frames only.
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  kelo::ForceUseGL2();
  return 1;
}

}  // extern "C"
