// The avatar exports of face and body tracking: results, refusals and the calling pattern.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "modules/avt_components/controller/face_processor_result.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

using TrackingApiTest = TrackingTest;

// Exercises the face, retargeter and BVH input exports through the tracking fixture, reading
// instance and scene state back after the calls. The table test looks at tracing and the mutex and
// ignores results; the tests after it check the values that are stored, clamped or refused.
// Handles are looked up at the moment of each call, so the table's lambdas need no captures.
// Several tests depend on order: an outside face source must be chosen before a record is
// accepted, and a BVH header must be parsed and the input enabled before frames are.
int Instance() { return static_cast<int>(ControllerBundles::CurrentEntity()); }
int SceneHandle() { return static_cast<int>(ControllerBundles::Scene()->handle); }

// The flag traced says whether the export writes its "called" line. It is false for the camera
// buffer matrix export alone.
struct ExportCase {
  const char* name;
  std::function<int()> call;
  bool traced;
};

// The sample data is static because captureless lambdas refer to it after this function has
// returned. The size 2 given with "{}" leaves out the terminator. Some samples may well be refused
// by their export, which does not matter to the test that uses them.
std::vector<ExportCase> Exports() {
  static const char bytes[] = "{}";
  static const float frame[] = {0.0f};
  static FaceProcessorResult record;
  return {
      {"vkEnableInstanceFocusEyeToCamera", [] { return vkEnableInstanceFocusEyeToCamera(SceneHandle(), 1); }, true},
      {"vkSetInstanceFocusEyeToCameraParams", [] { return vkSetInstanceFocusEyeToCameraParams(Instance(), 1, 2, 3); },
       true},
      {"vkSetInstanceInputCameraBufferMatrix",
       [] { return vkSetInstanceInputCameraBufferMatrix(Instance(), TRANSFORM_MATRIX(0)); }, false},
      {"vkSetInstanceFaceProcessorFaceId", [] { return vkSetInstanceFaceProcessorFaceId(Instance(), 1); }, true},
      {"vkSetInstanceFaceProcessorType", [] { return vkSetInstanceFaceProcessorType(Instance(), 1); }, true},
      {"vkSetInstanceFaceProcessorOuterResultPtr",
       [] { return vkSetInstanceFaceProcessorOuterResultPtr(Instance(), &record); }, true},
      {"vkSetInstanceFaceProcessorFilterSize", [] { return vkSetInstanceFaceProcessorFilterSize(Instance(), 1, 2, 3); },
       true},
      {"vkResetInstanceFaceProcessorFilter", [] { return vkResetInstanceFaceProcessorFilter(Instance()); }, true},
      {"vkSetInstanceHeadRotationDeltaX", [] { return vkSetInstanceHeadRotationDeltaX(Instance(), 1); }, true},
      {"vkSetInstanceHeadRotationZRange", [] { return vkSetInstanceHeadRotationZRange(Instance(), -9, 9); }, true},
      {"vkSetInstanceEyeRotationDeltaX", [] { return vkSetInstanceEyeRotationDeltaX(Instance(), 1); }, true},
      {"vkEnableInstanceFaceProcessorRotateHead", [] { return vkEnableInstanceFaceProcessorRotateHead(Instance(), 1); },
       true},
      {"vkSetInstanceRiggingRetargeterAvatarFollowMode",
       [] { return vkSetInstanceRiggingRetargeterAvatarFollowMode(Instance(), 1); }, true},
      {"vkSetInstanceRiggingRetargeterAvatarFixModeTransScale",
       [] { return vkSetInstanceRiggingRetargeterAvatarFixModeTransScale(Instance(), 1, 1, 1); }, true},
      {"vkSetInstanceRiggingRetargeterAvatarBonemap",
       [] { return vkSetInstanceRiggingRetargeterAvatarBonemap(Instance(), bytes, 2, 0); }, true},
      {"vkSetInstanceRiggingRetargeterRetargetMapping",
       [] { return vkSetInstanceRiggingRetargeterRetargetMapping(Instance(), bytes, 2); }, true},
      {"vkSetInstanceRiggingRetargeterUseCollision",
       [] { return vkSetInstanceRiggingRetargeterUseCollision(Instance(), false); }, true},
      {"vkSetInstanceRiggingRetargeterCollisionConfig",
       [] { return vkSetInstanceRiggingRetargeterCollisionConfig(Instance(), bytes, 2); }, true},
      {"vkSetInstanceRiggingRetargeterUseEulerLimits",
       [] { return vkSetInstanceRiggingRetargeterUseEulerLimits(Instance(), false); }, true},
      {"vkSetInstanceRiggingRetargeterEulerLimitConfig",
       [] { return vkSetInstanceRiggingRetargeterEulerLimitConfig(Instance(), bytes, 2); }, true},
      {"vkSetInstanceRiggingRetargeterFinalMirrorType",
       [] { return vkSetInstanceRiggingRetargeterFinalMirrorType(Instance(), 3); }, true},
      {"vkRiggingBVHInputProcessorSetConfig",
       [] { return vkRiggingBVHInputProcessorSetConfig(SceneHandle(), bytes, 2, bytes, 2); }, true},
      {"vkRiggingBVHInputProcessorFeedMotionFrame",
       [] { return vkRiggingBVHInputProcessorFeedMotionFrame(SceneHandle(), frame, 1); }, true},
  };
}

