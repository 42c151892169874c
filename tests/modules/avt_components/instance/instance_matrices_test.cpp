// The instance's model, view and projection matrices in the normal, AR and override modes, and
// the frame-by-frame walk of its placement toward the targets.
#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "modules/avt_components/instance/instance_pose_math.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"

namespace kelo::test {
namespace {

using Controller::Constants;

class Matrices : public PoseFixture {
 protected:
  void Update(Constants::RENDER_MODE mode = Constants::RENDER_MODE::Normal) {
    instance->UpdateMVPMatrix(scene, mode, view, projection, flip_view, flip_projection);
  }
  // The frame ends: the change flags are cleared.
  void EndFrame() { s().appearance_dirty = s().transform_dirty = false; }

  glm::mat4 view = glm::lookAtRH(glm::vec3(0, 140, 300), glm::vec3(0, 140, 0), glm::vec3(0, 1, 0));
  glm::mat4 projection = glm::perspectiveRH_NO(0.15f, 1.0f, 15.0f, 6000.0f);
  glm::mat4 flip_view = glm::translate(glm::mat4(1.0f), glm::vec3(0, -3, 0));
  glm::mat4 flip_projection = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
};

TEST_F(Matrices, NormalModeBuildsTheModelFromPlacementAboutTheHead) {
  s().transform_current[4] = 90.0f;
  Update();
  EXPECT_TRUE(Near3(Apply(s().model_matrix, glm::vec3(1, 0, 0)), glm::vec3(0, 0, 1)));
  EXPECT_EQ(s().view_matrix, view);
  EXPECT_EQ(s().flip_projection_matrix, flip_projection);
  EXPECT_TRUE(NearMat(s().mvp_matrix, projection * view * s().model_matrix));
  EXPECT_TRUE(NearMat(s().flip_mvp_matrix, flip_projection * flip_view * s().model_matrix));
  EXPECT_TRUE(s().transform_dirty);

  // The pivot is the head plus the offset, plus this frame's root motion when asked for.
  s().bone_original_positions["head"] = glm::vec3(0, 10, 0);
  s().rotate_center_offset = glm::vec3(0, 0, 1);
  s().root_translation_delta = glm::vec3(2, 0, 0);
  Update();
  EXPECT_TRUE(Near3(Apply(s().model_matrix, glm::vec3(0, 10, 1)), glm::vec3(0, 10, 1)));
  s().rotate_without_animation_translation = true;
  Update();
  EXPECT_TRUE(Near3(Apply(s().model_matrix, glm::vec3(2, 10, 1)), glm::vec3(2, 10, 1)));
}

TEST_F(Matrices, ScaleAboutItsCentre) {
  s().scale_size = glm::vec3(2.0f);
  s().scale_center = glm::vec3(0, -10, 0);
  Update();
  EXPECT_TRUE(NearMat(s().scale_matrix, glm::translate(glm::mat4(1.0f), glm::vec3(0, -10, 0)) *
                                            glm::scale(glm::mat4(1.0f), glm::vec3(2.0f))));
  // With a head-follow scale the translation is scale_size (c + hc (1 - hs)) - c.
  s().head_scale = 0.5f;
  s().head_scale_center = glm::vec3(0, 4, 0);
  Update();
  EXPECT_FLOAT_EQ(s().scale_matrix[1][1], 1.0f);
  EXPECT_TRUE(Near3(glm::vec3(s().scale_matrix[3]), glm::vec3(0, 2.0f * (-10.0f + 4.0f * 0.5f) + 10.0f, 0)));
}

TEST_F(Matrices, NothingChangedStopsAfterTheTargetScan) {
  Update();
  EndFrame();
  const glm::mat4 model = s().model_matrix;
  s().transform_current[0] = 50.0f;  // not through a move: no rebuild
  Update();
  EXPECT_EQ(s().model_matrix, model);
  EXPECT_FALSE(s().transform_dirty);
  // Head-follow scaling recomputes every frame.
  s().head_scale_sensitivity = 1.0f;
  Update();
  EXPECT_TRUE(s().transform_dirty);
  EXPECT_FLOAT_EQ(s().model_matrix[3][0], 50.0f);
}

TEST_F(Matrices, AMoveAdvancesOnceAFrameAndSnapsOnTheLastStep) {
  EndFrame();
  s().transform_moving[2] = true;
  s().transform_target[2] = 30.0f;
  s().transform_step[2] = 10.0f;
  for (const float expected : {10.0f, 20.0f, 30.0f}) {
    Update();
    EndFrame();
    EXPECT_FLOAT_EQ(s().transform_current[2], expected);
    EXPECT_FLOAT_EQ(s().model_matrix[3][2], expected);
  }
  // The remaining distance equalled the step: it arrived and stopped in that frame.
  EXPECT_FALSE(s().transform_moving[2]);
  Update();
  EXPECT_FALSE(s().transform_dirty);

  // Three steps of a third of 10 degrees leave a rounding short of 10 after the third: it still
  // arrives there, in the third frame.
  s().transform_moving[4] = true;
  s().transform_target[4] = 10.0f;
  s().transform_step[4] = 10.0f / 3.0f;
  for (int frame = 1; frame <= 3; ++frame) {
    Update();
    EndFrame();
  }
  EXPECT_FALSE(s().transform_moving[4]);
  EXPECT_EQ(s().transform_current[4], 10.0f);
}

TEST_F(Matrices, ArModePlacesTheModelByTheTrackedFace) {
  s().bone_original_positions["head"] = glm::vec3(0, 150, 0);
  s().face_translation = glm::vec3(1, 2, 3);
  s().face_view_matrix = glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 1, 0));
  scene->frame_width = 720;
  scene->frame_height = 1280;
  Update(Constants::RENDER_MODE::AR);
  EXPECT_EQ(s().model_matrix, glm::mat4(1.0f));
  const glm::vec3 t = glm::vec3(0, -153, -6.5f) + 16.67f * s().face_translation;
  EXPECT_TRUE(NearMat(s().view_matrix, glm::translate(glm::mat4(1.0f), t) * s().face_view_matrix));
  // The screen queries project with this frame's matrices; the instance never left the AR mode,
  // so its mirrored matrices are still the zero ones.
  EXPECT_TRUE(NearMat(s().mvp_matrix, s().projection_matrix * s().view_matrix * s().model_matrix));
  EXPECT_EQ(s().flip_view_matrix, glm::mat4(0.0f));

