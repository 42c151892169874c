// Placing instances and setting the scene camera by handle and by named parameters: moves over a
// bounded number of frames, clamped targets, relative steps, the outer matrices, the projection
// mode, and the view mirrored in the ground plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "modules/avt_components/controller/flip_view_matrix.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"

namespace kelo::test {
namespace {

using Controller::Constants;

// Drives one instance and its scene along two routes, the vk exports that take a handle and the
// script parameters that take a key and text, and reads the results straight from the state they
// change. A gradual move stores a target, a step and a moving flag per channel, and Update()
// carries the current value one frame further. Channels 0 to 2 hold the position, 3 to 5 the
// angles. Checks build on values left by earlier lines, so their order matters. The FlipViewMatrix
// tests work on plain matrices and need no fixture.
class Placement : public SceneInstanceTest {
 protected:
  bool Param(const std::string& key, const std::string& value) { return SetParam(key, value); }
};

TEST_F(Placement, AGradualMoveArrivesOnItsLastFrameAtTheClampedTarget) {
  // 1000 is cut to the z limit of 600 before the step is worked out, so ten frames move 60 each; a
  // step taken from the raw 1000 would be 100.
  ASSERT_EQ(vkSetInstanceTargetPositionGradually(handle, 0, 0, 1000, 10), 1);
  EXPECT_FLOAT_EQ(s().transform_target[2], 600.0f);
  for (int frame = 1; frame <= 10; ++frame) {
    SCOPED_TRACE(frame);
    // Read before the update, so the flag must still be up on entering the tenth frame and drop
    // with that frame's update.
    EXPECT_TRUE(s().transform_moving[2]);
    Update();
    EXPECT_NEAR(s().transform_current[2], 60.0f * frame, 1e-3f);
  }
  EXPECT_FALSE(s().transform_moving[2]);
  EXPECT_FLOAT_EQ(s().transform_current[2], 600.0f);

  // The non-gradual form arrives in one update.
  ASSERT_EQ(vkSetInstanceTargetAngle(handle, 90.0f), 1);
  Update();
  EXPECT_FLOAT_EQ(s().transform_current[4], 90.0f);
  EXPECT_FALSE(s().transform_moving[4]);
}

TEST_F(Placement, FrameCountsAreBoundedByTheScene) {
  // The step is the distance divided by the bounded frame count. 500 is cut to 60, and 600 / 60 =
  // 10; 0 and -7 count as one frame, so the whole 600 is one step; 3 lies inside the bounds and
  // gives 200.
  const struct {
    int frames;
    float step;  // of a move from 0 to 600
  } cases[] = {{500, 10.0f}, {60, 10.0f}, {0, 600.0f}, {-7, 600.0f}, {3, 200.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    s().transform_current[2] = 0.0f;
    ASSERT_EQ(vkSetInstanceTargetPositionGradually(handle, 0, 0, 600, c.frames), 1);
    EXPECT_FLOAT_EQ(s().transform_step[2], c.step);
  }
  // A lower bound above the upper one wins.
  scene->move_frame_count_min = 80;
  s().transform_current[2] = 0.0f;
  // 10 frames are raised to 80, and 600 / 80 = 7.5; had the upper bound of 60 been applied last,
  // the step would be 10.
  ASSERT_EQ(vkSetInstanceTargetPositionGradually(handle, 0, 0, 600, 10), 1);
  EXPECT_FLOAT_EQ(s().transform_step[2], 7.5f);
}

TEST_F(Placement, RangeScaleAndPivotSettings) {
  ASSERT_EQ(vkSetInstanceTargetPosition(handle, 500, 0, 0), 1);
  EXPECT_FLOAT_EQ(s().transform_target[0], 200.0f);
  // A new range leaves the existing target; only the next one is clamped to it.
  ASSERT_EQ(vkSetInstanceTargetPositionRange(handle, -10, -10, -10, 10, 10, 10), 1);
  EXPECT_FLOAT_EQ(s().transform_target[0], 200.0f);
  ASSERT_EQ(vkSetInstanceTargetPosition(handle, 500, -500, 5), 1);
  EXPECT_EQ(std::vector<float>(s().transform_target.begin(), s().transform_target.begin() + 3),
            (std::vector<float>{10, -10, 5}));

  // Lowered first, so that the check below shows the scale call itself raising it.
  s().transform_dirty = false;
  ASSERT_EQ(vkSetInstanceScale(handle, 1, 2, 3, 4), 1);
  EXPECT_EQ(s().scale_center, glm::vec3(1, 2, 3));
  EXPECT_EQ(s().scale_size, glm::vec3(4));
  EXPECT_TRUE(s().transform_dirty);
  ASSERT_EQ(vkEnableInstanceRotateWithoutAnimationTranslation(handle, 2), 1);
  EXPECT_TRUE(s().rotate_without_animation_translation);

  // An instance handle that names nothing changes nothing.
  for (int (*call)(int, float) : {vkSetInstanceTargetAngle}) EXPECT_EQ(call(handle + 1000, 5.0f), 0);
  EXPECT_EQ(vkSetInstanceScale(handle + 1000, 0, 0, 0, 9), 0);
  EXPECT_EQ(s().scale_size, glm::vec3(4));
}

TEST_F(Placement, SceneCameraOperationsNeedASceneHandle) {
  ASSERT_EQ(vkSetProjectionMatrixZnear(scene_handle, 2.0f), 1);
  ASSERT_EQ(vkSetProjectionMatrixZfar(scene_handle, 900.0f), 1);
  ASSERT_EQ(vkSetViewMatrix(scene_handle, 1, 2, 3, 4, 5, 6, 0, 0, 1), 1);
  EXPECT_EQ(scene->znear, 2.0f);
  EXPECT_EQ(scene->zfar, 900.0f);
  EXPECT_EQ(scene->render_camera_position, glm::vec3(1, 2, 3));
  EXPECT_EQ(scene->render_center_position, glm::vec3(4, 5, 6));
  EXPECT_EQ(scene->render_camera_up, glm::vec3(0, 0, 1));
  EXPECT_TRUE(scene->camera_dirty);
  // A handle whose low byte is not 1 is no scene handle, even an instance's.
  EXPECT_EQ(vkSetProjectionMatrixZnear(scene_handle + 1, 7.0f), 0);
  // Adding 256 leaves the low byte at 1, so this number has the form of a scene handle but names
  // no scene.
  EXPECT_EQ(vkSetProjectionMatrixZnear(scene_handle + 256, 7.0f), 0);
  EXPECT_EQ(scene->znear, 2.0f);
}

TEST_F(Placement, RelativeStepsActAtOnceUnlessTheirChannelMoves) {
  // The value counts turns and runs against the angle's sign: 0.25 * -360 = -90. The full turn
  // added below gives -90 - 360 = -450.
  ASSERT_TRUE(Param("rot_delta", "0.25"));
  EXPECT_FLOAT_EQ(s().transform_current[4], -90.0f);
  ASSERT_EQ(vkSetInstanceRotDelta(handle, 1.0f), 1);
  EXPECT_FLOAT_EQ(s().transform_current[4], -450.0f);  // no limit on turns

  ASSERT_TRUE(Param("translate_delta", "100"));
  EXPECT_FLOAT_EQ(s().transform_current[1], 800.0f);  // the top of the y range

  // Sets channel 2 moving, the one scale_delta works on. No Update() follows, so the current value
  // is still 0 and a step that got through would show.
  ASSERT_EQ(vkSetInstanceTargetPositionGradually(handle, 0, 0, 300, 10), 1);
  LogCapture log;
  EXPECT_FALSE(Param("scale_delta", "1"));  // refused, and reported as such
  EXPECT_FLOAT_EQ(s().transform_current[2], 0.0f);
  EXPECT_TRUE(log.Has("ParamSetterScaleDelta: call failed")) << log.text();
}

TEST_F(Placement, TargetsByScriptWaitForResetAll) {
  ASSERT_TRUE(Param("target_position", "[5]"));
  EXPECT_EQ(std::vector<float>(s().transform_target.begin(), s().transform_target.begin() + 3),
            (std::vector<float>{5, 0, 0}));
  ASSERT_TRUE(Param("target_angle_xyz", "[10, 20]"));
  EXPECT_FLOAT_EQ(s().transform_target[4], 20.0f);
  EXPECT_FLOAT_EQ(s().transform_target[5], 0.0f);
  // These script keys store targets without starting a move; the channels begin to move with
  // reset_all, which supplies the frame count.
  EXPECT_FALSE(s().transform_moving[0]);

  // 2.9 is cut to 2, not rounded to 3: the step is 5 / 2 = 2.5, and two updates reach the target.
  ASSERT_TRUE(Param("reset_all", "2.9"));  // two frames
  EXPECT_TRUE(s().transform_moving[0] && s().transform_moving[5]);
  EXPECT_FLOAT_EQ(s().transform_step[0], 2.5f);
  Update();
  Update();
  EXPECT_FLOAT_EQ(s().transform_current[0], 5.0f);
  EXPECT_FLOAT_EQ(s().transform_current[3], 10.0f);

  // target_scale writes channel 2, the z position, and is held to the same limit of 600.
  ASSERT_TRUE(Param("target_scale", "9000"));
  EXPECT_FLOAT_EQ(s().transform_target[2], 600.0f);
  ASSERT_TRUE(Param("target_position_range", "[-1, -2]"));
  EXPECT_EQ(s().model_move_range_min, glm::vec3(-1, -2, -3000));
}

TEST_F(Placement, OuterMatricesNeedSixteenValues) {
  const auto values = [](int n) {
    std::string list = "[";
    for (int i = 0; i < n; ++i) list += (i ? "," : "") + std::to_string(i + 1);
    return list + "]";
  };
  // SetParam still reports success for a list that is too short, so the refusal has to be read
  // from the matrix, which stays the identity.
  ASSERT_TRUE(Param("mat_model_override", values(15)));
  EXPECT_EQ(scene->mat_model_override, glm::mat4(1.0f));
  ASSERT_TRUE(Param("mat_model_override", values(17)));
  EXPECT_FLOAT_EQ(scene->mat_model_override[0][0], 1.0f);
  EXPECT_FLOAT_EQ(scene->mat_model_override[3][3], 16.0f);

  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  ASSERT_EQ(vkSetOuterViewMatrix(scene_handle, view), 1);
  EXPECT_EQ(scene->mat_view_override[3], glm::vec4(4, 5, 6, 1));
  EXPECT_EQ(vkSetOuterProjectionMatrix(scene_handle, nullptr), 0);
  ASSERT_EQ(vkEnableOuterMVPMatrix(scene_handle, 1), 1);
  EXPECT_TRUE(scene->mat_mvp_override_enable);
}

TEST_F(Placement, ProjectionModeAndCameraVectors) {
  // The value is rounded to the nearest integer, and the rows depend on their order: 1.6 rounds to
  // 2, which is refused and leaves the 1 of the first row, -0.4 rounds to 0, and 7 is refused and
  // leaves that 0.
  const struct {
    const char* value;
    int mode;
  } cases[] = {{"0.6", 1}, {"1.6", 1}, {"-0.4", 0}, {"7", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    scene->camera_dirty = false;
    ASSERT_TRUE(Param("project_mode", c.value));
    EXPECT_EQ(scene->project_mode, c.mode);
    EXPECT_TRUE(scene->camera_dirty);  // also when the mode is refused
  }
  ASSERT_EQ(vkEnableOrthogonalProjection(scene_handle, 1), 1);
  EXPECT_EQ(scene->project_mode, 1);

  LogCapture log;
  ASSERT_TRUE(Param("render_camera_position", "[1, 2]"));
  EXPECT_EQ(scene->render_camera_position, glm::vec3(0, 140, 300));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(render_camera_position): value size error = 2")) << log.text();
  ASSERT_TRUE(Param("render_camera_up", "[0, 0, 1]"));
  EXPECT_EQ(scene->render_camera_up, glm::vec3(0, 0, 1));
  ASSERT_EQ(vkSetProjectionMatrixFov(scene_handle, 30.0f), 1);
  EXPECT_EQ(scene->render_fov, 30.0f);
  ASSERT_TRUE(Param("zfar", "700"));
  EXPECT_EQ(scene->zfar, 700.0f);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(zfar): zfar = 700"));
}

TEST(FlipViewMatrix, MirrorsTheCameraInTheGroundPlane) {
  const glm::mat4 view = glm::lookAtRH(glm::vec3(0, 1, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  // The second argument is the plane's height h, and a point at height y maps to 2h - y: the eye
  // at 1 goes to -1 for h = 0 and to 3 for h = 2.
  const glm::mat4 flip = Controller::GetFlipViewMatrix(view, 0.0f);
  const glm::mat4 camera = glm::inverse(flip);
  EXPECT_TRUE(Near3(glm::vec3(camera[3]), glm::vec3(0, -1, 5)));
  // The unmirrored up axis is (0, 5, -1) / sqrt(26) = (0, 0.98058, -0.19612); the mirror negates
  // its y.
  EXPECT_TRUE(Near3(glm::vec3(camera[1]), glm::vec3(0, -0.98058f, -0.19612f)));
  // A pure mirror would keep x at +1 and leave the axes left-handed; reversing x makes them a
  // rotation again.
  EXPECT_TRUE(Near3(glm::vec3(camera[0]), glm::vec3(-1, 0, 0)));  // its x axis is reversed

  // With the projection's first column negated, a point shows where the unmirrored camera shows
  // its reflection.
  const glm::mat4 projection = glm::perspectiveRH_NO(0.8f, 1.0f, 0.1f, 100.0f);
  glm::mat4 flipped = projection;
  // Makes up for the reversed x axis; without it the image would be swapped left to right.
  flipped[0] = -flipped[0];
  const glm::vec4 a = flipped * flip * glm::vec4(0.3f, 0.4f, 0.2f, 1.0f);
  const glm::vec4 b = projection * view * glm::vec4(0.3f, -0.4f, 0.2f, 1.0f);
  EXPECT_TRUE(Near3(glm::vec3(a) / a.w, glm::vec3(b) / b.w));

  // A mirror plane above the ground moves the eye with it.
  EXPECT_TRUE(Near3(glm::vec3(glm::inverse(Controller::GetFlipViewMatrix(view, 2.0f))[3]), glm::vec3(0, 3, 5)));
}

TEST(FlipViewMatrix, WithoutAMirroredViewTheViewStays) {
  EXPECT_EQ(Controller::GetFlipViewMatrix(glm::mat4(0.0f), 0.0f), glm::mat4(0.0f));
  // A camera looking straight down: its mirror looks straight up, still a finite view.
  const glm::mat4 view = glm::lookAtRH(glm::vec3(0, 5, 0), glm::vec3(0), glm::vec3(0, 0, -1));
  const glm::mat4 flip = Controller::GetFlipViewMatrix(view, 0.0f);
  // The view direction is parallel to y here. Taking y as the up vector would normalise a zero
  // cross product and give NaN, so all sixteen elements are checked.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(flip[c][r]));
  EXPECT_TRUE(Near3(glm::vec3(glm::inverse(flip)[3]), glm::vec3(0, -5, 0)));
}

}  // namespace
}  // namespace kelo::test
