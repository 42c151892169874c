// The orientation and the tracking camera the script functions and passes read: the camera is the
// AI wrapper's, refreshed by each frame's inference.
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/hmath.h"
#include "utils/log.h"

int KeloContext::GetAlignedMode() const {
  int d = HMath::TurnDifference(m_buf_mat.rotation_mode, m_rotation_mode);
  if (m_buf_mat.flip_x != 0 && (d == 1 || d == 3)) d = 4 - d;
  return d;
}

float KeloContext::GetTrackingFOV() {
  const float fov = VkAIWrapper::Instance().FaceFov();
  KLOGD(LOG_MODULE_PIPE, "KeloContext::GetTrackingFOV->{}", fov);
  return fov;
}

float KeloContext::GetFocalLength() { return VkAIWrapper::Instance().FocalLength(); }