TEST_F(TrackingApiTest, EachExportTracesOnceAndGivesTheMutexBack) {
  for (const ExportCase& e : Exports()) {
    SCOPED_TRACE(e.name);
    LogCapture log;
    e.call();
    // For the untraced export a count of 0 is a requirement too: adding a trace line there would
    // fail the test.
    EXPECT_EQ(log.Count(std::string(e.name) + " called"), e.traced ? 1u : 0u);
    // Declared inside the loop, so the mutex is released before the next export needs it.
    std::unique_lock<std::mutex> lock(g_context.GetGMutex(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
  }
}

TEST_F(TrackingApiTest, FaceSettingsAreClampedAndMapped) {
  // Head and eye rotation deltas are limited to 20 degrees of value either way: 35 becomes 20, -35
  // becomes -20 and 21 becomes 20.
  EXPECT_EQ(vkSetInstanceHeadRotationDeltaX(Instance(), 35.0f), 1);
  EXPECT_EQ(State().head_rot_delta.x, 20.0f);
  EXPECT_EQ(vkSetInstanceHeadRotationDeltaX(Instance(), -35.0f), 1);
  EXPECT_EQ(State().head_rot_delta.x, -20.0f);
  EXPECT_EQ(vkSetInstanceEyeRotationDeltaX(Instance(), 21.0f), 1);
  EXPECT_EQ(State().eye_rotation_delta.x, 20.0f);
  // The two ends of the range are limited to -180 and 180, so (-200, 200) is stored as (-180,
  // 180), while (-30, 45) passes unchanged.
  EXPECT_EQ(vkSetInstanceHeadRotationZRange(Instance(), -200, 200), 1);
  EXPECT_EQ(State().head_rot_z_range, glm::vec2(-180, 180));
  EXPECT_EQ(vkSetInstanceHeadRotationZRange(Instance(), -30, 45), 1);
  EXPECT_EQ(State().head_rot_z_range, glm::vec2(-30, 45));
  {
    LogCapture log;
    // An unknown type is not refused: 7 is replaced by 1, the replacement is logged and the call
    // still gives 1.
    EXPECT_EQ(vkSetInstanceFaceProcessorType(Instance(), 7), 1);
    EXPECT_EQ(State().face_processor_type, 1);
    EXPECT_TRUE(log.Has("SetInstanceFaceProcessorType: 7 -> 1"));
  }
  EXPECT_EQ(vkSetInstanceFaceProcessorFaceId(Instance(), 2), 1);
  EXPECT_EQ(State().face_processor_face_id, 2u);
  EXPECT_EQ(vkEnableInstanceFaceProcessorRotateHead(Instance(), 0), 1);
  EXPECT_FALSE(State().enable_face_processor_rotate_head);
  // These parameters are stored as given, without limits, even for a value as large as 1e6.
  EXPECT_EQ(vkSetInstanceFocusEyeToCameraParams(Instance(), -5.0f, 1e6f, 2.0f), 1);
  EXPECT_EQ(State().focus_eye_params, glm::vec3(-5.0f, 1e6f, 2.0f));
  EXPECT_EQ(vkSetInstanceFaceProcessorFilterSize(Instance(), 1, 2, 3), 1);
  EXPECT_EQ(vkResetInstanceFaceProcessorFilter(Instance()), 1);
  // Eye-following names a scene: an instance handle is refused (one whose low byte is not 1).
  int other = vkCreateInstance(SceneHandle());
  while ((other & 0xFF) == 1) other = vkCreateInstance(SceneHandle());
  {
    LogCapture log;
    // The low byte tells the kinds of handle apart, so the loop above creates instances until one
    // has a low byte other than 1. With a low byte of 1 the handle would pass as a scene's and the
    // type error would not be reached.
    EXPECT_EQ(vkEnableInstanceFocusEyeToCamera(other, 1), 0);
    EXPECT_TRUE(log.Has("type error"));
  }
  EXPECT_EQ(vkEnableInstanceFocusEyeToCamera(SceneHandle(), 1), 1);
  EXPECT_TRUE(State().enable_focus_eye_to_camera);
  // A handle that names no instance changes nothing.
  for (int missing : {0, 999999}) {
    // Type 2 is accepted for a real instance elsewhere in these tests, so the 0 here is due to the
    // handle.
    EXPECT_EQ(vkSetInstanceFaceProcessorType(missing, 2), 0);
    EXPECT_EQ(vkSetInstanceFocusEyeToCameraParams(missing, 1, 1, 1), 0);
    EXPECT_EQ(vkSetInstanceFaceProcessorFilterSize(missing, 1, 1, 1), 0);
    EXPECT_EQ(vkSetInstanceInputCameraBufferMatrix(missing, TRANSFORM_MATRIX(1)), 0);
  }
}

TEST_F(TrackingApiTest, OuterRecordsNeedAnOutsideSourceAndTheirSize) {
  FaceProcessorResult record;
  InitFaceProcessorResult(record, 1, 33.0f, 4.0f, 5.0f, -6.0f);
  // Both counts are out of range on purpose. The 60 expressions are cut to the 47 that the state
  // holds, and the -1 for the tongue leaves an empty list instead of being used as a size.
  record.expression_num = 60;
  record.tongue_num = -1;
  // The record is still refused at this point because type 2 has not been selected; the same
  // record is accepted further down.
  EXPECT_EQ(vkSetInstanceFaceProcessorOuterResultPtr(Instance(), &record), 0);
  EXPECT_NE(State().face_capture_fov, 33.0f);
  EXPECT_EQ(vkSetInstanceFaceProcessorType(Instance(), 2), 1);
  EXPECT_EQ(vkSetInstanceFaceProcessorOuterResultPtr(Instance(), nullptr), 0);
  EXPECT_EQ(vkSetInstanceFaceProcessorOuterResultPtr(Instance(), &record), 1);
  EXPECT_EQ(State().face_capture_fov, 33.0f);
  EXPECT_EQ(State().face_translation, glm::vec3(4, 5, -6));
  EXPECT_EQ(State().tracked_expression.size(), 47u);
  EXPECT_TRUE(State().face_tongue.empty());
  // A record with the wrong size is refused as a whole. The new fov of 1 is there to show it: the
  // state keeps 33 from the accepted record.
  record.size = 295;
  record.fov = 1.0f;
  EXPECT_EQ(vkSetInstanceFaceProcessorOuterResultPtr(Instance(), &record), 0);
  EXPECT_EQ(State().face_capture_fov, 33.0f);
  // The host's record is read during the call only: type 2 keeps the copy frame after frame.
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 1);
  // The host's record holds 1 by now, so a value of 33 can only come from the copy.
  EXPECT_EQ(State().face_capture_fov, 33.0f);
}

TEST_F(TrackingApiTest, EachInstanceReadsItsFacesInItsOwnOrientation) {
  const int second = vkCreateInstance(SceneHandle());
  ASSERT_GT(second, 0);
  // The comparison below needs two different instances; this one is the container's first entry,
  // expected to be the fixture's own and not the one just created.
  const int first = static_cast<int>(Scene()->instances.begin()->first);
  EnableFaceTracking();
  Faces({RolledFace(1, 0, 3.0f)});
  int rotation = -1;
  bool mirror_a = true, mirror_b = true;
  // The library's rotation and mirror setting is noted before the frame, because reading faces for
  // two orientations must leave it as it was.
  w.HumanProcessorGetRotationAndMirrorType(rotation, mirror_a, mirror_b);
  EXPECT_EQ(vkSetInstanceInputCameraBufferMatrix(first, TRANSFORM_MATRIX(0)), 1);
  EXPECT_EQ(vkSetInstanceInputCameraBufferMatrix(second, TRANSFORM_MATRIX(2)), 1);
  // Matrix 8 is refused, after 0 and 2 were accepted.
  EXPECT_EQ(vkSetInstanceInputCameraBufferMatrix(second, TRANSFORM_MATRIX(8)), 0);
  Manager().ProcessFaceTracking();
  const auto& a = *Scene()->instances.at(uint32_t(first))->state;
  const auto& b = *Scene()->instances.at(uint32_t(second))->state;
  ASSERT_EQ(a.face_tracked, 1);
  ASSERT_EQ(b.face_tracked, 1);
  // Both instances read the same single face. Matrix 0 gives (3, 2, -30) for the first one.
  EXPECT_EQ(a.face_translation, glm::vec3(3, 2, -30));
  EXPECT_NE(b.face_translation, a.face_translation);
  // Turning or mirroring moves the components around but keeps the distance, here sqrt(9 + 4 +
  // 900), about 30.2. A different length would mean that the position had been scaled or shifted.
  EXPECT_FLOAT_EQ(glm::length(b.face_translation), glm::length(a.face_translation));
  int after = -1;
  // These start as false where the first pair started as true, so a getter that wrote nothing
  // would fail the comparison.
  bool a1 = false, b1 = false;
  w.HumanProcessorGetRotationAndMirrorType(after, a1, b1);
  EXPECT_EQ(after, rotation);
  EXPECT_EQ(a1, mirror_a);
  EXPECT_EQ(b1, mirror_b);
}

TEST_F(TrackingApiTest, RetargeterExportsRefuseWhatTheyCannotApply) {
  // The text has 7 characters, and 7 is the size passed wherever it should count as filled.
  const char bonemap[] = "{\"a\":1}";  // no terminator is read
  // Any one of these makes the buffer empty: a null pointer despite a size of 100, a size of 0, or
  // a negative size.
  for (const auto& [buffer, size] : std::vector<std::pair<const char*, int>>{{nullptr, 100}, {bonemap, 0}, {bonemap, -3}}) {
    LogCapture log;
    EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarBonemap(Instance(), buffer, size, 7), 0);
    EXPECT_TRUE(log.Has("vkSetInstanceRiggingRetargeterAvatarBonemap: input bonemap_buffer is empty!"));
  }
  {
    LogCapture log;
    // The buffer is good and the handle is not, so the call fails without the message about an
    // empty buffer.
    EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarBonemap(999999, bonemap, 7, 7), 0);
    EXPECT_FALSE(log.Has("is empty"));
  }
  struct Empty {
    const char* message;
    std::function<int()> call;
  };
  // The messages are matched character by character, spacing included, so rewording one in the
  // exports means changing it here. In the BVH row the header is filled and only the mapping has
  // size 0, which shows that one empty buffer is enough for a refusal.
  const Empty empties[] = {
      {"vkSetInstanceRiggingRetargeterRetargetMapping: input mapping_buffer is empty!",
       [&] { return vkSetInstanceRiggingRetargeterRetargetMapping(Instance(), bonemap, 0); }},
      {"vkSetInstanceRiggingRetargeterCollisionConfig: input collision_configis empty!",
       [&] { return vkSetInstanceRiggingRetargeterCollisionConfig(Instance(), nullptr, 4); }},
      {"vkSetInstanceRiggingRetargeterEulerLimitConfig: input euler_limit_configis empty!",
       [&] { return vkSetInstanceRiggingRetargeterEulerLimitConfig(Instance(), bonemap, 0); }},
      {"vkRiggingBVHInputProcessorSetConfig: input bvh_buffer/mapping_buffer is empty!",
       [&] { return vkRiggingBVHInputProcessorSetConfig(SceneHandle(), bonemap, 7, bonemap, 0); }},
      {"vkRiggingBVHInputProcessorFeedMotionFrame: input motion_frame is empty!",
       [&] { return vkRiggingBVHInputProcessorFeedMotionFrame(SceneHandle(), nullptr, 0); }},
  };
  for (const Empty& e : empties) {
    LogCapture log;
    EXPECT_EQ(e.call(), 0) << e.message;
    EXPECT_TRUE(log.Has(e.message)) << log.text();
  }
  {
    LogCapture log;
    // Modes 3 and -1 are refused with 0, unlike an unknown face processor type, which is replaced.
    // Mode 2 is accepted below.
    EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarFollowMode(Instance(), 3), 0);
    EXPECT_TRUE(log.Has("SetInstanceRiggingRetargeterFollowMode_Impl: Unsupported follow_mode: 3"));
    EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarFollowMode(Instance(), -1), 0);
  }
  EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarFollowMode(Instance(), 2), 1);
  // The same bone map hash twice: the retargeter's configuration is pending once.
  const std::string avatar = ReadFixture("rigging/avatar_bonemap.json");
  EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarBonemap(Instance(), avatar.data(), int(avatar.size()), 77), 1);
  // This call reports the pending configuration and also uses it up. The second bone map with hash
  // 77 still gives 1 but leaves nothing pending, so the next call returns false.
  EXPECT_TRUE(State().retargeter.UpdateConifig());
  EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarBonemap(Instance(), avatar.data(), int(avatar.size()), 77), 1);
  EXPECT_FALSE(State().retargeter.UpdateConifig());
  EXPECT_EQ(State().retargeter.GetTargetBonemapHashCode(), 77u);

  // Without the library retargeter nothing is applied: 0 after the retargeter's warning.
  State().retargeter.Release();
  // Opened after the release and kept to the end of the test, so the warning found below comes
  // from the calls made without a retargeter.
  LogCapture log;
  EXPECT_EQ(vkSetInstanceRiggingRetargeterUseCollision(Instance(), true), 0);
  EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarFixModeTransScale(Instance(), 1, 2, 3), 0);
  EXPECT_TRUE(log.Has("retargeter hasn't been inited! Nothing happened."));
  // The final mirror type is stored whatever the retargeter.
  EXPECT_EQ(vkSetInstanceRiggingRetargeterFinalMirrorType(Instance(), 7), 1);
}

