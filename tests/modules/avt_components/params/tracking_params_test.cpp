#include <gtest/gtest.h>

#include <cstring>

#include "modules/avt_components/controller/face_processor_result.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

constexpr uint64_t kBit3 = uint64_t{1} << 3, kBit20 = uint64_t{1} << 20, kBit21 = uint64_t{1} << 21,
                   kBit27 = uint64_t{1} << 27, kBit33 = uint64_t{1} << 33, kBit34 = uint64_t{1} << 34;

using ParamsTest = TrackingTest;

TEST_F(ParamsTest, IntegerKeysRoundAndMapTheirValues) {
  struct Case {
    const char* key;
    const char* value;
    int32_t Controller::Instance::State::*field;
    int32_t expected;
  };
  const Case cases[] = {
      {"set_face_processor_type", "2.4", &Controller::Instance::State::face_processor_type, 2},
      {"set_face_processor_type", "2.5", &Controller::Instance::State::face_processor_type, 3},
      {"set_face_processor_type", "4", &Controller::Instance::State::face_processor_type, 1},
      {"set_face_processor_type", "-3", &Controller::Instance::State::face_processor_type, 1},
      {"set_face_processor_track_id", "-1", &Controller::Instance::State::face_processor_track_id, 0},
      {"set_face_processor_track_id", "-2", &Controller::Instance::State::face_processor_track_id, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.value);
    ASSERT_TRUE(SetParam(c.key, c.value));
    EXPECT_EQ(State().*c.field, c.expected);
  }
  ASSERT_TRUE(SetParam("set_face_processor_face_id", "-2"));
  EXPECT_EQ(static_cast<int32_t>(State().face_processor_face_id), -1);
  ASSERT_TRUE(SetParam("use_face_capture_outer", "0"));
  EXPECT_EQ(State().face_processor_type, 2);
}

TEST_F(ParamsTest, RotationKeysClampAndPad) {
  LogCapture log;
  ASSERT_TRUE(SetParam("head_rot_delta_x", "30"));
  EXPECT_EQ(State().head_rot_delta.x, 20.0f);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(head_rot_delta_x): value = [30], state->head_rot_delta_x = [20]"))
      << log.text();
  ASSERT_TRUE(SetParam("head_rot_delta_xyz", "[5]"));
  EXPECT_EQ(State().head_rot_delta, glm::vec3(5, 0, 0));
  ASSERT_TRUE(SetParam("eye_rot_delta_xyz", "[-25, 3, 40]"));
  EXPECT_EQ(State().eye_rotation_delta, glm::vec3(-20, 3, 20));
  ASSERT_TRUE(SetParam("face_processor_extra_rotation", "[0, 0, 30]"));
  EXPECT_EQ(State().face_capture_extra_rotation, glm::vec3(0, 0, 20));

  ASSERT_TRUE(SetParam("head_rot_z_range", "[10, 400]"));
  EXPECT_EQ(State().head_rot_z_range, glm::vec2(10, 180));
  ASSERT_TRUE(SetParam("head_rot_z_range", "[-200]"));
  EXPECT_EQ(State().head_rot_z_range, glm::vec2(-180, 180));
  ASSERT_TRUE(SetParam("normal_mode_track_rot_z_range", "[-30, 45]"));
  EXPECT_EQ(State().normal_mode_track_rot_z_range, glm::vec2(-30, 45));
  // Keys that read a first value refuse an empty list.
  EXPECT_FALSE(SetParam("head_rot_z_range", "[]"));
  ASSERT_TRUE(SetParam("head_scale_range_follow_face_processor", "[0.5]"));
  EXPECT_EQ(State().head_scale_range.x, 0.5f);
  EXPECT_EQ(State().head_scale_range.y, FLT_MAX);
}

