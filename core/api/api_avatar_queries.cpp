// Avatar exports that ask where an instance is and read a scene's clip planes.
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"
#include "utils/saturate.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;

namespace {

unsigned int Handle(int handle) { return static_cast<unsigned int>(handle); }

}  // namespace

extern "C" {

KELO_API int vkGetInstancePosition(int instance, float* out, int size) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.GetInstancePosition(Handle(instance), out, size); });
}

KELO_API int vkGetInstanceLocalBoundingBox(int instance, float* out, int size) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.GetInstanceLocalBoundingBox(Handle(instance), out, size); });
}

KELO_API int vkGetInstanceFaceVertexScreenCoordinate(int instance, int index, float* out, int size) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.GetInstanceFaceVertexScreenCoordinate(Handle(instance), index, out, size);
  });
}

KELO_API int vkGetInstanceHeadCenterScreenCoordinate(int instance, float* out, int size) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.GetInstanceHeadCenterScreenCoordinate(Handle(instance), out, size);
  });
}

KELO_API int vkGetInstanceBoneScreenCoordinate(int instance, const char* bone_name, float* out, int size) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.GetInstanceBoneScreenCoordinate(Handle(instance), bone_name, out, size);
  });
}

KELO_API int vkGetInstanceBoundingBoxScreenCoordinate(int instance, float* out, int size) {
  const float offsets[6] = {};
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.GetInstanceBoundingBoxScreenCoordinate(Handle(instance), out, size, offsets);
  });
}

KELO_API int vkGetInstanceBoundingBoxScreenCoordinateWithOffset(int instance, float* out, int size,
                                                                 float offset_min_x, float offset_min_y,
                                                                 float offset_min_z, float offset_max_x,
                                                                 float offset_max_y, float offset_max_z) {
  const float offsets[6] = {offset_min_x, offset_min_y, offset_min_z, offset_max_x, offset_max_y, offset_max_z};
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.GetInstanceBoundingBoxScreenCoordinate(Handle(instance), out, size, offsets);
  });
}

KELO_API float vkGetProjectionMatrixZnear(int scene) {
  return AvatarCall(__func__, 0.0f, [&](ControllerManager& c) { return c.GetProjectionMatrixZnear(Handle(scene)); });
}

// Hosts read the far plane as a whole number.
KELO_API int vkGetProjectionMatrixZfar(int scene) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return kelo::Saturated<int>(c.GetProjectionMatrixZfar(Handle(scene)));
  });
}

}  // extern "C"
