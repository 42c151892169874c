// The dynamic-bone controller functions of the animation C API: controllers over a bone tree,
// their per-frame work, special-bone groups and settings.
#include <rapidjson/document.h>

#include "animator/api/api_dump.h"
#include "core/api/api_dynamic_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::DynamicBoneController;
using kelo::dynamic_bone_api::Named;
using kelo::dynamic_bone_api::OnController;

// The speed-limit mode of every chain the controller holds now.
template <typename Field>
int SetAllChains(const char* api, unsigned int controller, Field field, int mode) {
  // Field is a pointer to a data member of DynamicBone, so one loop serves both speed-limit flags.
  // Chains added after the call are not touched, and a controller without chains still answers 1.
  return OnController(api, controller, [&](DynamicBoneController& c) {
    for (auto& entry : c.m_DynamicBones) (*entry.second).*field = mode != 0;
    return 1;
  });
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateDynamicBoneController(unsigned int tree) {
  // There is no controller to look up yet, so this uses the general guard instead of OnController.
  // The 0u is the same value the body returns for failure.
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    const auto bones = kelo::dynamic_bone_api::TreeFor("CreateDynamicBoneController", tree);
    // A tree that cannot be resolved ends the call before anything is registered, so no controller
    // without bones enters the group.
    if (!bones) return 0u;
    // The group takes the new controller, and the handle Register gives back is what the host
    // passes to the other functions as controller.
    return animator::Register(animator::DynamicBoneControllerGroup(), std::make_shared<DynamicBoneController>(bones));
  });
}

KELO_API int DeleteDynamicBoneController(unsigned int controller) {
  // OnController looks the handle up first, so the erase runs for a controller that was found. The
  // object itself is not needed, hence the unnamed parameter. The comparison turns the erase count
  // into 1 or 0.
  return OnController(__func__, controller, [&](DynamicBoneController&) {
    return animator::DynamicBoneControllerGroup().erase(controller) > 0;
  });
}

KELO_API int PrintDynamicBoneController(unsigned int controller, int detailLevel) {
  return OnController(__func__, controller, [&](DynamicBoneController& c) {
    // The document has to start as an object, because AddMember may be called only on an object
    // value.
    rapidjson::Document document(rapidjson::kObjectType);
    // RapidJSON moves the added value into the document instead of copying it, and takes the
    // document's allocator for the member storage. The document must therefore outlive the dump
    // that follows.
    document.AddMember("DynamicBoneController",
                       c.PrintSelf(document, static_cast<animator::DetailLevel>(detailLevel)),
                       document.GetAllocator());
    animator::LogApiDump(document, "PrintDynamicBoneController");
    return 1;
  });
}

KELO_API int PreUpdateDynamicBoneController(unsigned int controller) {
  // The answer is PreUpdate's own result, unlike the setters below, which answer 1 once the
  // controller is found.
  return OnController(__func__, controller, [](DynamicBoneController& c) { return c.PreUpdate(); });
}

KELO_API int UpdateDynamicBoneController(unsigned int controller, double elapsed) {
  // Elapsed is passed on unchanged, with no scaling or clamping at this level.
  return OnController(__func__, controller, [&](DynamicBoneController& c) { return c.Update(elapsed); });
}

KELO_API int RefreshDynamicBoneController(unsigned int controller) {
  return OnController(__func__, controller, [](DynamicBoneController& c) { return c.Refresh(true); });
}

KELO_API int ResetParticlesPositionDynamicBoneController(unsigned int controller) {
  return OnController(__func__, controller, [](DynamicBoneController& c) { return c.ResetParticlesPosition(); });
}

KELO_API int SpecialBoneDataEnableDynamicBoneController(unsigned int controller, const char* type) {
  return OnController(__func__, controller, [&](DynamicBoneController& c) {
    // The type text is checked before it reaches the controller, and a refused one returns 0 with
    // the special-bone state unchanged.
    if (!Named("SpecialBoneDataEnableDynamicBoneController", type)) return 0;
    c.SpecialBoneDataEnable(type);
    return 1;
  });
}

KELO_API int SpecialBoneDataDisableDynamicBoneController(unsigned int controller, const char* type) {
  return OnController(__func__, controller, [&](DynamicBoneController& c) {
    // Same order as in the enable call: the name check first, then the change.
    if (!Named("SpecialBoneDataDisableDynamicBoneController", type)) return 0;
    c.SpecialBoneDataDisable(type);
    return 1;
  });
}

KELO_API int SpecialBoneDataDisableAllDynamicBoneController(unsigned int controller) {
  return OnController(__func__, controller, [](DynamicBoneController& c) {
    c.SpecialBoneDataDisableAll();
    return 1;
  });
}

KELO_API int SetUpdateRateDynamicBoneController(unsigned int controller, float rate) {
  // The 1 tells the host that the controller was found. It carries no word from SetUpdateRate
  // about the rate itself.
  return OnController(__func__, controller, [&](DynamicBoneController& c) {
    c.SetUpdateRate(rate);
    return 1;
  });
}

KELO_API int SetMaxIterationTimeDynamicBoneController(unsigned int controller, int count) {
  return OnController(__func__, controller, [&](DynamicBoneController& c) {
    c.SetMaxIterationTime(count);
    return 1;
  });
}

KELO_API int SetTeleportModeDynamicBoneController(unsigned int controller, int mode) {
  return OnController(__func__, controller, [&](DynamicBoneController& c) {
    // The integer is reduced to on or off, so different nonzero modes cannot be told apart
    // afterwards.
    c.m_TeleportMode = mode != 0;
    return 1;
  });
}

KELO_API int SetRootTranslateSpeedLimitMode(unsigned int controller, int mode) {
  // The member pointer selects the translate flag, and SetAllChains writes it to the chains
  // present at this moment. Call it again after adding chains that should share the mode.
  return SetAllChains(__func__, controller, &animator::DynamicBone::m_RootTranslateSpeedLimitMode, mode);
}

KELO_API int SetRootRotateSpeedLimitMode(unsigned int controller, int mode) {
  return SetAllChains(__func__, controller, &animator::DynamicBone::m_RootRotateSpeedLimitMode, mode);
}

}  // extern "C"