  // Without the head the tracked rotation turns the whole model about the AR pivot.
  s().bone_original_positions.clear();
  s().head_rotation_matrix = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 0, 1));
  Update(Constants::RENDER_MODE::AR);
  const glm::vec3 c(0, -153, -6.5f);
  EXPECT_TRUE(NearMat(s().model_matrix, glm::translate(glm::mat4(1.0f), -c) * s().head_rotation_matrix *
                                            glm::translate(glm::mat4(1.0f), c)));
}

TEST_F(Matrices, ArProjectionTakesTheTrackingFieldOfViewOrKeepsAUsableOne) {
  scene->frame_width = 720;
  scene->frame_height = 1280;
  // No tracking field of view yet: the scene's own, with its own planes.
  Update(Constants::RENDER_MODE::AR);
  const glm::mat4 own = s().projection_matrix;
  EXPECT_NE(own, glm::mat4(1.0f));
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(own[c][r]));
  EXPECT_NEAR(own[2][2], -(6000.0f + 15.0f) / (6000.0f - 15.0f), 1e-5f);

  s().face_capture_fov = 30.0f;
  Update(Constants::RENDER_MODE::AR);
  EXPECT_NE(s().projection_matrix, own);

  // A frame without size keeps the last projection.
  const glm::mat4 last = s().projection_matrix;
  scene->frame_width = 0;
  Update(Constants::RENDER_MODE::AR);
  EXPECT_EQ(s().projection_matrix, last);
}

TEST_F(Matrices, OuterMatricesReplaceEverything) {
  scene->mat_mvp_override_enable = true;
  scene->mat_model_override = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  scene->mat_view_override = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -5));
  scene->mat_proj_override = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
  scene->mat_flip_view_override = glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1));
  scene->mat_flip_proj_override = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
  s().transform_current[4] = 45.0f;
  s().scale_size = glm::vec3(3.0f);
  for (const auto mode : {Constants::RENDER_MODE::Normal, Constants::RENDER_MODE::AR}) {
    Update(mode);
    EXPECT_EQ(s().model_matrix, scene->mat_model_override);
    EXPECT_EQ(s().head_pivot_matrix, glm::mat4(1.0f));
    EXPECT_TRUE(NearMat(s().flip_mvp_matrix,
                        scene->mat_flip_proj_override * scene->mat_flip_view_override * scene->mat_model_override));
  }
}

}  // namespace
}  // namespace kelo::test
