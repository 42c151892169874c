#include "modules/avt_components/behaviour/transition_system.h"

#include "utils/log.h"

namespace Controller {

void TransitionSystem::ResetFaceCaptureData(uint32_t entity) {
  KLOGI(LOG_MODULE_AVT, "{}: reset face capture data, instance {}", "ResetFaceCaptureData", entity);
}

}  // namespace Controller
