/*
 * Stores one flag in the shared context under the global mutex; a refused host call returns before
 * taking the lock.
 */
#include <mutex>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "utils/log.h"

extern "C" {

KELO_API void vkSetRttCacheState(bool enable) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  KLOGD(LOG_MODULE_PIPE, "vkSetRttCacheState({})", enable);
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  g_context.m_rtt_cache_enabled = enable;
}

}  // extern "C"
