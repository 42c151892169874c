// The controller belongs to the item whose script created it: other items' scripts cannot reach
// it, and the host settings its keys changed do not outlive it or its item.
#include <memory>
#include <string>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "utils/log.h"

namespace Controller {

using kelo::ItemLabel;

bool ControllerManager::CalledByOwner(const char* function) const {
  if (m_controller_handle == 0) return true;
  const CRawItem* caller = g_context.ScriptItem();
  const std::shared_ptr<CRawItem> owner = m_controller_item.lock();
  if (owner && owner.get() == caller) return true;
  KLOGW(LOG_MODULE_AVT, "{}: refused, called from {}; the controller belongs to {}", function, ItemLabel(caller),
        owner ? ItemLabel(owner.get()) : std::string("an item that is gone"));
  return false;
}

bool ControllerManager::MayCreate() const {
  // A controller whose item is gone is there for the next item that creates one.
  if (m_controller_handle == 0 || m_controller_item.expired()) return true;
  return CalledByOwner("ControllerCreate");
}

bool ControllerManager::TakeOver(CRawItem* item) {
  if (!m_controller_item.expired() || !item) return false;
  const std::shared_ptr<CRawItem> live = g_context.ItemAt(item->m_handle);
  if (live.get() != item) return false;
  m_controller_item = live;
  m_controller_handle = static_cast<uint32_t>(item->m_handle);
  KLOGI(LOG_MODULE_AVT, "{}: {} takes over the controller whose item is gone", "Init", ItemLabel(item));
  return true;
}

void ControllerManager::OnItemDestroyed(const CRawItem* item) {
  if (m_controller_handle == 0 || !item || m_controller_item.lock().get() != item) return;
  m_host_settings.Restore("OnItemDestroyed");
  m_controller_item.reset();
  KLOGI(LOG_MODULE_AVT, "{}: the controller's {} is gone; no item owns the controller", "OnItemDestroyed",
        ItemLabel(item));
}

}  // namespace Controller
