// The reset of the whole animation C API: every registry but the bone memories emptied, and the
// identifier count started again.
#include <algorithm>
#include <cstdint>

#include "animator/animation/blend_shape.h"
#include "animator/animation/camera.h"
#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "animator/api/bone_memory.h"
#include "animator/base/uid.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/api_guard.h"
#include "core/api/kelo_animator_api.h"

extern "C" {

KELO_API void ResetAnimatorSystem(void) {
  kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, [] {
    KLOGW(LOG_MODULE_ANIMATION,
          "ResetAnimatorSystem !!! Clear All Data(animatorControllers|clipMixers|NodeTreesGroup|BlendShapeGroup|"
          "CameraGroup|DynamicBoneControllerGroup|UID::Reset)");
    // Owners first, so their pairs let go of the targets before the target registries empty.
    animator::animatorControllers().clear();
    animator::clipMixers().clear();
    animator::NodeTreesGroup().clear();
    animator::BlendShapeGroup().clear();
    animator::CameraGroup().clear();
    animator::DynamicBoneControllerGroup().clear();
    // Bone memories survive; new identifiers start above theirs, so none is handed out twice.
    uint32_t highest = 0;
    for (auto const& [uid, memory] : animator::boneMemories()) highest = std::max(highest, uid);
    animator::UID::ResetAbove(highest);
  });
}

}  // extern "C"
