// Exported item parameter and item texture functions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/api/api_guard.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "utils/log.h"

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

// The library's own refusals of a setter, before any item is asked: one line that names the call
// and the cause. What the item answers is its own.
bool Refused(const char* api, int item, const char* name) {
  if (!name) {
    KLOGE(LOG_MODULE_PIPE, "{}: no parameter name (null)", api);
    return true;
  }
  if (!g_context.ItemAt(item)) {
    KLOGE(LOG_MODULE_PIPE, "{}: {} names no item (none made, or destroyed)", api, item);
    return true;
  }
  return false;
}

// A number no item can take: NaN, or an infinity.
bool RefusedValue(const char* api, const char* name, const double* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::isfinite(values[i])) continue;
    if (count == 1)
      KLOGE(LOG_MODULE_PIPE, "{}: {} is no value for \"{}\"", api, values[i], name);
    else
      KLOGE(LOG_MODULE_PIPE, "{}: element {} ({}) is no value for \"{}\"", api, i, values[i], name);
    return true;
  }
  return false;
}

bool RefusedArray(const char* api, const void* values, int count) {
  if (count < 0)
    KLOGE(LOG_MODULE_PIPE, "{}: a count of {}", api, count);
  else if (count > 0 && !values)
    KLOGE(LOG_MODULE_PIPE, "{}: {} values at null", api, count);
  else
    return false;
  return true;
}

}  // namespace

extern "C" {

KELO_API double vkItemGetParamd(int item, const char* name) {
  return LockedApiCall("vkItemGetParamd", 0.0, [&] { return g_context.ItemGetParamd(item, name); });
}

KELO_API int vkItemSetParamd(int item, const char* name, double value) {
  return LockedApiCall("vkItemSetParamd", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamd called");
    if (Refused("vkItemSetParamd", item, name) || RefusedValue("vkItemSetParamd", name, &value, 1)) return 0;
    return g_context.ItemSetParamd(item, name, value);
  });
}

KELO_API int vkItemSetParamu64(int item, const char* name, uint64_t value) {
  return LockedApiCall("vkItemSetParamu64", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamu64 called");
    if (Refused("vkItemSetParamu64", item, name)) return 0;
    return g_context.ItemSetParamd(item, name, static_cast<double>(value));
  });
}

KELO_API int vkItemSetParamdv(int item, const char* name, double* values, int count) {
  return LockedApiCall("vkItemSetParamdv", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkItemSetParamdv called");
    if (Refused("vkItemSetParamdv", item, name) || RefusedArray("vkItemSetParamdv", values, count) ||
        RefusedValue("vkItemSetParamdv", name, values, count))
      return 0;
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
    if (Refused("vkItemSetParamu8v", item, name) || RefusedArray("vkItemSetParamu8v", values, count)) return 0;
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
    if (Refused("vkItemSetParams", item, name)) return 0;
    if (!value) {
      KLOGE(LOG_MODULE_PIPE, "vkItemSetParams: no value (null) for \"{}\"", name);
      return 0;
    }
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
    if (Refused("vkCreateTexForItem", item, name)) return 0;
    return g_context.CreateTexForItem(item, name, rgba, width, height);
  });
}

KELO_API int vkDeleteTexForItem(int item, const char* name) {
  return LockedApiCall("vkDeleteTexForItem", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkDeleteTexForItem called");
    if (Refused("vkDeleteTexForItem", item, name)) return 0;
    return g_context.DeleteTexForItem(item, name);
  });
}

}  // extern "C"
