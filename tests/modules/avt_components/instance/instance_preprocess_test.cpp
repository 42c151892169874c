// The tracked head and eye pose as the instance's head, root, eye and AR view matrices, its
// head-follow scale and the body root correction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/ext/matrix_transform.hpp>

#include "core/kelo_context.h"
#include "modules/avt_components/instance/instance_pose_math.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"

namespace kelo::test {
namespace {

using Controller::Constants;

const glm::vec3 kHead(0.0f, 1.5f, 0.0f);
const float kHalf = std::sqrt(0.5f);
const glm::vec4 kQuarterTurnZ(0.0f, 0.0f, kHalf, kHalf);

class Preprocess : public PoseFixture {
 protected:
  ~Preprocess() override {
    g_context.m_rotation_mode = 0;
    g_context.m_buf_mat.Reset();
  }
  void Run(Constants::RENDER_MODE mode) { instance->Preprocess(scene, nullptr, mode); }
};

TEST_F(Preprocess, NormalModeTurnsTheHeadAboutItsBindPosition) {
  s().bone_original_positions["head"] = kHead;
  s().face_rotation = kQuarterTurnZ;
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_TRUE(Near3(Apply(s().face_head_matrix, kHead), kHead));
  EXPECT_TRUE(Near3(Apply(s().face_head_matrix, kHead + glm::vec3(1, 0, 0)), kHead + glm::vec3(0, 1, 0)));
  EXPECT_TRUE(NearMat(s().head_rotation_matrix, Controller::QuaternionMatrix(kQuarterTurnZ)));

  // Rotating about the configured centre ignores the head bone.
  s().enable_rotation_by_center_face_processor = true;
  s().head_scale_center = glm::vec3(5, 0, 0);
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_TRUE(Near3(Apply(s().face_head_matrix, glm::vec3(5, 0, 0)), glm::vec3(5, 0, 0)));

  // Without the head bone the rotation is the plain one, and the key is added to the scene's map.
  scene->bone_group.bone_name_map.erase("Head_M");
  s().enable_rotation_by_center_face_processor = false;
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_TRUE(NearMat(s().face_head_matrix, Controller::QuaternionMatrix(kQuarterTurnZ)));
  ASSERT_EQ(scene->bone_group.bone_name_map.count("Head_M"), 1u);
  EXPECT_EQ(scene->bone_group.bone_name_map["Head_M"], "");
}

TEST_F(Preprocess, ArModeRollsByTheFramesTurnAgainstTheInputOrientation) {
  s().bone_original_positions["head"] = kHead;
  s().bone_original_positions["root"] = glm::vec3(0.0f);
  s().face_rotation = glm::vec4(0, 0, 0, 1);
  g_context.m_rotation_mode = 1;
  s().input_transform_set = true;
  s().input_transform.rotation_mode = 0;
  const struct {
    int flip_x;
    glm::vec3 x_axis_goes_to;  // where the root matrix puts h + x
  } cases[] = {{0, {0, -1, 0}}, {1, {0, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flip_x);
    s().input_transform.flip_x = c.flip_x;
    Run(Constants::RENDER_MODE::AR);
    EXPECT_TRUE(Near3(Apply(s().face_root_matrix, kHead + glm::vec3(1, 0, 0)), kHead + c.x_axis_goes_to));
    // The head turns the other way, undoing the root's roll.
    EXPECT_TRUE(Near3(Apply(s().face_head_matrix, kHead + glm::vec3(1, 0, 0)), kHead - c.x_axis_goes_to));
    EXPECT_TRUE(Near3(Apply(s().face_head_matrix, kHead), kHead));
  }
  // Without its own orientation the instance takes the context's.
  s().input_transform_set = false;
  g_context.m_buf_mat.rotation_mode = 1;
  Run(Constants::RENDER_MODE::AR);
  EXPECT_TRUE(NearMat(s().face_root_matrix, glm::mat4(1.0f)));
}

TEST_F(Preprocess, ArModeWithMissingBonesFallsBack) {
  s().face_rotation = kQuarterTurnZ;
  g_context.m_rotation_mode = 1;
  const glm::mat4 r = Controller::QuaternionMatrix(kQuarterTurnZ);

  // Head without root: no roll, the root untouched, the view still corrected.
  s().bone_original_positions["head"] = kHead;
  Run(Constants::RENDER_MODE::AR);
  EXPECT_TRUE(NearMat(s().face_root_matrix, glm::mat4(1.0f)));
  EXPECT_TRUE(Near3(Apply(s().face_head_matrix, kHead), kHead));
  EXPECT_TRUE(Near3(Apply(s().face_head_matrix, kHead + glm::vec3(1, 0, 0)), kHead + glm::vec3(0, 1, 0)));
  // For a unit rotation the view is the translation (R - I)(p + h).
  const glm::vec3 p = scene->male_translation_ar_mode_for_face_detector;
  const glm::vec3 shift = glm::vec3(r * glm::vec4(p + kHead, 0.0f)) - (p + kHead);
  EXPECT_TRUE(NearMat(s().face_view_matrix, glm::translate(glm::mat4(1.0f), shift), 1e-3f));

  // No head: the plain rotation, no root or view correction.
  s().bone_original_positions.clear();
  Run(Constants::RENDER_MODE::AR);
  EXPECT_TRUE(NearMat(s().face_head_matrix, r));
  EXPECT_TRUE(NearMat(s().face_root_matrix, glm::mat4(1.0f)));
  EXPECT_TRUE(NearMat(s().face_view_matrix, glm::mat4(1.0f)));
}

TEST_F(Preprocess, HeadFollowScaleIsBoundedAndFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float ref_z, z, exponent, expected;
  } cases[] = {
      {2.0f, 1.0f, 1.0f, 1.5f},   // 2 is bounded to the range's top
      {0.6f, 1.0f, 1.0f, 0.6f},   // inside the range
      {0.1f, 1.0f, 1.0f, 0.5f},   // bounded to the range's bottom
      {2.0f, 0.0f, 1.0f, 1.0f},   // no depth: no scale
      {2.0f, nan, 1.0f, 1.0f},    // no depth either
      {-2.0f, 1.0f, 0.5f, 1.0f},  // the power has no real value: no scale
  };
  s().head_scale_range = glm::vec2(0.5f, 1.5f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref_z);
    s().head_ref_translation.z = c.ref_z;
    s().face_translation.z = c.z;
    s().head_scale_sensitivity = c.exponent;
    Run(Constants::RENDER_MODE::Normal);
    EXPECT_FLOAT_EQ(s().head_scale, c.expected);
  }
  // The AR mode keeps the last normal-mode scale.
  s().head_scale = 0.7f;
  Run(Constants::RENDER_MODE::AR);
  EXPECT_FLOAT_EQ(s().head_scale, 0.7f);
}

TEST_F(Preprocess, EyeDeltaActsOnlyAboveAThousandthOfADegree) {
  s().eye_rotation = glm::vec4(0, 0, 0, 1);
  s().eye_rotation_delta = glm::vec3(0.0005f, 0.0f, 0.0f);
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_EQ(s().face_eye_matrix, glm::mat4(1.0f));

  s().eye_rotation_delta = glm::vec3(0.0f, 0.0f, 0.002f);
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_NE(s().face_eye_matrix, glm::mat4(1.0f));

  // The delta acts first, then the inverse of the tracked eye rotation.
  s().eye_rotation = kQuarterTurnZ;
  s().eye_rotation_delta = glm::vec3(0.0f, 0.0f, 90.0f);
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_TRUE(Near3(Apply(s().face_eye_matrix, glm::vec3(1, 0, 0)), glm::vec3(1, 0, 0)));
}

TEST_F(Preprocess, BodyRootCorrectionNeedsAFollowingRetargeterAndAWholeBlock) {
  scene->retargeter_buffer = RiggingBuffer();
  instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  s().retargeter.SetTargetFollowMode(static_cast<VKAI_HumanFollowMode>(1));
  scene->render_camera_position = glm::vec3(1, 2, 3);
  s().transform_current = {11, 12, 13, 0, 0, 0};
  s().human_processor_type = 0;
  s().body_tracked = 1;
  s().body_root_bone_index = 1;
  s().body_pose_data.assign(32, 0.0f);
  Run(Constants::RENDER_MODE::Normal);
  EXPECT_FLOAT_EQ(s().body_pose_data[16 + 12], -10.0f);
  EXPECT_FLOAT_EQ(s().body_pose_data[16 + 13], -10.0f);
  EXPECT_FLOAT_EQ(s().body_pose_data[16 + 14], -10.0f);

  // Each condition that fails skips it; so does a pose without the root's whole block.
  const auto unchanged = [&](auto change) {
    const auto before = s().body_pose_data;
    change();
    Run(Constants::RENDER_MODE::Normal);
    return s().body_pose_data == before;
  };
  EXPECT_TRUE(unchanged([&] { s().human_processor_type = 1; }));
  s().human_processor_type = 0;
  EXPECT_TRUE(unchanged([&] { s().body_tracked = 0; }));
  s().body_tracked = 1;
  EXPECT_TRUE(unchanged([&] { s().body_root_bone_index = -1; }));
  s().body_root_bone_index = 1;
  s().body_pose_data.resize(31);
  EXPECT_TRUE(unchanged([] {}));
  s().body_pose_data.resize(32);
  EXPECT_TRUE(unchanged([&] { s().retargeter.SetTargetFollowMode(static_cast<VKAI_HumanFollowMode>(0)); }));
}

}  // namespace
}  // namespace kelo::test
