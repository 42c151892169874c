// The shared steps of the body-tracking parameters and the avatar C API on a resolved scene or
// instance. Each returns false for a null target.
#pragma once

#include <memory>
#include <vector>

namespace Controller {

class Instance;
class SceneParams;

// Body tracking on: the dance 3D type is asked for and the field of view is sent again on the
// next driven frame. Off: no 3D type, and every instance's body outputs are cleared. The camera is
// rebuilt either way.
bool EnableHumanProcessor_Impl(std::shared_ptr<SceneParams> scene, bool enable);
// 0 body tracking, 1 the scene's BVH input; another type is refused with a warning (still true).
bool SetInstanceHumanProcessorType_Impl(std::shared_ptr<Instance> instance, int type);
// Modes 0 to 2 go to the retargeter; false (warned) for another.
bool SetInstanceRiggingRetargeterFollowMode_Impl(std::shared_ptr<Instance> instance, int mode);
// The bytes become the target bone map text the retargeter takes at its next reconfiguration,
// unless the hash code is 0 or the one it holds.
bool SetInstanceRiggingRetargeterBonemap_Impl(std::shared_ptr<Instance> instance, const std::vector<char>& bytes,
                                              unsigned long hash_code);

}  // namespace Controller
