// Avatar exports of a scene's time, what tracks it and its camera animation: the controller's
// C-API parameter table under the export's own name, or the controller's scene and instance
// operations.
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;
using kelo::avatar_api::Handle;
using kelo::avatar_api::SceneParamCall;

extern "C" {

KELO_API int vkPauseTimeUpdate(int scene, int pause) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(pause)});
}

KELO_API int vkEnableControlTimeUpdate(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkSetCurrentTime(int scene, float time) { return SceneParamCall(__func__, Handle(scene), {time}); }

KELO_API int vkEnableHandDetetor(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkEnableFaceProcessor(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkEnableARMode(int scene, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) { return c.EnableARMode(Handle(scene), enable); });
}

KELO_API int vkSetInstanceEnableHumanAnimDriver(int instance, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceEnableHumanAnimDriver(Handle(instance), enable != 0);
  });
}

KELO_API int vkEnableHumanProcessor(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkSetInstanceHumanProcessorType(int instance, int type) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceHumanProcessorType(Handle(instance), type); });
}

KELO_API int vkHumanProcessorSet3DScene(int scene, int is3d) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(is3d)});
}

KELO_API int vkEnableRiggingBVHInputProcessor(int scene, bool enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableRiggingBVHInputProcessor(Handle(scene), enable); });
}

KELO_API int vkEnableCameraAnimation(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkPlayCameraAnimation(int scene, int animation) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(animation)});
}

KELO_API int vkPlayCameraAnimationOnce(int scene, int animation) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(animation)});
}

KELO_API int vkStartCameraAnimation(int scene) { return SceneParamCall(__func__, Handle(scene), {0.0f}); }

KELO_API int vkPauseCameraAnimation(int scene) { return SceneParamCall(__func__, Handle(scene), {0.0f}); }

KELO_API int vkResetCameraAnimation(int scene) { return SceneParamCall(__func__, Handle(scene), {0.0f}); }

KELO_API int vkSetCameraAnimationTransitionTime(int scene, float time) {
  return SceneParamCall(__func__, Handle(scene), {time});
}

KELO_API int vkEnableCameraAnimationInternalLerp(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

}  // extern "C"
