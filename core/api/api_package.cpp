#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "common/package_format.h"
#include "common/package_keys.h"
#include "common/zip_cache.h"
#include "common/zip_file.h"
#include "core/frame/ai_library_calls.h"
#include "core/kelo_context.h"
#include "core/api/kelo_package_api.h"
#include "utils/log.h"

namespace {

bool KeySizeOk(const char* what, const unsigned char* key, int size) {
  if (key ? size == int(CVeraRUD::package::kKeySize) : size == 0) return true;
  KLOGE(LOG_MODULE_PIPE, "vkSetPackageKeys: {} must be {} bytes or null, got {}", what, CVeraRUD::package::kKeySize,
        size);
  return false;
}

}  // namespace

int vkSetPackageKeys(const unsigned char* box_key, int box_key_size, const unsigned char* root_public_key,
                     int root_public_key_size, const unsigned char* model_key, int model_key_size) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  try {
    if (!KeySizeOk("secret-box key", box_key, box_key_size) ||
        !KeySizeOk("root public key", root_public_key, root_public_key_size) ||
        !KeySizeOk("model key", model_key, model_key_size))
      return 0;
    CVeraRUD::PackageKeys::Instance().Set(box_key, root_public_key, model_key);
    KLOGI(LOG_MODULE_PIPE, "vkSetPackageKeys: box {}, root {}, model {}", box_key ? "set" : "cleared",
          root_public_key ? "set" : "cleared", model_key ? "set" : "cleared");
    return 1;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkSetPackageKeys exception:{}", e.what());
    return 0;
  }
}

void vkSetCacheDirectory(const char* dir) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  try {
    KLOG_UNGATED(2, "{}: dir {}", "vkSetCacheDirectory", dir ? dir : "(null)");
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    // A refused path reaches neither the cache nor the AI library.
    if (CVeraRUD::ZipCache::Instance().SetDirectory(dir)) kelo::AISetSerializePath(dir);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkSetCacheDirectory exception:{}", e.what());
  }
}

void vkRunCache(void) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  try {
    KLOG_UNGATED(2, "{}", "vkRunCache");
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    g_context.CacheAllItemZip();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkRunCache exception:{}", e.what());
  }
}
