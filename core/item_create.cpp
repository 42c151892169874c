#include "core/item_create.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "modules/webgl/made_for_items.h"
#include "utils/log.h"

namespace kelo {

namespace {

// `handle` is set as soon as one is allocated, so the caller can destroy the item when an
// exception leaves.
int CreateUnderLock(std::shared_ptr<CRawItem> item, const ItemIdentity& identity,
                    std::optional<std::string_view> source, int& handle) {
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  // The item's script.js and its scene's scripts run here: the host gets its GL state back.
  const GLHostCallState host_gl(!g_context.m_in_frame);
  StopSaidByCreation(0);
  KLOGD(LOG_MODULE_PIPE, "AllocRawItemHandle");
  handle = g_context.AllocRawItemHandle(item);
  // Creation found they fit.
  for (const auto& [name, texture] : item->m_preload_textures)
    if (texture) kelo::webgl::TextureHeldBy(*texture, item.get(), "vkCreateItemFromPackage");
  StageTimer jsTimer("timer_create_jsobject");
  KLOGD(LOG_MODULE_PIPE, "CreateJSObjectFromRawItem");
  // A refusal is one line: the item's handle and why its script object was not made.
  std::string refusal;
  const int made = source ? g_context.CreateJSObjectFromSource(handle, std::string(*source), &refusal)
                          : g_context.CreateJSObjectFromRawItem(handle, identity.evaluate_script, identity.name,
                                                                &refusal);
  if (made == 0) {
    KLOGE(LOG_MODULE_PIPE, "create js object failed, not create item!!! {}{}{}", handle, refusal.empty() ? "" : ": ",
          refusal);
    if (handle != 0) {
      g_context.DestroyItemByHandle(handle);
      // What the refused script kept is linked to its realm in cycles that only a collection frees.
      g_context.CollectScriptGarbage();
    }
    handle = 0;
    return 0;
  }
  item->m_name = identity.name;
  const std::vector<unsigned char> scene =
      item->m_archive ? item->m_archive->ReadAll("scene.json") : std::vector<unsigned char>();
  if (!scene.empty()) {
    // Why the scene was refused is the one line of the creation's failure.
    std::string refusal;
    if (!g_context.ParseScene(handle, scene, &refusal)) throw std::runtime_error(refusal);
    g_context.ECS_Step_OnAwake(handle);
  }
  jsTimer.Stop();
  // Scripted items have no built-in name: theirs is no empty "item_name = ".
  if (identity.name.empty())
    KLOGI(LOG_MODULE_PIPE, "vkCreateItemFromPackage: handle = {}", handle);
  else
    KLOGI(LOG_MODULE_PIPE, "vkCreateItemFromPackage: handle = {}, item_name = {}", handle, identity.name);
  return handle;
}

}  // namespace

int CreateItemLocked(std::shared_ptr<CRawItem> item, const ItemIdentity& identity,
                     std::optional<std::string_view> source) {
  if (!item) return 0;
  int handle = 0;
  try {
    return CreateUnderLock(std::move(item), identity, source, handle);
  } catch (...) {
    LogItemCreationException();
  }
  if (handle != 0) {
    try {
      std::lock_guard<std::mutex> lock(g_context.GetGMutex());
      g_context.DestroyItemByHandle(handle);
    } catch (const std::exception& e) {
      KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage: item {} not destroyed: {}", handle, e.what());
    } catch (...) {
      KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage: item {} not destroyed", handle);
    }
  }
  return 0;
}

void LogItemCreationException() {
  try {
    throw;
  } catch (const std::overflow_error& e) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage std::overflow_exception:{}", e.what());
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage std::exception:{}", e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateItemFromPackage ... exception");
  }
}

}  // namespace kelo
