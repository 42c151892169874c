// vkCreateItemFromPackage: package bytes to a live item. The package is opened, the record
// built and its images decoded without the global mutex; the handle, the script object and the
// scene are made under it (item_create.h).
#include <memory>
#include <mutex>
#include <string>

#include "common/zip_file.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_setup.h"
#include "core/item_create.h"
#include "core/item_factory.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/log.h"

namespace {

// An item whose script cannot have a realm in the heap is refused with one line before its images
// are decoded or anything of it runs.
bool ScriptHeapHasRoom() {
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  std::string why;
  if (kelo::RoomForRealm(g_context.m_jscontext.get(), &why)) return true;
  KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage: refused: {}", why);
  return false;
}

}  // namespace

extern "C" KELO_API int vkCreateItemFromPackage(const void* data, int size) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  // One budget for the item's whole creation, whatever runs in it.
  const kelo::ExportBudgetScope budget;
  KLOGD(LOG_MODULE_PIPE, "enter vkCreateItemFromPackage called");
  if (g_kelo_inited.load() == 0) {
    KLOGE(LOG_MODULE_KELO, "VERARUD is not init yet. Please call vkSetUp first");
    return 0;
  }
  try {
    kelo::StageTimer itemTimer("timer_create_item");
    std::shared_ptr<CVeraRUD::CZipFile> archive = kelo::OpenPackage(data, size);
    if (!archive) return 0;
    auto item = std::make_shared<CRawItem>(std::move(archive));
    const kelo::ItemIdentity identity = kelo::ReadBuiltinInfo(*item);
    if (identity.evaluate_script && !ScriptHeapHasRoom()) return 0;
    if (!kelo::PreloadImages(*item, identity.evaluate_script)) return 0;
    return kelo::CreateItemLocked(std::move(item), identity);
  } catch (...) {
    kelo::LogItemCreationException();
  }
  return 0;
}
