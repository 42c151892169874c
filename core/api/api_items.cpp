// Exported item lifecycle, device loss and binding functions.
#include "core/api/api_guard.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

using kelo::LockedApiCall;

extern "C" {

// Passes item lifecycle, device loss and binding calls on to the shared context, one at a time.
// Except for the empty vkLoadExtendedARData, each body runs in LockedApiCall, which holds the
// global mutex until the body ends and logs an exception instead of letting it out. That mutex is
// not recursive, so a body must not call another locked export.
KELO_API void vkDestroyItem(int item) {
  LockedApiCall("vkDestroyItem", [&] {
    // The lookup and the queueing share one lock, so the handle cannot change its meaning between
    // them.
    if (!g_context.ItemAt(item)) {
      KLOGE(LOG_MODULE_PIPE, "vkDestroyItem: {} names no item (none made, or destroyed)", item);
      return;
    }
    g_context.QueueDestroyItem(item);
    KLOGI(LOG_MODULE_PIPE, "vkDestroyItem: handle = {}", item);
  });
}

KELO_API void vkDestroyAllItems(void) {
  LockedApiCall("vkDestroyAllItems", [] {
    g_context.DestroyAllItems();
    KLOGI(LOG_MODULE_PIPE, "vkDestroyAllItems called");
  });
}

KELO_API void vkOnDeviceLost(void) {
  LockedApiCall("vkOnDeviceLost", [] {
    // The work comes before the log line, so a call that throws leaves the error line and not this
    // one.
    g_context.OnDeviceLost();
    KLOGI(LOG_MODULE_PIPE, "vkOnDeviceLost called");
  });
}

KELO_API void vkOnDeviceLostSafe(void) {
  LockedApiCall("vkOnDeviceLostSafe", [] {
    g_context.OnDeviceLostSafe();
    KLOGI(LOG_MODULE_PIPE, "vkOnDeviceLostSafe called");
  });
}

KELO_API void vkReleaseGLResources(void) {
  LockedApiCall("vkReleaseGLResources", [] {
    g_context.ReleaseGLResources();
    KLOGI(LOG_MODULE_PIPE, "vkReleaseGLResources called");
  });
}

KELO_API void vkReleaseGLResourcesSafe(void) {
  LockedApiCall("vkReleaseGLResourcesSafe", [] {
    g_context.ReleaseGLResourcesSafe();
    KLOGI(LOG_MODULE_PIPE, "vkReleaseGLResourcesSafe called");
  });
}

KELO_API void vkOnCameraChange(void) {
  LockedApiCall("vkOnCameraChange", [] {
    // Goes to the VkAIWrapper singleton and not to the context, yet still under the global mutex.
    VkAIWrapper::Instance().OnCameraChange();
    KLOGD(LOG_MODULE_PIPE, "vkOnCameraChange called");
  });
}

KELO_API int vkBindItems(int target, int* items, int count) {
  // The 0 is what the host gets when the call is refused or throws; otherwise it gets the
  // context's own result.
  return LockedApiCall("vkBindItems", 0, [&] {
    // Logged before the work, unlike in the calls above, so the line comes even if binding throws.
    KLOGD(LOG_MODULE_PIPE, "vkBindItems called");
    return g_context.BindItems(target, items, count);
  });
}

KELO_API int vkUnbindItems(int target, int* items, int count) {
  return LockedApiCall("vkUnbindItems", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkUnbindItems called");
    return g_context.UnbindItems(target, items, count);
  });
}

KELO_API int vkUnbindAllItems(int target) {
  return LockedApiCall("vkUnbindAllItems", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkUnbindAllItems called");
    return g_context.UnbindAllItems(target);
  });
}

// The contract handles are not read: the context binds the accepted items alone.
KELO_API int vkAvatarBindItems(int avatar, int* items, int count, int* /*contracts*/, int /*contract_count*/) {
  // The contract arguments may be null or hold any count without changing the result.
  return LockedApiCall("vkAvatarBindItems", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkAvatarBindItems called");
    return g_context.AvatarBindItems(avatar, items, count);
  });
}

KELO_API int vkAvatarUnbindItems(int avatar, int* items, int count) {
  return LockedApiCall("vkAvatarUnbindItems", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkAvatarUnbindItems called");
    return g_context.AvatarUnbindItems(avatar, items, count);
  });
}

}  // extern "C"

// Accepted for compatibility; the data is not read.
KELO_API void vkLoadExtendedARData(char* /*data*/, int /*size*/) {}
