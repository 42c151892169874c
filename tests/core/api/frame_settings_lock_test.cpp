// The orientation, working-size and crop setters wait for a frame that holds the global mutex,
// so a host thread cannot change them in the middle of a frame.
#include <gtest/gtest.h>

#include <functional>

#include "core/kelo_context.h"
#include "tests/core/api/global_mutex_wait.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"

namespace kelo::test {
namespace {

TEST(FrameSettingsLock, SettersWaitForTheFrame) {
  const std::pair<const char*, std::function<void()>> setters[] = {
      {"vkSetInputCameraMatrix", [] { vkSetInputCameraMatrix(1, 0, 1); }},
      {"vkSetInputCameraBufferMatrixState", [] { vkSetInputCameraBufferMatrixState(false); }},
      {"vkSetOutputMatrixState", [] { vkSetOutputMatrixState(false); }},
      {"vkSetDefaultRotationMode", [] { vkSetDefaultRotationMode(0); }},
      {"vkSetOutputResolution", [] { vkSetOutputResolution(0, 0); }},
      {"vkSetCropState", [] { vkSetCropState(0); }},
      {"ConvertMatrix", [] { ConvertMatrix(true); }},
  };
  for (const auto& [name, set] : setters) ExpectWaitsForTheFrame(name, set);
  g_context.m_tex_mat.SetInputMatrix(0, 0, 0);
  g_context.m_tex_mat.enabled = 0;
}

}  // namespace
}  // namespace kelo::test
