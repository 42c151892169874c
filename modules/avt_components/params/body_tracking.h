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
// Whether the body driver moves the instance's body.
bool SetInstanceEnableHumanAnimDriver_Impl(std::shared_ptr<Instance> instance, bool enable);

// The retargeter's settings: each is false, after the retargeter's warning, when the instance's
// library retargeter was never made, so that nothing reached it.
bool SetInstanceRiggingRetargeterFixModeTransScale_Impl(std::shared_ptr<Instance> instance, float x, float y, float z);
bool SetInstanceRiggingRetargeterTwistInfo_Impl(std::shared_ptr<Instance> instance, const std::vector<char>& twist_info);
bool SetInstanceRiggingRetargeterMapping_Impl(std::shared_ptr<Instance> instance, const std::vector<char>& mapping_data);
bool SetInstanceRiggingRetargeterUseCollision_Impl(std::shared_ptr<Instance> instance, bool use);
// An empty configuration is ignored (still true).
bool SetInstanceRiggingRetargeterCollisionConfig_Impl(std::shared_ptr<Instance> instance,
                                                      const std::vector<char>& collision_config);
bool SetInstanceRiggingRetargeterUseEulerLimits_Impl(std::shared_ptr<Instance> instance, bool use);
bool SetInstanceRiggingRetargeterEulerLimitConfig_Impl(std::shared_ptr<Instance> instance,
                                                       const std::vector<char>& euler_limit_config);

// The scene's BVH input: false when the processor refused the header, the mapping (no skeleton to
// apply it to) or the frame (disabled, not configured, a wrong count).
bool EnableRiggingBVHInputProcessor_Impl(std::shared_ptr<SceneParams> scene, bool enable);
bool SetRiggingBVHInputProcessorBVHHeader_Impl(std::shared_ptr<SceneParams> scene, const std::vector<char>& bvh_header);
bool SetRiggingBVHInputProcessorRetargetMapping_Impl(std::shared_ptr<SceneParams> scene,
                                                     const std::vector<char>& retarget_mapping);
bool FeedRiggingBVHInputProcessorMotionFrame_Impl(std::shared_ptr<SceneParams> scene,
                                                  const std::vector<float>& motion_frame);

}  // namespace Controller
