// A scene's camera animation as a host and a script drive it: two camera bundles bound to the
// scene, frames of the main loop on the host's clock, and what the scene camera then shows (its
// view matrix) beside what the getters report: the frame played, pause and start, the cross-fade
// and its time, the progress keys, playing once, reset and the active switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/api/kelo_avatar_api.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

constexpr int kFrames = 5;
constexpr float kFps = 25.0f, kStep = 1.0f / kFps;

std::string Floats(const std::vector<float>& values) {
  std::string bytes(values.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// A camera bundle whose camera stands at x = x0 + dx * frame, looking along -z at height 140.
PackageEntries CameraBundle(float x0, float dx, const std::string& keys = "") {
  std::vector<float> position, lookat, up, fov;
  for (int i = 0; i < kFrames; ++i) {
    const float x = x0 + dx * float(i);
    position.insert(position.end(), {x, 140.0f, 300.0f});
    lookat.insert(lookat.end(), {x, 140.0f, 0.0f});
    up.insert(up.end(), {0.0f, 1.0f, 0.0f});
    fov.push_back(30.0f);
  }
  return {{"builtin_info.json", R"({"name": "camera"})"},
          {"globals.json", R"({"name": "camera_res"})"},
          {"anim.json", "{\"frame_num\": " + std::to_string(kFrames) + ", \"fps\": 25, \"isLoop\": true" +
                            (keys.empty() ? "" : ", " + keys) + "}"},
          {"anim_camera_position.bin", Floats(position)},
          {"anim_lookat_position.bin", Floats(lookat)},
          {"anim_camera_up.bin", Floats(up)},
          {"anim_camera_fov.bin", Floats(fov)}};
}

class CameraAnimation : public SceneInstanceTest {
 protected:
  void SetUp() override {
    SceneInstanceTest::SetUp();
    // The frame size the main loop takes from the context.
    g_context.m_output_image_size = {320, 180};
    g_context.g_image_w = 320;
    g_context.g_image_h = 180;
    walking_ = CreateItem(CameraBundle(0.0f, 10.0f));
    still_ = CreateItem(CameraBundle(-100.0f, 0.0f));
    ASSERT_GT(walking_, 0);
    ASSERT_GT(still_, 0);
    ASSERT_EQ(Bind(scene->handle, walking_), 1);
    ASSERT_EQ(Bind(scene->handle, still_), 1);
    ASSERT_EQ(vkEnableControlTimeUpdate(scene_handle, 1), 1);
  }
  void TearDown() override {
    g_context.m_output_image_size = {0, 0};
    g_context.g_image_w = g_context.g_image_h = 0;
    SceneInstanceTest::TearDown();
  }
  // One main-loop frame at the scene time t; the x of the camera the scene then shows.
  float FrameAt(float t) {
    EXPECT_EQ(vkSetCurrentTime(scene_handle, t), 1);
    EXPECT_TRUE(Manager().MainLoop());
    // The view looks along -z unturned: its translation is minus the camera's position.
    return -scene->mat_view[3][0];
  }

  int walking_ = 0, still_ = 0;
};

TEST_F(CameraAnimation, ThePlayedCameraDrivesTheViewAndItsGettersFrameByFrame) {
  EXPECT_EQ(vkGetCameraAnimationFrameNumber(scene_handle, walking_), kFrames);
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, walking_), 1);
  EXPECT_NEAR(FrameAt(1.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(FrameAt(1.0f + 2 * kStep), 20.0f, 1e-2f);
  const float progress = vkGetCameraAnimationProgress(scene_handle, walking_);
  EXPECT_GT(progress, 0.0f);
  EXPECT_LT(progress, 1.0f);
  // Paused, the camera holds however time goes; started again it goes on from where it was.
  EXPECT_EQ(vkPauseCameraAnimation(scene_handle), 1);
  EXPECT_NEAR(FrameAt(1.5f), 20.0f, 1e-2f);
  EXPECT_FLOAT_EQ(vkGetCameraAnimationProgress(scene_handle, walking_), progress);
  EXPECT_EQ(vkStartCameraAnimation(scene_handle), 1);
  EXPECT_NEAR(FrameAt(1.6f), 20.0f, 1e-2f);
  EXPECT_NEAR(FrameAt(1.6f + kStep), 30.0f, 1e-2f);
  // Reset: back to the first frame.
  EXPECT_EQ(vkResetCameraAnimation(scene_handle), 1);
  EXPECT_NEAR(FrameAt(2.0f), 0.0f, 1e-3f);
  // The other camera, cut to at once without a transition time (a second by default).
  EXPECT_EQ(vkSetCameraAnimationTransitionTime(scene_handle, 0.0f), 1);
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, still_), 1);
  EXPECT_NEAR(FrameAt(2.0f + kStep), -100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(vkGetCameraAnimationTransitionProgress(scene_handle), -1.0f);
}

TEST_F(CameraAnimation, ATransitionTimeCrossFadesFromTheCameraBefore) {
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, still_), 1);
  EXPECT_NEAR(FrameAt(1.0f), -100.0f, 1e-3f);
  EXPECT_EQ(vkSetCameraAnimationTransitionTime(scene_handle, 0.4f), 1);
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, walking_), 1);
  FrameAt(1.0f);
  const float half = FrameAt(1.2f);
  EXPECT_NEAR(vkGetCameraAnimationTransitionProgress(scene_handle), 0.5f, 1e-3f);
  EXPECT_GT(half, -100.0f);
  EXPECT_LT(half, 0.0f);
  FrameAt(1.6f);
  EXPECT_FLOAT_EQ(vkGetCameraAnimationTransitionProgress(scene_handle), -1.0f);
  // The script key places a running fade by its progress instead of by time.
  EXPECT_TRUE(SetParam("camera_animation_transition_time", "1"));
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, still_), 1);
  EXPECT_TRUE(SetParam("set_camera_animation_use_transition_progress", "1"));
  EXPECT_TRUE(SetParam("set_camera_animation_transition_progress", "0.25"));
  const float quarter = FrameAt(1.7f);
  EXPECT_NEAR(vkGetCameraAnimationTransitionProgress(scene_handle), 0.25f, 1e-3f);
  FrameAt(2.5f);  // time does not move it on
  EXPECT_NEAR(vkGetCameraAnimationTransitionProgress(scene_handle), 0.25f, 1e-3f);
  EXPECT_NEAR(FrameAt(2.5f), quarter, 1e-3f);
}