TEST_F(TrackingApiTest, BVHFramesAreRefusedUntilTheInputIsEnabledAndConfigured) {
  const std::string header = ReadFixture("bvh/body.bvh"), mapping = ReadFixture("bvh/body_mapping.json");
  // A mapping needs a header first; a header that does not parse is refused.
  EXPECT_EQ(vkRiggingBVHInputProcessorSetConfig(SceneHandle(), "HIERARCHY", 9, mapping.data(), int(mapping.size())),
            0);
  // The mapping passed with the broken header was a good one, so this shows that it is not applied
  // on its own.
  EXPECT_FALSE(Scene()->bvh_input_processor.source_mapping_ready);
  // The same mapping is accepted once the header parses.
  EXPECT_EQ(vkRiggingBVHInputProcessorSetConfig(SceneHandle(), header.data(), int(header.size()), mapping.data(),
                                                int(mapping.size())),
            1);
  EXPECT_EQ(vkRiggingBVHInputProcessorSetConfig(SceneHandle() + 1, header.data(), int(header.size()), mapping.data(),
                                                int(mapping.size())),
            0);
  // The frame size comes from the parsed header, so it can be read only after the configuration
  // has succeeded.
  const std::vector<float> frame(size_t(Scene()->bvh_input_processor.frame_size), 0.0f);
  // Configured but not enabled: the frame has the right length and is refused all the same.
  // Setting the flag below is the one change before it is accepted.
  EXPECT_EQ(vkRiggingBVHInputProcessorFeedMotionFrame(SceneHandle(), frame.data(), int(frame.size())), 0);
  Scene()->bvh_input_processor.enabled = true;
  EXPECT_EQ(vkRiggingBVHInputProcessorFeedMotionFrame(SceneHandle(), frame.data(), int(frame.size())), 1);
  // A frame one value short of the header's frame size is refused, even with the input enabled.
  EXPECT_EQ(vkRiggingBVHInputProcessorFeedMotionFrame(SceneHandle(), frame.data(), int(frame.size()) - 1), 0);
}

}  // namespace
}  // namespace kelo::test
