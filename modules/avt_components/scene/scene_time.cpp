/*
 * Advancing measures the step against the time_last that the previous finish stored, so a frame
 * advances first and finishes once after it was rendered.
 */
#include "modules/avt_components/scene/scene_time.h"

#include "modules/avt_components/scene/scene_clock.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

double AdvanceSceneTime(SceneParams& scene) {
  if (!scene.enable_set_time) {
    const uint64_t now = SceneClock().Now();
    // The comparison keeps the unsigned subtraction from wrapping when now is not past start_time;
    // 2500000 microseconds give 2.5.
    scene.time_current = now > scene.start_time ? static_cast<double>(now - scene.start_time) * 1e-6 : 0.0;
  }
  if (scene.frame_counter == 0 || scene.time_resync) {
    scene.time_last = scene.time_current;
    scene.time_resync = false;
  }
  const double step = scene.time_current - scene.time_last;
  return step > 0.0 ? step : 0.0;
}

void FinishSceneTime(SceneParams& scene) {
  scene.time_last = scene.time_current;
  ++scene.frame_counter;
}

}  // namespace Controller
