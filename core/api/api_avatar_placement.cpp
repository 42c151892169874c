// Avatar exports that place instances and set a scene's camera and outer matrices.
#include <span>

#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;
using kelo::avatar_api::Handle;
using kelo::avatar_api::InstanceParamCall;
using kelo::avatar_api::SceneParamCall;

namespace {

// A null matrix is refused before the controller is reached.
int MatrixCall(const char* api, int scene, const float* matrix) {
  if (!matrix) return 0;
  return SceneParamCall(api, Handle(scene), std::span<const float>(matrix, 16));
}

}  // namespace

extern "C" {

KELO_API int vkSetInstanceTargetAngle(int instance, float angle) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceTargetAngle(Handle(instance), angle, 0); });
}

KELO_API int vkSetInstanceTargetAngleGradually(int instance, float angle, int frame_count) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceTargetAngle(Handle(instance), angle, frame_count);
  });
}

KELO_API int vkSetInstanceTargetPosition(int instance, float x, float y, float z) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceTargetPosition(Handle(instance), x, y, z, 0); });
}

KELO_API int vkSetInstanceTargetPositionGradually(int instance, float x, float y, float z, int frame_count) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceTargetPosition(Handle(instance), x, y, z, frame_count);
  });
}

KELO_API int vkSetInstanceTargetPositionRange(int instance, float min_x, float min_y, float min_z, float max_x,
                                              float max_y, float max_z) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceTargetPositionRange(Handle(instance), min_x, min_y, min_z, max_x, max_y, max_z);
  });
}

KELO_API int vkSetInstanceScale(int instance, float center_x, float center_y, float center_z, float scale) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceScale(Handle(instance), center_x, center_y, center_z, scale);
  });
}

KELO_API int vkEnableInstanceRotateWithoutAnimationTranslation(int instance, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.EnableInstanceRotateWithoutAnimationTranslation(Handle(instance), enable);
  });
}

KELO_API int vkSetInstanceRotDelta(int instance, float value) {
  return InstanceParamCall(__func__, Handle(instance), {value});
}

KELO_API int vkSetInstanceScaleDelta(int instance, float value) {
  return InstanceParamCall(__func__, Handle(instance), {value});
}

KELO_API int vkSetInstanceTranslateDelta(int instance, float value) {
  return InstanceParamCall(__func__, Handle(instance), {value});
}

KELO_API int vkSetProjectionMatrixZnear(int scene, float z_near) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetProjectionMatrixZnear(Handle(scene), z_near); });
}

KELO_API int vkSetProjectionMatrixZfar(int scene, float z_far) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) { return c.SetProjectionMatrixZfar(Handle(scene), z_far); });
}

KELO_API int vkSetViewMatrix(int scene, float eye_x, float eye_y, float eye_z, float center_x, float center_y,
                             float center_z, float up_x, float up_y, float up_z) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetViewMatrix(Handle(scene), eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z);
  });
}

KELO_API int vkSetProjectionMatrixFov(int scene, float fov) { return SceneParamCall(__func__, Handle(scene), {fov}); }

KELO_API int vkSetProjectionMatrixOrthoSize(int scene, float size) {
  return SceneParamCall(__func__, Handle(scene), {size});
}

KELO_API int vkEnableOrthogonalProjection(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkSetOuterModelMatrix(int scene, const float* matrix) { return MatrixCall(__func__, scene, matrix); }

KELO_API int vkSetOuterViewMatrix(int scene, const float* matrix) { return MatrixCall(__func__, scene, matrix); }

KELO_API int vkSetOuterProjectionMatrix(int scene, const float* matrix) { return MatrixCall(__func__, scene, matrix); }

KELO_API int vkEnableOuterMVPMatrix(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

}  // extern "C"
