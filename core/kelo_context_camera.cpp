// The orientation and tracking camera the script functions read, until the AI wrapper gives
// the camera.
#include "core/kelo_context.h"
#include "core/tracking_camera.h"
#include "utils/hmath.h"
#include "utils/log.h"

namespace kelo {

TrackingCamera& TrackingCameraSeam() {
  static TrackingCamera camera;
  return camera;
}

}  // namespace kelo

int KeloContext::GetAlignedMode() const {
  int d = HMath::TurnDifference(m_buf_mat.rotation_mode, m_rotation_mode);
  if (m_buf_mat.flip_x != 0 && (d == 1 || d == 3)) d = 4 - d;
  return d;
}

float KeloContext::GetTrackingFOV() {
  const float fov = kelo::TrackingCameraSeam().fov;
  KLOGD(LOG_MODULE_PIPE, "KeloContext::GetTrackingFOV->{}", fov);
  return fov;
}

float KeloContext::GetFocalLength() { return kelo::TrackingCameraSeam().focal_length; }
