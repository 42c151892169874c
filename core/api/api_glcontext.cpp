/*
 * Hands the library's inner GL context to the host through g_context. Setup, making current and
 * destruction each pass a HostCallName check first, and a refused call, a false result and a
 * std::exception all come back as the same null or false. The query of the current context skips
 * that check and the try block.
 */
#include <exception>

#include "core/kelo_context.h"
#include "core/api/kelo_glcontext_api.h"
#include "utils/log.h"

void* vkInitGLContext(void* sharedContext) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return nullptr;
  try {
    KLOGD(LOG_MODULE_KELO, "vkInitGLContext(sharedContext:{})", sharedContext);
    // The inner context is fetched only after InitGLContext reports success, so a failed setup
    // gives null.
    return g_context.InitGLContext(sharedContext) ? g_context.getInnerGLContext() : nullptr;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO, "vkInitGLContext exception:{}", e.what());
    return nullptr;
  }
}

bool vkMakeGLContextCurrent(void) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return false;
  try {
    KLOGD(LOG_MODULE_KELO, "vkMakeGLContextCurrent");
    return g_context.makeCurrent();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO, "vkMakeGLContextCurrent exception:{}", e.what());
    return false;
  }
}

void* vkGetCurrentGLContext(void) {
  KLOGD(LOG_MODULE_KELO, "vkGetCurrentGLContext");
  return KeloContext::CurrentGLContext();
}

bool vkDestroyGLContext(void) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return false;
  try {
    KLOGD(LOG_MODULE_KELO, "vkDestroyGLContext");
    return g_context.destroyInnerGLContext();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO, "vkDestroyGLContext exception:{}", e.what());
    return false;
  }
}
