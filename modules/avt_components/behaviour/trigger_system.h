// A scene's trigger store (trigger components by instance and mesh bundle, an enable flag, the
// host callback). Empty until the triggers come.
#pragma once

namespace Controller {

class TriggerSystem {
 public:
  TriggerSystem() = default;
};

}  // namespace Controller
