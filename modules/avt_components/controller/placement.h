// Steps of instance placement that the controller's operations and its placement parameters
// share. A move writes targets and per-frame steps into the instance's placement record; the
// instance's matrix update walks the current values toward the targets.
#pragma once

#include <memory>

namespace Controller {

class Instance;
class SceneParams;

// The target rotation about y; false without an instance.
bool SetInstanceTargetAngle_Impl(std::shared_ptr<Instance> instance, float angle);
// The target position, clamped to the instance's movement range; false without an instance.
bool SetInstanceTargetPosition_Impl(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, float x,
                                    float y, float z);
// Start moving the translation (or rotation) channels to their targets over frame_count frames,
// bounded by the scene's frame-count limits; false without a scene or an instance.
bool InstanceResetTranslation(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, int frame_count);
bool InstanceResetRotation(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, int frame_count);
// value clamped to [lo, hi], the upper bound applied first (so lo wins when they cross).
inline float ClampToRange(float value, float lo, float hi) {
  const float upper = value < hi ? value : hi;
  return lo > upper ? lo : upper;
}

}  // namespace Controller