TEST_F(ParamsTest, TrackingSwitchesSetTheirAITypeBits) {
  Scene()->face_ai_type = kBit27 | kBit20;
  ASSERT_TRUE(SetParam("enable_face_processor", "1"));
  EXPECT_EQ(Scene()->face_ai_type, kBit20 | kBit21 | kBit27);
  Scene()->transition_system.UpdateTrackRotation(CurrentEntity(), {0, 0, 0, 1}, 1.0f);
  ASSERT_TRUE(SetParam("enable_face_processor", "0"));
  EXPECT_EQ(Scene()->face_ai_type, kBit27);
  EXPECT_FALSE(Scene()->enable_face_processor);
  // Switching off still forgets the instances' recorded tracking.
  for (const auto& [type, relative] : Scene()->transition_system.GetInstanceData(CurrentEntity()).type_relatives)
    EXPECT_TRUE(relative.last_track_values.empty());
  ASSERT_TRUE(SetParam("enable_face_id", "0"));
  EXPECT_EQ(Scene()->face_ai_type, 0u);

  // The 3D scene is chosen only while body tracking is on.
  {
    LogCapture log;
    ASSERT_TRUE(SetParam("human_3d_track_set_scene", "0"));
    EXPECT_EQ(Scene()->human_ai_type, 0u);
    EXPECT_FALSE(log.Has("human_3d_track_set_scene"));
  }
  ASSERT_TRUE(SetParam("enable_human_processor", "1"));
  EXPECT_EQ(Scene()->human_ai_type, kBit34);
  ASSERT_TRUE(SetParam("human_3d_track_set_scene", "0"));
  EXPECT_EQ(Scene()->human_ai_type, kBit33);
  ASSERT_TRUE(SetParam("human_3d_track_set_scene", "2"));
  EXPECT_EQ(Scene()->human_ai_type, kBit34);
  ASSERT_TRUE(SetParam("enable_human_processor", "0"));
  EXPECT_EQ(Scene()->human_ai_type, 0u);

  Scene()->hand_ai_type = 1;
  ASSERT_TRUE(SetParam("enable_hand_detector", "1"));
  EXPECT_EQ(Scene()->hand_ai_type, 1u | kBit3);
  ASSERT_TRUE(SetParam("enable_hand_detector", "0.5"));
  EXPECT_EQ(Scene()->hand_ai_type, 1u);
}

TEST_F(ParamsTest, SwitchingBodyTrackingOffClearsEveryInstancesBody) {
  const int second = vkCreateInstance(static_cast<int>(Scene()->handle));
  ASSERT_GT(second, 0);
  ASSERT_TRUE(SetParam("enable_human_processor", "1"));
  for (const auto& [id, instance] : Scene()->instances) {
    instance->state->body_tracked = 1;
    instance->state->body_pose_data = {1, 2, 3};
    instance->state->gesture_types = {4, 5};
  }
  ASSERT_TRUE(SetParam("enable_human_processor", "0"));
  for (const auto& [id, instance] : Scene()->instances) {
    EXPECT_EQ(instance->state->body_tracked, 0);
    EXPECT_TRUE(instance->state->body_pose_data.empty());
    EXPECT_EQ(instance->state->gesture_types, (std::vector<int32_t>{0, 0}));
  }
}

