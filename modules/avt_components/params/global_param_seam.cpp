// The "global" key's row. Until the background, light and face-detail parameters it addresses
// are reachable through it, the key is taken and changes nothing, as it does for a bundle type
// it does not address.
#include "modules/avt_components/controller/controller_manager.h"

namespace Controller {

bool ControllerManager::ParamSetterGlobal(const std::string&, std::vector<float>&) { return true; }

}  // namespace Controller
