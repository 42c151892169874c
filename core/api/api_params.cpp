// Exported item parameter and item texture functions.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/api/api_guard.h"
#include "core/api/kelo_c_api.h"

using kelo::LockedApiCall;

namespace {

// Copies up to capacity elements and returns the full count; a negative capacity or a null
// buffer only asks for the count.
template <typename T, typename U>
int CopyOut(const std::vector<U>& values, T* buffer, int capacity) {
  if (buffer && capacity > 0) {
    const size_t n = std::min(values.size(), static_cast<size_t>(capacity));
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<T>(values[i]);
  }
  return static_cast<int>(std::min<size_t>(values.size(), INT32_MAX));
}

}  // namespace

extern "C" {

KELO_API double vkItemGetParamd(int item, const char* name) {
  return LockedApiCall("vkItemGetParamd", 0.0, [&] { return g_context.ItemGetParamd(item, name); });
}

KELO_API int vkItemSetParamd(int item, const char* name, double value) {
  return LockedApiCall("vkItemSetParamd", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamd called");
    return g_context.ItemSetParamd(item, name, value);
  });
}

KELO_API int vkItemSetParamu64(int item, const char* name, uint64_t value) {
  return LockedApiCall("vkItemSetParamu64", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamu64 called");
    return g_context.ItemSetParamd(item, name, static_cast<double>(value));
  });
}

KELO_API int vkItemSetParamdv(int item, const char* name, double* values, int count) {
  return LockedApiCall("vkItemSetParamdv", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamdv called");
    return g_context.ItemSetParamdv(item, name, values, count);
  });
}

KELO_API int vkItemGetParamdv(int item, const char* name, double* buffer, int capacity) {
  return LockedApiCall("vkItemGetParamdv", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemGetParamdv called");
    return CopyOut(g_context.ItemGetParamdv(item, name), buffer, capacity);
  });
}

KELO_API int vkItemGetParamfv(int item, const char* name, float* buffer, int capacity) {
  return LockedApiCall("vkItemGetParamfv", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemGetParamfv called");
    return CopyOut(g_context.ItemGetParamfv(item, name), buffer, capacity);
  });
}

KELO_API int vkItemSetParamu8v(int item, const char* name, const unsigned char* values, int count) {
  return LockedApiCall("vkItemSetParamu8v", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamu8v called");
    return g_context.ItemSetParamu8v(item, name, values, count);
  });
}

KELO_API int vkItemGetParamu8v(int item, const char* name, unsigned char* buffer, int capacity) {
  return LockedApiCall("vkItemGetParamu8v", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemGetParamu8v called");
    return CopyOut(g_context.ItemGetParamu8v(item, name), buffer, capacity);
  });
}

KELO_API int vkItemSetParams(int item, const char* name, const char* value) {
  return LockedApiCall("vkItemSetParams", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParams called");
    return g_context.ItemSetParams(item, name, value);
  });
}

// Copies at most capacity bytes and never a terminator; returns the full length, -1 for an empty
// answer. A null buffer or a negative capacity is a length query.
KELO_API int vkItemGetParams(int item, const char* name, char* buffer, int capacity) {
  return LockedApiCall("vkItemGetParams", -1, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemGetParams called");
    const std::string s = g_context.ItemGetParams(item, name);
    if (s.empty()) {
      KLOGD(LOG_MODULE_PIPE, "s size is empty");
      return -1;
    }
    if (buffer && capacity > 0) std::memcpy(buffer, s.data(), std::min(s.size(), static_cast<size_t>(capacity)));
    return static_cast<int>(std::min<size_t>(s.size(), INT32_MAX));
  });
}

KELO_API int vkCreateTexForItem(int item, const char* name, const char* rgba, int width, int height) {
  return LockedApiCall("vkCreateTexForItem", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkCreateTexForItem called");
    return g_context.CreateTexForItem(item, name, rgba, width, height);
  });
}

KELO_API int vkDeleteTexForItem(int item, const char* name) {
  return LockedApiCall("vkDeleteTexForItem", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkDeleteTexForItem called");
    return g_context.DeleteTexForItem(item, name);
  });
}

}  // extern "C"
