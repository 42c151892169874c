// The colour rows every controller binds, and the material parameter a JSON key without a row
// reaches. Instance colours and mesh materials are not in this build yet: the handlers check
// their target and report that nothing was applied.
#include "modules/avt_components/controller/controller_manager.h"
#include "utils/log.h"

namespace Controller {
namespace {

bool NotApplied(const char* what, const std::string& key) {
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} are not available in this build", key, what);
  return false;
}

}  // namespace

bool ControllerManager::ParamSetterColor(const std::string& key, std::vector<float>&) {
  if (!TargetInstance(key)) return false;
  return NotApplied("instance colours", key);
}

bool ControllerManager::ParamSetterColorIntensity(const std::string& key, std::vector<float>&) {
  if (!TargetInstance(key)) return false;
  return NotApplied("instance colours", key);
}

bool ControllerManager::ParamSetterOther(const std::string& key, std::vector<float>&) {
  if (!TargetInstance(key)) return false;
  return NotApplied("mesh materials", key);
}

}  // namespace Controller
