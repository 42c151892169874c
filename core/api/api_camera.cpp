// The camera-target functions of the animation C API.
#include <memory>

#include <glm/gtc/type_ptr.hpp>

#include "animator/animation/camera.h"
#include "animator/api/api_dump.h"
#include "core/api/api_anim_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::Camera;
using animator::CameraGroup;

// Creates camera targets, keeps them in a registry and works on them by handle. CreateCamera
// registers one; the other exports reach it through OnCamera, which runs a lambda on the camera or
// returns the caller's failure value: 0, false or a null pointer, depending on the export. The two
// copying exports go through CopyOut, which checks the destination first. Two getters return
// pointers into the camera itself, so their results depend on how long it lives.
template <typename R, typename F>
R OnCamera(const char* api, unsigned int handle, R failure, F&& body, const char* missing = animator::kNoCamera) {
  return kelo::anim_api::OnHandle(api, CameraGroup(), handle, missing, failure, body);
}

// A copy into a null buffer that claims room is refused; a short capacity writes nothing.
template <typename F>
int CopyOut(const char* api, unsigned int handle, float* out, int capacity, F&& copy) {
  return OnCamera(api, handle, 0, [&](Camera& camera) {
    // A null out with capacity 0 gets past this test, and the call returns 1.
    if (out == nullptr && capacity > 0) {
      KLOGE(LOG_MODULE_ANIMATION, "({}) null destination", api);
      return 0;
    }
    // The copy reports nothing back, so a capacity that is too short also ends in 1. The caller
    // has to size the buffer beforehand.
    copy(camera, out, capacity);
    return 1;
  });
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateCamera(const float* values, int count) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    // Null values with count 0 are accepted and give a camera built from no values; a negative
    // count is refused even when values is set.
    if (count < 0 || (values == nullptr && count > 0)) {
      KLOGE(LOG_MODULE_ANIMATION, "(CreateCamera) bad value count={}", count);
      return 0u;
    }
    return animator::Register(CameraGroup(), std::make_shared<Camera>(values, count));
  });
}

KELO_API int PrintCamera(unsigned int camera, int detailLevel) {
  // Passes its own text for a missing camera, in place of OnCamera's default.
  return OnCamera(
      __func__, camera, 0,
      [&](Camera& target) {
        animator::LogObjectDump("Camera", target, static_cast<animator::DetailLevel>(detailLevel), "PrintCamera");
        return 1;
      },
      "can not find Camera UID=");
}

KELO_API int DeleteCamera(unsigned int camera) {
  return OnCamera(__func__, camera, 0, [&](Camera&) { return CameraGroup().erase(camera) > 0; });
}

KELO_API int ResetCamera(unsigned int camera) {
  return OnCamera(__func__, camera, 0, [](Camera& target) {
    target.Reset();
    return 1;
  });
}

KELO_API bool SetCameraLookAt(unsigned int camera, const float* values, int count) {
  return OnCamera(__func__, camera, false, [&](Camera& target) {
    // Null gives false without reaching the camera. The cast is there only because the setter
    // takes a float*; the caller's array is const, so the setter must not write to it.
    return values != nullptr && target.SetCameraLookAt(const_cast<float*>(values), count);
  });
}

KELO_API bool SetCameraPosition(unsigned int camera, const float* values, int count) {
  return OnCamera(__func__, camera, false, [&](Camera& target) {
    return values != nullptr && target.SetCameraPosition(const_cast<float*>(values), count);
  });
}

KELO_API float* GetCameraLookAt(unsigned int camera) {
  // Points into the camera, with no copy made: later changes show through it, the caller must not
  // free it, and it is invalid once the camera is destroyed.
  return OnCamera(__func__, camera, static_cast<float*>(nullptr),
                  [](Camera& target) { return glm::value_ptr(target.lookat_position); });
}

KELO_API float* GetCameraPosition(unsigned int camera) {
  // The cast on the failure value makes R a float*; a bare nullptr would make it nullptr_t.
  return OnCamera(__func__, camera, static_cast<float*>(nullptr),
                  [](Camera& target) { return glm::value_ptr(target.camera_position); });
}

KELO_API int CopyCameraToMemory(unsigned int camera, float* out, int capacity) {
  return CopyOut(__func__, camera, out, capacity,
                 [](Camera& target, float* to, int size) { target.GetResult_MatF17(to, size); });
}

KELO_API int CopyCameraToMemoryLookAt(unsigned int camera, float* out, int capacity) {
  return CopyOut(__func__, camera, out, capacity,
                 [](Camera& target, float* to, int size) { target.GetResult_LookAt10(to, size); });
}

KELO_API int SetCameraProjectMode(unsigned int camera, int mode) {
  return OnCamera(__func__, camera, 0, [&](Camera& target) {
    // The mode is passed on unchecked, and 1 is returned whatever the camera makes of it.
    target.SetProjectMode(mode);
    return 1;
  });
}

KELO_API int GetCameraProjectMode(unsigned int camera) {
  // A missing camera also gives 0, which a caller cannot tell from a mode of 0.
  return OnCamera(__func__, camera, 0, [](Camera& target) { return target.GetProjectMode(); });
}

}  // extern "C"
