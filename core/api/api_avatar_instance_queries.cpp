// Avatar exports that query an instance's colour, animations and facepup values, and a scene's
// camera animation.
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using kelo::avatar_api::AvatarCall;
using Controller::ControllerManager;

namespace {

unsigned int Handle(int handle) { return static_cast<unsigned int>(handle); }

}  // namespace

extern "C" {

KELO_API int vkGetInstanceSkinColorIndex(int instance) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) { return c.GetInstanceSkinColorIndex(Handle(instance)); });
}

KELO_API int vkGetInstanceAnimationFrameNumber(int instance, int anim) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.GetInstanceAnimationFrameNumber(Handle(instance), anim); });
}

KELO_API float vkGetInstanceAnimationProgress(int instance, int anim) {
  return AvatarCall(__func__, 0.0f,
                    [&](ControllerManager& c) { return c.GetInstanceAnimationProgress(Handle(instance), anim); });
}

KELO_API float vkGetInstanceAnimationTransitionProgress(int instance, int anim) {
  return AvatarCall(__func__, 0.0f, [&](ControllerManager& c) {
    return c.GetInstanceAnimationTransitionProgress(Handle(instance), anim);
  });
}

KELO_API float vkGetInstanceFacepupOriginalValue(int instance, const char* key) {
  return AvatarCall(__func__, 0.0f,
                    [&](ControllerManager& c) { return c.GetInstanceFacepupOriginalValue(Handle(instance), key); });
}

KELO_API int vkGetInstanceFacepupArray(int instance, float* out, int capacity) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.GetInstanceFacepupArray(Handle(instance), out, capacity); });
}

KELO_API int vkGetCameraAnimationFrameNumber(int scene, int anim) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.GetCameraAnimationFrameNumber(Handle(scene), anim); });
}

KELO_API float vkGetCameraAnimationProgress(int scene, int anim) {
  return AvatarCall(__func__, 0.0f,
                    [&](ControllerManager& c) { return c.GetCameraAnimationProgress(Handle(scene), anim); });
}

KELO_API float vkGetCameraAnimationTransitionProgress(int scene) {
  return AvatarCall(__func__, 0.0f,
                    [&](ControllerManager& c) { return c.GetCameraAnimationTransitionProgress(Handle(scene)); });
}

}  // extern "C"
