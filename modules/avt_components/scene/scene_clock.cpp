#include "modules/avt_components/scene/scene_clock.h"

namespace Controller {

kelo::MicrosecondClock& SceneClock() {
  static kelo::MicrosecondClock clock;
  return clock;
}

}  // namespace Controller
