// Avatar exports of face and body tracking: an instance's face data source, orientation and
// corrections, its retargeter, and a scene's BVH motion input.
#include <vector>

#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;
using kelo::avatar_api::InstanceParamCall;
using kelo::avatar_api::SceneParamCall;
using kelo::avatar_api::Trace;

namespace {

unsigned int Handle(int h) { return static_cast<unsigned int>(h); }

// A host buffer of that many elements, or empty for a null pointer or a size of 0 or less.
template <typename T>
bool ReadBuffer(const T* data, int size, std::vector<T>& out) {
  if (!data || size <= 0) return false;
  out.assign(data, data + size);
  return true;
}

// The exports taking a buffer refuse an empty one before they reach the controller, with a line
// of their own.
template <typename T, typename F>
int BufferCall(const char* api, const char* empty_message, const T* data, int size, F&& body) {
  return AvatarCall(api, 0, [&](ControllerManager& c) -> int {
    std::vector<T> buffer;
    if (!ReadBuffer(data, size, buffer)) {
      KLOGI(LOG_MODULE_AVT, "{}", empty_message);
      return 0;
    }
    return body(c, buffer);
  });
}

}  // namespace

extern "C" {

KELO_API int vkEnableInstanceFocusEyeToCamera(int scene, int enable) {
  return SceneParamCall(__func__, Handle(scene), {static_cast<float>(enable)});
}

KELO_API int vkSetInstanceFocusEyeToCameraParams(int instance, float height_adjust, float distance_adjust,
                                                 float weight) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceFocusEyeToCameraParams(Handle(instance), height_adjust, distance_adjust, weight);
  });
}

KELO_API int vkSetInstanceInputCameraBufferMatrix(int instance, TRANSFORM_MATRIX transform) {
  return AvatarCall(
      __func__, 0,
      [&](ControllerManager& c) { return c.SetInstanceCameraBufferMatrix(Handle(instance), transform); },
      Trace::kSilent);
}

KELO_API int vkSetInstanceFaceProcessorFaceId(int instance, int face_id) {
  return InstanceParamCall(__func__, Handle(instance), {static_cast<float>(face_id)});
}

KELO_API int vkSetInstanceFaceProcessorType(int instance, int type) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceFaceProcessorType(Handle(instance), type); });
}

KELO_API int vkSetInstanceFaceProcessorOuterResultPtr(int instance, void* record) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceFaceProcessorOuterResultPtr(Handle(instance), record);
  });
}

KELO_API int vkSetInstanceFaceProcessorFilterSize(int instance, int rotation, int translation, int eye_rotation) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceFaceprocessorFilterSize(Handle(instance), rotation, translation, eye_rotation);
  });
}

KELO_API int vkResetInstanceFaceProcessorFilter(int instance) {
  return InstanceParamCall(__func__, Handle(instance), {1.0f});
}

KELO_API int vkSetInstanceHeadRotationDeltaX(int instance, float delta) {
  return InstanceParamCall(__func__, Handle(instance), {delta});
}

KELO_API int vkSetInstanceHeadRotationZRange(int instance, float minimum, float maximum) {
  return InstanceParamCall(__func__, Handle(instance), {minimum, maximum});
}

KELO_API int vkSetInstanceEyeRotationDeltaX(int instance, float delta) {
  return InstanceParamCall(__func__, Handle(instance), {delta});
}

KELO_API int vkEnableInstanceFaceProcessorRotateHead(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {static_cast<float>(enable)});
}

KELO_API int vkSetInstanceRiggingRetargeterAvatarFollowMode(int instance, int follow_mode) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceRiggingRetargeterFollowMode(Handle(instance), follow_mode);
  });
}

KELO_API int vkSetInstanceRiggingRetargeterAvatarFixModeTransScale(int instance, float x, float y, float z) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceRiggingRetargeterFixModeTransScale(Handle(instance), x, y, z);
  });
}

KELO_API int vkSetInstanceRiggingRetargeterAvatarBonemap(int instance, const char* bonemap_buffer, int size,
                                                         unsigned long bonemap_hashcode) {
  return BufferCall(__func__, "vkSetInstanceRiggingRetargeterAvatarBonemap: input bonemap_buffer is empty!",
                    bonemap_buffer, size, [&](ControllerManager& c, const std::vector<char>& bytes) {
                      return c.SetInstanceRiggingRetargeterBonemap(Handle(instance), bytes, bonemap_hashcode);
                    });
}

KELO_API int vkSetInstanceRiggingRetargeterRetargetMapping(int instance, const char* mapping_buffer, int size) {
  return BufferCall(__func__, "vkSetInstanceRiggingRetargeterRetargetMapping: input mapping_buffer is empty!",
                    mapping_buffer, size, [&](ControllerManager& c, const std::vector<char>& bytes) {
                      return c.SetInstanceRiggingRetargeterMapping(Handle(instance), bytes);
                    });
}

KELO_API int vkSetInstanceRiggingRetargeterUseCollision(int instance, bool use_collision) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceRiggingRetargeterUseCollision(Handle(instance), use_collision);
  });
}

KELO_API int vkSetInstanceRiggingRetargeterCollisionConfig(int instance, const char* collision_config, int size) {
  return BufferCall(__func__, "vkSetInstanceRiggingRetargeterCollisionConfig: input collision_configis empty!",
                    collision_config, size, [&](ControllerManager& c, const std::vector<char>& bytes) {
                      return c.SetInstanceRiggingRetargeterCollisionConfig(Handle(instance), bytes);
                    });
}

KELO_API int vkSetInstanceRiggingRetargeterUseEulerLimits(int instance, bool use_euler_limits) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceRiggingRetargeterUseEulerLimits(Handle(instance), use_euler_limits);
  });
}

KELO_API int vkSetInstanceRiggingRetargeterEulerLimitConfig(int instance, const char* euler_limit_config, int size) {
  return BufferCall(__func__, "vkSetInstanceRiggingRetargeterEulerLimitConfig: input euler_limit_configis empty!",
                    euler_limit_config, size, [&](ControllerManager& c, const std::vector<char>& bytes) {
                      return c.SetInstanceRiggingRetargeterEulerLimitConfig(Handle(instance), bytes);
                    });
}

KELO_API int vkSetInstanceRiggingRetargeterFinalMirrorType(int instance, int final_mirror_type) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceRiggingRetargeterFinalMirrorType(Handle(instance), final_mirror_type);
  });
}

KELO_API int vkRiggingBVHInputProcessorSetConfig(int scene, const char* bvh_buffer, int bvh_size,
                                                 const char* mapping_buffer, int mapping_size) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) -> int {
    std::vector<char> header, mapping;
    if (!ReadBuffer(bvh_buffer, bvh_size, header) || !ReadBuffer(mapping_buffer, mapping_size, mapping)) {
      KLOGI(LOG_MODULE_AVT, "{}", "vkRiggingBVHInputProcessorSetConfig: input bvh_buffer/mapping_buffer is empty!");
      return 0;
    }
    return c.SetRiggingBVHInputProcessorConfig(Handle(scene), header, mapping);
  });
}

KELO_API int vkRiggingBVHInputProcessorFeedMotionFrame(int scene, const float* motion_frame, int count) {
  return BufferCall(__func__, "vkRiggingBVHInputProcessorFeedMotionFrame: input motion_frame is empty!", motion_frame,
                    count, [&](ControllerManager& c, const std::vector<float>& frame) {
                      return c.FeedRiggingBVHInputProcessorMotionFrame(Handle(scene), frame);
                    });
}

}  // extern "C"
