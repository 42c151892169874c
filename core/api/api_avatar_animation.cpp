// Avatar exports that animate an instance, switch its dynamic bones, show or hide its parts and
// reshape its face and bones.
#include <algorithm>
#include <span>

#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;
using kelo::avatar_api::Handle;
using kelo::avatar_api::InstanceParamCall;
using kelo::avatar_api::SceneParamCall;

namespace {

// A float holds whole numbers exactly only up to 16777216 in size; 16777217 would arrive as
// 16777216. Numbers sent this way must stay within that range to arrive unchanged.
float Value(int value) { return static_cast<float>(value); }

// A null list with a positive count is refused before the controller is reached.
int ListCall(const char* api, int instance, const int* list, int count) {
  // Only a positive count needs an array. A null list with a count of 0 or -2 passes this test and
  // becomes an empty span below.
  if (!list && count > 0) return 0;
  // The clamp comes before the cast because a negative count turned into size_t would be an
  // enormous length; -2 becomes 0 instead. The span points at the caller's array without copying
  // it, and its elements stay integers, so the rounding limit of Value does not apply.
  return InstanceParamCall(api, Handle(instance), std::span<const int>(list, static_cast<size_t>(std::max(count, 0))));
}

}  // namespace

extern "C" {

KELO_API int vkPlayInstanceAnimation(int instance, int animation) {
  return InstanceParamCall(__func__, Handle(instance), {Value(animation)});
}

// Sends the same one-element list as vkPlayInstanceAnimation. Only the name from __func__ tells
// the two calls apart, so renaming an export changes what InstanceParamCall receives.
KELO_API int vkPlayInstanceAnimationOnce(int instance, int animation) {
  return InstanceParamCall(__func__, Handle(instance), {Value(animation)});
}

KELO_API int vkStartInstanceAnimation(int instance) { return InstanceParamCall(__func__, Handle(instance), {1.0f}); }

KELO_API int vkPauseInstanceAnimation(int instance) { return InstanceParamCall(__func__, Handle(instance), {1.0f}); }

KELO_API int vkStopInstanceAnimation(int instance) { return InstanceParamCall(__func__, Handle(instance), {1.0f}); }

KELO_API int vkResetInstanceAnimation(int instance) { return InstanceParamCall(__func__, Handle(instance), {1.0f}); }

// The time is already a float, so it goes into the list without Value and is not clamped at this
// level.
KELO_API int vkSetInstanceAnimationTransitionTime(int instance, float seconds) {
  return InstanceParamCall(__func__, Handle(instance), {seconds});
}

// The flag is not reduced to 0 or 1 on the way: an enable of 2 is sent as 2.0. The other Enable
// exports that use Value behave the same.
KELO_API int vkEnableInstanceAnimationInternalLerp(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

// The handle here is a scene, not an instance, so the call goes through SceneParamCall. Passing an
// instance handle would compile just as well, since both are plain integers.
KELO_API int vkEnableDynamicBone(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {Value(enable)});
}

// This calls a named controller method instead of sending a parameter list, so immediate stays an
// integer. The lambda captures the arguments by reference.
KELO_API int vkResetInstanceDynamicBone(int instance, int immediate) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.ResetInstanceDynamicBone(Handle(instance), immediate); });
}

KELO_API int vkRefreshInstanceDynamicBone(int instance, int immediate) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.RefreshInstanceDynamicBone(Handle(instance), immediate); });
}

// Two values besides the instance are needed, and they go to the method as integers. Only the
// instance is converted by Handle; mesh is passed as the caller gave it.
KELO_API int vkEnableInstanceSingleDynamicBone(int instance, int mesh, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.EnableInstanceSingleDynamicBone(Handle(instance), mesh, enable);
  });
}

KELO_API int vkEnableInstanceDynamicBoneTeleportMode(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

KELO_API int vkEnableInstanceDynamicBoneRootTranslationSpeedLimitMode(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

KELO_API int vkEnableInstanceDynamicBoneRootRotationSpeedLimitMode(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

KELO_API int vkEnableInstanceSingleMeshVisible(int instance, int mesh, int visible) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.EnableInstanceSingleMeshVisible(Handle(instance), mesh, visible);
  });
}

// The bundle and the three colour components are forwarded as integers in the order red, green,
// blue, with no scaling to a 0 to 1 range here.
KELO_API int vkSetInstanceFacebeautyColor(int instance, int bundle, int red, int green, int blue) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceFaceBeautyColor(Handle(instance), bundle, red, green, blue);
  });
}

KELO_API int vkSetInstanceUVAnimArray(int instance, const int* frames, int count) {
  // Repeats the test from ListCall, because this export hands a pointer and a length to a
  // controller method instead of sending a span.
  if (!frames && count > 0) return 0;
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    // A negative count is sent as 0, so a null pointer can only travel with a length of 0: (null,
    // -1) reaches the controller as (null, 0).
    return c.SetInstanceUVAnimArray(Handle(instance), frames, std::max(count, 0));
  });
}

KELO_API int vkEnableInstanceSelfCollision(int instance, int enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableInstanceSelfCollision(Handle(instance), enable); });
}

KELO_API int vkEnableInstanceVisible(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

KELO_API int vkResetInstanceHead(int instance) { return InstanceParamCall(__func__, Handle(instance), {1.0f}); }

KELO_API int vkEnableInstanceHideNeck(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

KELO_API int vkEnableInstanceUseFaceBeautyOrder(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {Value(enable)});
}

// The entries keep the caller's order, and repeated values are not filtered out.
KELO_API int vkSetInstanceFaceBeautyOrder(int instance, const int* order, int count) {
  return ListCall(__func__, instance, order, count);
}

// This list and the invisible one below are sent independently. Nothing here compares them, so a
// part may be named in both.
KELO_API int vkSetInstanceBodyVisibleList(int instance, const int* parts, int count) {
  return ListCall(__func__, instance, parts, count);
}

KELO_API int vkSetInstanceBodyInvisibleList(int instance, const int* parts, int count) {
  return ListCall(__func__, instance, parts, count);
}

KELO_API int vkEnableInstanceFacepupMode(int instance, int enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableInstanceFacepupMode(Handle(instance), enable); });
}

// The caller's text pointer is forwarded without a copy being made here, and the value is not
// clamped.
KELO_API int vkSetInstanceFacepup(int instance, const char* name, float value) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceFacepup(Handle(instance), name, value); });
}

KELO_API int vkSetInstanceDeformation(int instance, const char* name, float value) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceDeformation(Handle(instance), name, value); });
}

// The bone is chosen by name, and the three components go on in x, y, z order without any unit
// conversion here. The translation and scale exports below follow the same pattern.
KELO_API int vkSetInstanceDeformationRotation(int instance, const char* bone, float x, float y, float z) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceDeformationRotation(Handle(instance), bone, x, y, z);
  });
}

KELO_API int vkSetInstanceDeformationTranslation(int instance, const char* bone, float x, float y, float z) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceDeformationTranslation(Handle(instance), bone, x, y, z);
  });
}

// All three factors are passed explicitly, so a caller who wants to change one axis has to supply
// the other two as well.
KELO_API int vkSetInstanceDeformationScale(int instance, const char* bone, float x, float y, float z) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceDeformationScale(Handle(instance), bone, x, y, z);
  });
}

}  // extern "C"
