// A controller item made the way a host makes it, logging at warn level (no info line is
// formatted), and everything undone afterwards.
#pragma once

#include <cstdint>

#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/item_packages.h"
#include "utils/log.h"

namespace kelo::bench {

// Brings up a controller for the length of a scope. The constructor remembers the log level, sets
// up the library and runs a script that creates the controller; the accessors then read the global
// ControllerManager rather than the session itself. Check ok() first, since scene() and instance()
// dereference the manager's pointers unchecked.
class ControllerSession {
 public:
  ControllerSession() : level_(kelo::Log::Instance()->GetLogLevel()) {
    kelo::Log::Instance()->SetLogLevel(3);
    vkSetup(nullptr, 0, nullptr);
    item_ = kelo::test::CreateItem(
        {{"script.js", "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()"}});
  }
  ~ControllerSession() {
    if (item_ > 0) vkDestroyItem(item_);
    // Pending items are flushed while the manager still exists, and the log level is restored last
    // so that teardown logs at the session's level.
    g_context.DestroyPendingItems();
    Controller::ControllerManager::GetInstance().Destroy();
    kelo::Log::Instance()->SetLogLevel(level_);
  }
  ControllerSession(const ControllerSession&) = delete;
  ControllerSession& operator=(const ControllerSession&) = delete;

  bool ok() const { return Controller::ControllerManager::GetInstance().m_controller_handle != 0; }
  static Controller::SceneParams& scene() { return *Controller::ControllerManager::GetInstance().m_current_scene; }
  uint32_t instance() const { return scene().instance_current->entity.getId(); }

 private:
  int level_;
  int item_ = 0;
};

}  // namespace kelo::bench
