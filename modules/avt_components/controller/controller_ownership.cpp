// The controller belongs to the item whose script created it: other items' scripts cannot reach
// it, and it goes with its item, the host settings its keys changed put back.
#include <memory>
#include <string>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/color_manager.h"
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
  if (m_controller_handle == 0) return true;
  return CalledByOwner("ControllerCreate");
}

void ControllerManager::OnItemDestroyed(const CRawItem* item) {
  ColorManager::Inst().ForgetRecordsOf(item);
  if (m_controller_handle == 0 || !item || m_controller_item.lock().get() != item) return;
  m_host_settings.Restore("OnItemDestroyed");
  // All of it came from the item's package and its calls: nothing of it is left for another item.
  KLOGI(LOG_MODULE_AVT, "{}: the controller goes with {}", "OnItemDestroyed", ItemLabel(item));
  Destroy();
}

}  // namespace Controller
