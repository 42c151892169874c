// A scene's trigger store (trigger components by instance and mesh bundle, an enable flag, the
// host callback). Only the global tables are here until the triggers run.
#pragma once

#include <string>
#include <unordered_map>

#include "modules/avt_components/behaviour/trigger_records.h"

namespace Controller {

class TriggerSystem {
 public:
  TriggerSystem() = default;

  // Events and actions every mesh package's trigger file may name without defining. They start
  // empty and nothing fills them yet.
  std::unordered_map<std::string, TriggerEvent> m_global_events;
  std::unordered_map<std::string, TriggerAction> m_global_actions;
};

}  // namespace Controller
