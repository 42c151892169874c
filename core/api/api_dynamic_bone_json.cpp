// The dynamic-bone loader of the animation C API: a whole controller from its JSON description,
// registered only when the description was read to the end.
#include "animator/api/dynamic_bone_loader.h"
#include "core/api/api_dynamic_bone_call.h"
#include "core/api/kelo_animator_api.h"

extern "C" {

KELO_API unsigned int CreateDynamicBoneControllerWithJson(unsigned int tree, const char* description) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    const auto bones = kelo::dynamic_bone_api::TreeFor("CreateDynamicBoneControllerWithJson", tree);
    if (!bones) return 0u;
    std::shared_ptr<animator::DynamicBoneController> controller =
        animator::LoadDynamicBoneController(bones, description);
    return controller ? animator::Register(animator::DynamicBoneControllerGroup(), std::move(controller)) : 0u;
  });
}

}  // extern "C"
