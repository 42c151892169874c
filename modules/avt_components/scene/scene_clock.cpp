#include "modules/avt_components/scene/scene_clock.h"

#include "core/frame/frame_clock.h"

namespace Controller {

// The host's frame clock unless a test sets a source: the scenes step with the frames the host
// times, as the full path's entities do.
kelo::MicrosecondClock& SceneClock() {
  static kelo::MicrosecondClock clock(&kelo::FrameClockNowMicroseconds);
  return clock;
}

}  // namespace Controller
