// vkCreateLiteItemFromPackage: a signed package unpacked into a lite item under the host's index.
// Takes only the lite-item list mutex, so it may run on any host thread; it makes no GL call.
#include <exception>
#include <memory>
#include <mutex>

#include "common/zip_file.h"
#include "core/item_factory.h"
#include "core/kelo_context.h"
#include "core/api/kelo_settings_api.h"
#include "core/raw_lite_item.h"
#include "utils/log.h"
#include "utils/timer_manager.h"

extern "C" {

KELO_API int vkCreateLiteItemFromPackage(int index, const void* data, int size) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  try {
    KLOGI(LOG_MODULE_PIPE, "vkCreateLiteItemFromPackage: handle = {}", index);
    kelo::StageTimer total("timer_create_item");
    // Lite items come only in envelopes: a plain archive fails to open (-2).
    std::shared_ptr<CVeraRUD::CZipFile> archive = kelo::OpenEnvelope(static_cast<const unsigned char*>(data), size);
    if (!archive) return 0;
    std::shared_ptr<CRawLiteItem> item = CRawLiteItem::FromArchive(archive);
    if (!item) {
      KLOGE(LOG_MODULE_PIPE, "vkCreateLiteItemFromPackage: the blendshape data of item {} does not load", index);
      return 0;
    }
    std::lock_guard<std::mutex> lock(g_context.GetGMutexRawLiteItemsUpdate());
    g_context.AddRawLiteItemToUpdateList(std::move(item), index);
    total.Stop();
    KLOGI(LOG_MODULE_PIPE, "vkCreateLiteItemFromPackage finish.\n");
    kelo::TimerManager::Instance()->ResetAllTimer();
    return 1;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateLiteItemFromPackage std::exception:{}", e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateLiteItemFromPackage exception");
  }
  return 0;
}

}  // extern "C"