TEST_F(ParamsTest, BodyKeysRefuseWhatTheyCannotApply) {
  LogCapture log;
  ASSERT_TRUE(SetParam("set_human_processor_type", "1.4"));
  EXPECT_EQ(State().human_processor_type, 1u);
  ASSERT_TRUE(SetParam("set_human_processor_type", "1.5"));
  EXPECT_EQ(State().human_processor_type, 1u);
  EXPECT_TRUE(log.Has("SetInstanceHumanProcessorType_Impl: Unsupported human_processor_type: 2, nothing happend!"));

  EXPECT_FALSE(SetParam("set_rigging_retargeter_avatar_follow_mode", "3"));
  EXPECT_TRUE(log.Has("SetInstanceRiggingRetargeterFollowMode_Impl: Unsupported follow_mode: 3"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(set_rigging_retargeter_avatar_follow_mode): 3"));
  EXPECT_TRUE(SetParam("set_rigging_retargeter_avatar_follow_mode", "-0.4"));

  EXPECT_FALSE(SetParam("set_rigging_retargeter_avatar_fix_mode_trans_scale", "[1, 2]"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(set_rigging_retargeter_avatar_fix_mode_trans_scale): value must be "
                      "of size 3! Nothing happened!"));
  EXPECT_TRUE(SetParam("set_rigging_retargeter_avatar_fix_mode_trans_scale", "[1, 2, 3]"));

  ASSERT_TRUE(SetParam("anim_transition_max_time_face_track", "-2"));
  EXPECT_TRUE(log.Has("ParamSetterAnimTransitionMaxTimeFaceTrack: value = 0"));
}

TEST_F(ParamsTest, BVHKeysConfigureAndFeedTheScenesInput) {
  LogCapture log;
  // A mapping before any header changes nothing.
  const std::string mapping = nlohmann::json(ReadFixture("bvh/body_mapping.json")).dump();
  EXPECT_FALSE(SetParam("set_rigging_bvhinput_retarget_mapping", mapping));
  EXPECT_FALSE(Scene()->bvh_input_processor.source_mapping_ready);
  ASSERT_TRUE(SetParam("set_rigging_bvhinput_bvh_header", nlohmann::json(ReadFixture("bvh/body.bvh")).dump()));
  ASSERT_TRUE(SetParam("set_rigging_bvhinput_retarget_mapping", mapping));
  const int channels = Scene()->bvh_input_processor.frame_size;
  ASSERT_GT(channels, 0);
  std::string frame = "[0";
  for (int i = 1; i < channels; ++i) frame += ",0";
  frame += "]";
  EXPECT_FALSE(SetParam("feed_rigging_bvhinput_motion_data", frame));
  ASSERT_TRUE(SetParam("enable_bvhinput_processor", "1"));
  EXPECT_TRUE(SetParam("feed_rigging_bvhinput_motion_data", frame));
  std::vector<float> pose;
  Scene()->bvh_input_processor.GetResults(pose);
  EXPECT_FALSE(pose.empty());
}

TEST_F(ParamsTest, InputCameraBufferMatrixStaysTheInstances) {
  int rotation = -1;
  bool flip_a = true, flip_b = true;
  w.HumanProcessorGetRotationAndMirrorType(rotation, flip_a, flip_b);
  ASSERT_TRUE(SetParam("input_camera_buffer_matrix", "[]"));
  EXPECT_TRUE(State().input_transform_set);
  EXPECT_EQ(State().input_transform.flip_x, 0);
  ASSERT_TRUE(SetParam("input_camera_buffer_matrix", "[1, 0, 2]"));
  EXPECT_EQ(State().input_transform.flip_x, 1);
  EXPECT_EQ(State().input_transform.rotation_mode, 2);
  int after = -1;
  bool a = false, b = false;
  w.HumanProcessorGetRotationAndMirrorType(after, a, b);
  EXPECT_EQ(after, rotation);
  EXPECT_EQ(a, flip_a);
  EXPECT_EQ(b, flip_b);
}

// The two deprecated keys warn at every call; only the second sets an orientation, the context's
// and the AI wrapper's, in which an instance without one of its own then reads its face.
TEST_F(ParamsTest, TheDeprecatedCameraMatrixKeysWarnAndOnlyOneTurnsTheResults) {
  const mat_s host = g_context.m_buf_mat;
  EnableFaceTracking();
  Faces({RolledFace(1, 0, 3.0f)});
  Manager().ProcessFaceTracking();
  ASSERT_EQ(State().face_translation, glm::vec3(3, 2, -30));
  {
    LogCapture log;
    ASSERT_TRUE(SetParam("vkai_align_input_camera_matrix", "[1, 0, 2]"));
    EXPECT_TRUE(log.Has("ParamSetterVKAIAlignInputCameraMatrix: deprecated func, please call "
                        "vkSetInputCameraBufferMatrix!!!"));
    Manager().ProcessFaceTracking();
    EXPECT_EQ(State().face_translation, glm::vec3(3, 2, -30));
  }
  LogCapture log;
  ASSERT_TRUE(SetParam("vkai_input_camera_matrix", "[1, 0, 2]"));
  EXPECT_TRUE(log.Has("ParamSetterVKAIInputCameraMatrix: deprecated func, please call vkSetInputCameraBufferMatrix!!!"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(vkai_input_camera_matrix): value = { 1.000000, 0.000000, 2.000000 }"))
      << log.text();
  EXPECT_EQ(g_context.m_buf_mat.flip_x, 1);
  EXPECT_EQ(g_context.m_buf_mat.rotation_mode, 2);
  int rotation = -1;
  bool mirror_a = false, mirror_b = false;
  w.HumanProcessorGetRotationAndMirrorType(rotation, mirror_a, mirror_b);
  EXPECT_EQ(rotation, 2);
  // Mirrored across x, then half a turn: (3, 2) becomes (3, -2).
  Manager().ProcessFaceTracking();
  EXPECT_NEAR(State().face_translation.x, 3.0f, 1e-4f);
  EXPECT_NEAR(State().face_translation.y, -2.0f, 1e-4f);
  g_context.m_buf_mat = host;
  VkAIWrapper::Instance().SetResultTransformMatrix(host.flip_x > 0, host.flip_y > 0, host.rotation_mode);
}

TEST_F(ParamsTest, ScriptsHandFaceRecordsOverAsTypedArrays) {
  FaceProcessorResult record;
  InitFaceProcessorResult(record, 1, 12.0f, 1.0f, 2.0f, -7.0f);
  std::string bytes = "new Uint8Array([";
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes += (i ? "," : "") + std::to_string(p[i]);
  bytes += "])";
  // Type 1 takes no outside record.
  ASSERT_TRUE(SetParam("face_capture_outer_ptr", bytes));
  EXPECT_NE(State().face_capture_fov, 12.0f);
  State().face_processor_type = 2;
  ASSERT_TRUE(SetParam("face_capture_outer_ptr", bytes));
  EXPECT_EQ(State().face_capture_fov, 12.0f);
  EXPECT_EQ(State().face_translation, glm::vec3(1, 2, -7));
  // A number is never an address; a buffer of another length is refused.
  State().face_capture_fov = 0.0f;
  EXPECT_FALSE(SetParam("face_capture_outer_ptr", "123456"));
  EXPECT_FALSE(SetParam("face_capture_outer_ptr", "new Uint8Array(295)"));
  EXPECT_EQ(State().face_capture_fov, 0.0f);
}

}  // namespace
}  // namespace kelo::test
