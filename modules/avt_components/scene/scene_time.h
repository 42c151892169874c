// A scene's clock across frames: the frame's time (the steady clock since the scene was made,
// in whole microseconds, unless the host sets it) and the step from the previous frame.
#pragma once

namespace Controller {

class SceneParams;

// At the start of the scene's frame: time_current, and the step, which is never negative. The
// first frame, and the frame after the clock was resynchronised, step 0.
double AdvanceSceneTime(SceneParams& scene);
// After the frame was rendered: time_last takes time_current and the frame counts.
void FinishSceneTime(SceneParams& scene);

}  // namespace Controller
