// vkCreateItemFromPackage: package bytes to a live item. The package is opened, the record
// built and its images decoded without the global mutex; the handle, the script object and the
// scene are made under it.
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/item_factory.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_setup.h"
#include "core/raw_item.h"
#include "utils/log.h"

namespace {

using kelo::StageTimer;

// The locked part; returns the handle or 0. `handle` is set as soon as one is allocated, so the
// caller can destroy the item when an exception leaves.
int CreateUnderLock(std::shared_ptr<CRawItem> item, const kelo::ItemIdentity& identity, int& handle,
                    StageTimer& itemTimer) {
  std::unique_lock<std::mutex> lock(g_context.GetGMutex());
  KLOGD(LOG_MODULE_PIPE, "AllocRawItemHandle");
  handle = g_context.AllocRawItemHandle(item);
  StageTimer jsTimer("timer_create_jsobject");
  KLOGD(LOG_MODULE_PIPE, "CreateJSObjectFromRawItem");
  if (g_context.CreateJSObjectFromRawItem(handle, identity.evaluate_script, identity.name) == 0) {
    KLOGE(LOG_MODULE_PIPE, "create js object failed, not create item!!! {}", handle);
    if (handle != 0) g_context.DestroyItemByHandle(handle);
    handle = 0;
    jsTimer.Stop();
    lock.unlock();
    itemTimer.Stop();
    return 0;
  }
  const std::vector<unsigned char> scene = item->m_archive->ReadAll("scene.json");
  if (!scene.empty()) {
    if (!g_context.ParseScene(handle, scene))
      throw std::runtime_error("scene.json of item " + std::to_string(handle) + " was not built");
    g_context.ECS_Step_OnAwake(handle);
  }
  jsTimer.Stop();
  itemTimer.Stop();
  KLOGI(LOG_MODULE_PIPE, "vkCreateItemFromPackage: handle = {}, item_name = {}", handle, identity.name);
  return handle;
}

}  // namespace

extern "C" KELO_API int vkCreateItemFromPackage(const void* data, int size) {
  KLOGD(LOG_MODULE_PIPE, "enter vkCreateItemFromPackage called");
  if (g_kelo_inited.load() == 0) {
    KLOGE(LOG_MODULE_KELO, "VERARUD is not init yet. Please call vkSetUp first");
    return 0;
  }
  int handle = 0;
  try {
    StageTimer itemTimer("timer_create_item");
    std::shared_ptr<CVeraRUD::CZipFile> archive = kelo::OpenPackage(data, size);
    if (!archive) return 0;
    auto item = std::make_shared<CRawItem>(std::move(archive));
    const kelo::ItemIdentity identity = kelo::ReadBuiltinInfo(*item);
    kelo::PreloadImages(*item, identity.evaluate_script);
    return CreateUnderLock(std::move(item), identity, handle, itemTimer);
  } catch (const std::overflow_error& e) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage std::overflow_exception:{}", e.what());
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage std::exception:{}", e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage ... exception");
  }
  if (handle != 0) {
    try {
      std::lock_guard<std::mutex> lock(g_context.GetGMutex());
      g_context.DestroyItemByHandle(handle);
    } catch (...) {
      KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage: item {} not destroyed", handle);
    }
  }
  return 0;
}
