// Exports of the working size, crop settings and the multisample count. They take the global
// mutex: a frame reads these values throughout.
#include <mutex>

#include "core/api/api_guard.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/frame/output_crop.h"
#include "utils/log.h"

extern "C" {

KELO_API void vkSetOutputResolution(int width, int height) {
  kelo::LockedApiCall("vkSetOutputResolution", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetOutputResolution(w:{},h:{})", width, height);
    // Width and height are stored as given, without a range check. vkGetOutputResolution filters
    // sizes that are not positive when reading.
    g_context.m_output_resolution = {width, height};
  });
}

KELO_API void vkSetOutputImageSize(int width, int height) {
  // The whole UpdateWorkingSize call runs under the lock, so a frame does not see it half done.
  kelo::LockedApiCall("vkSetOutputImageSize", [&] { UpdateWorkingSize(width, height); });
}

KELO_API int vkSetCropState(int state) {
  return kelo::LockedApiCall("vkSetCropState", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetCropState({})", state);
    g_context.m_crop_state = state;
    return 1;
  });
}

KELO_API int vkSetCropFreePixel(int x0, int y0, int x1, int y1) {
  const kelo::HostCallName host_call(__func__);
  // Tested before the mutex is taken, so a refused call returns without waiting for a running
  // frame.
  if (host_call.refused()) return 0;
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  KLOGD(LOG_MODULE_PIPE, "vkSetCropFreePixel({},{},{},{})", x0, y0, x1, y1);
  // An empty rectangle gives no zoom factor; whether it fits the frame is checked per frame.
  if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0 || x1 <= x0 || y1 <= y0) {
    KLOGE(LOG_MODULE_PIPE, "illegal parameter");
    return 0;
  }
  // Stored as left, top, right, bottom corners, not as a position with a size.
  g_context.m_crop_pixels.assign({x0, y0, x1, y1});
  return 1;
}

KELO_API int vkSetMultiSamples(int samples) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  KLOGD(LOG_MODULE_PIPE, "vkSetMultiSamples({})", samples);
  // Negative counts become 0, and the stored number is returned: -4 gives 0, 8 gives 8. A result
  // of 0 can thus also mean a refused call.
  g_context.m_multisamples = samples < 0 ? 0 : samples;
  return g_context.m_multisamples;
}

}  // extern "C"

KELO_API void vkGetOutputResolution(int& width, int& height) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  const std::array<int, 2> size = OutputFrameSize();
  // Both sides must be positive, otherwise neither reference is written. The caller should set its
  // variables beforehand to recognise that case.
  if (size[0] > 0 && size[1] > 0) {
    width = size[0];
    height = size[1];
  }
}

KELO_API int vkGetMultiSamples() {
  // Even this single read takes the mutex, because vkSetMultiSamples may write the value from
  // another thread.
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  return g_context.m_multisamples;
}
