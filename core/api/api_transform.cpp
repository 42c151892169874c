// Exports of the three orientation states, the rotation mode and the device orientation. They
// take the global mutex: a frame reads these states throughout.
#include "core/api/api_guard.h"
#include "core/frame/frame_transform.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "utils/log.h"

namespace {

// Takes no lock, so callers must hold the global mutex, as the export and ConvertMatrix do. Only
// the flags change here; the stored flips and rotation are left as they were.
void SetTextureMatrixState(bool enable) {
  KLOGD(LOG_MODULE_PIPE, "vkSetInputCameraTextureMatrixState(isEnable:{})", enable);
  g_context.m_tex_mat.enabled = enable ? 1 : 0;
  g_context.m_tex_mat.follows = 0;  // the host's own setting now
}

// Unlike the texture state, this one also drives the result transform: the stored matrix while
// enabled, no turn while disabled. The global mutex must be held.
void SetBufferMatrixState(bool enable) {
  KLOGD(LOG_MODULE_PIPE, "vkSetInputCameraBufferMatrixState(isEnable:{})", enable);
  g_context.m_buf_mat.enabled = enable ? 1 : 0;
  g_context.m_buf_mat.follows = 0;
  SetResultTransform(enable ? g_context.m_buf_mat.transform() : TRANSFORM_TURN_0);
}

}  // namespace

extern "C" {

KELO_API void vkSetInputCameraMatrix(int flip_x, int flip_y, int rotation_mode) {
  kelo::LockedApiCall("vkSetInputCameraMatrix",
                      [&] { g_context.m_tex_mat.SetInputMatrix(flip_x, flip_y, rotation_mode); });
}

KELO_API void vkSetInputCameraTextureMatrix(TRANSFORM_MATRIX t) {
  kelo::LockedApiCall("vkSetInputCameraTextureMatrix", [&] { g_context.m_tex_mat.SetInputMatrixState(t); });
}

KELO_API void vkSetInputCameraTextureMatrixState(bool enable) {
  kelo::LockedApiCall("vkSetInputCameraTextureMatrixState", [&] { SetTextureMatrixState(enable); });
}

KELO_API void vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX t) {
  kelo::LockedApiCall("vkSetInputCameraBufferMatrix", [&] {
    g_context.m_buf_mat.SetInputMatrixState(t);
    // Read back from the state just stored, so it has to follow SetInputMatrixState or results
    // would use the previous matrix.
    SetResultTransform(g_context.m_buf_mat.transform());
  });
}

KELO_API void vkSetInputCameraBufferMatrixState(bool enable) {
  kelo::LockedApiCall("vkSetInputCameraBufferMatrixState", [&] { SetBufferMatrixState(enable); });
}

KELO_API void vkSetOutputMatrix(TRANSFORM_MATRIX t) {
  kelo::LockedApiCall("vkSetOutputMatrix", [&] { g_context.m_out_mat.SetOutputMatrixState(t); });
}

KELO_API void vkSetOutputMatrixState(bool enable) {
  kelo::LockedApiCall("vkSetOutputMatrixState", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetOutputMatrixState(isEnable:{})", enable);
    g_context.m_out_mat.enabled = enable ? 1 : 0;
  });
}

// TrackRecord copies this value into the record of every tracking call.
KELO_API void vkSetDefaultRotationMode(int mode) {
  kelo::LockedApiCall("vkSetDefaultRotationMode", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetDefaultRotationMode({})", mode);
    g_context.m_rotation_mode = mode;
  });
}

KELO_API int vkGetCurrentRotationMode(void) {
  return kelo::LockedApiCall("vkGetCurrentRotationMode", 0, [] { return g_context.m_rotation_mode; });
}

KELO_API int vkSetDeviceOrientation(int orientation) {
  KLOGD(LOG_MODULE_PIPE, "vkSetDeviceOrientation({})", orientation);
  // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and fails just
  // as 4 does. On success the orientation itself is returned, so 0 is a success and -1 the
  // failure.
  if (static_cast<unsigned>(orientation) > 3u) {
    KLOGE(LOG_MODULE_PIPE, "orientation is illegal:{}", orientation);
    return -1;
  }
  return kelo::LockedApiCall("vkSetDeviceOrientation", -1, [&] {
    g_context.m_device_orientation = orientation;
    return orientation;
  });
}

// Has no effect on any state.
KELO_API void vkSetDefalutOrientation(void) {}

// Reports 0 by 0 for any non-null pointer, which must have room for two ints. No lock is needed,
// since no shared state is read.
KELO_API void vkGetCameraImageSize(int* size) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  KLOGD(LOG_MODULE_PIPE, "vkGetCameraImageSize called");
  if (!size) {
    KLOGE(LOG_MODULE_PIPE, "vkGetCameraImageSize: null size");
    return;
  }
  size[0] = 0;
  size[1] = 0;
}

}  // extern "C"

// Stands outside the extern "C" block and so has C++ linkage. The three outputs are written only
// inside the locked call.
KELO_API void vkGetInputCameraMatrix(int& flip_x, int& flip_y, int& rotation_mode) {
  kelo::LockedApiCall("vkGetInputCameraMatrix", [&] {
    flip_x = g_context.m_tex_mat.flip_x;
    flip_y = g_context.m_tex_mat.flip_y;
    rotation_mode = g_context.m_tex_mat.rotation_mode;
  });
}

// Copies one input matrix to the other, and only when the source is enabled and the destination is
// not. With both or neither enabled nothing changes, so a matrix already in use is not
// overwritten. The source stays enabled.
KELO_API void ConvertMatrix(bool to_texture) {
  kelo::LockedApiCall("ConvertMatrix", [&] {
    if (to_texture) {
      if (!g_context.m_buf_mat.enabled || g_context.m_tex_mat.enabled) return;
      SetTextureMatrixState(true);
      g_context.m_tex_mat.SetInputMatrixState(g_context.m_buf_mat.transform());
      return;
    }
    if (!g_context.m_tex_mat.enabled || g_context.m_buf_mat.enabled) return;
    SetBufferMatrixState(true);
    g_context.m_buf_mat.SetInputMatrixState(g_context.m_tex_mat.transform());
    // SetBufferMatrixState above set the result transform from the old buffer matrix, so it has to
    // be set again once the texture matrix has been copied in.
    SetResultTransform(g_context.m_buf_mat.transform());
  });
}