TEST_F(CameraAnimation, TheProgressKeysPlaceTheClipAndPlayingOnceHoldsItsEnd) {
  EXPECT_TRUE(SetParam("play_camera_animation", std::to_string(walking_)));
  EXPECT_TRUE(SetParam("set_camera_animation_use_progress", "1"));
  // Half of the clip's five frames: between the third and the fourth.
  EXPECT_TRUE(SetParam("set_camera_animation_progress", "0.5"));
  EXPECT_NEAR(FrameAt(1.0f), 25.0f, 1e-2f);
  EXPECT_NEAR(FrameAt(3.0f), 25.0f, 1e-2f);  // time does not move it
  EXPECT_TRUE(SetParam("set_camera_animation_use_progress", "0"));

  // Once: the last frame holds after the end; looping, the clip comes round again.
  EXPECT_EQ(vkPlayCameraAnimationOnce(scene_handle, walking_), 1);
  FrameAt(4.0f);
  EXPECT_NEAR(FrameAt(4.0f + 10 * kStep), 40.0f, 1e-2f);
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, walking_), 1);
  FrameAt(5.0f);
  EXPECT_LT(FrameAt(5.0f + 6 * kStep), 40.0f);
}

TEST_F(CameraAnimation, SwitchedOffTheSceneKeepsItsOwnCamera) {
  EXPECT_EQ(vkPlayCameraAnimation(scene_handle, still_), 1);
  EXPECT_NEAR(FrameAt(1.0f), -100.0f, 1e-3f);
  EXPECT_EQ(vkEnableCameraAnimation(scene_handle, 0), 1);
  EXPECT_EQ(vkSetViewMatrix(scene_handle, 7, 140, 300, 7, 140, 0, 0, 1, 0), 1);
  EXPECT_NEAR(FrameAt(1.1f), 7.0f, 1e-3f);
  EXPECT_EQ(vkEnableCameraAnimation(scene_handle, 1), 1);
  EXPECT_NEAR(FrameAt(1.2f), -100.0f, 1e-3f);
}

}  // namespace
}  // namespace kelo::test
